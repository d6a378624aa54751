/*
 * Keeps two level vectors in step with a rectangle that scripts read. InitStatic vets the corners,
 * InitGO publishes them for the first time, and each Update with a name and a level writes them
 * again, so corners moved by SetObjNodes reach the scripts with the next update.
 */
#include "testbed/gyrogameobjects/box.h"

#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/util/finite.h"

namespace Zarnith {

bool GOBox::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOBox");
  AddField("p1", &GOBox::p1, false, znVector2(0, 0), kFieldTranslatable);
  AddField("p2", &GOBox::p2, false, znVector2(0, 0), kFieldTranslatable);
  AddField("var", &GOBox::var, false, Json::Value(""));
  return true;
}

bool GOBox::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // Scripts read the corners; a NaN must not reach them.
  return AllFinite("GOBox", {{"p1.x", p1.x}, {"p1.y", p1.y}, {"p2.x", p2.x}, {"p2.y", p2.y}});
}

// Corners (5, 1) and (2, 4) give min (2, 1) and max (5, 4).
AABB2 GOBox::GetAABB() { return AABB2::From2Points(p1, p2); }

void GOBox::InitGO() { Update(0); }

void GOBox::Update(float) {
  // Without a name the variables would be plain "_A" and "_B", shared by every unnamed box.
  if (var.empty() || !level) return;
  const AABB2 box = GetAABB();
  LVarV(var + "_A") = box.min;
  LVarV(var + "_B") = box.max;
}

void GOBox::Render(Renderer* r) {
  if (r->GetU32(kRKeyFlags) & kRenderFlagDebug) RenderRect(r, GetAABB(), 0, ColorPink);
}

uint32_t GOBox::SetObjNodes(const std::vector<ObjNode>& nodes, std::vector<bool>& selection, NodeOperation op) {
  if (op != kNodeMove) return GameObject::SetObjNodes(nodes, selection, op);
  if (nodes.size() != 2) return kNodesUnchanged;
  p1 = znVector2(nodes[0].x, nodes[0].y);
  p2 = znVector2(nodes[1].x, nodes[1].y);
  return kNodesMoved;
}

}  // namespace Zarnith

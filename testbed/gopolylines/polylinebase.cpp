/*
 * Holds what polylines share: checking the nodes at load, following the level variables named
 * after pos_var, and drawing the chain as plain lines. InitStatic refuses bad input before Adjust
 * builds anything from it. Afterwards the geometry stays where the nodes put it, and Update moves
 * the polyline by changing offset alone, which drawing and GetAABB add.
 */
#include "testbed/gopolylines/polylinebase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/data/dictionary.h"
#include "engine/object/levelinterface.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"

namespace Zarnith {

GOPolylineBase::~GOPolylineBase() = default;

bool GOPolylineBase::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOPolylineBase");
  AddField("z", &GOPolylineBase::z, false, 0.0f);
  AddField("col", &GOPolylineBase::col, false, ColorWhite);
  AddField("bVisible", &GOPolylineBase::bVisible, false, true);
  AddField("pos_var", &GOPolylineBase::pos_var, false, std::string(), 2);
  AddField("nodes", &GOPolylineBase::nodes, false, Json::Value(Json::arrayValue),
           kFieldTranslatable);
  return true;
}

bool GOPolylineBase::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!CheckFields()) return false;
  if (nodes.size() < 2) {
    EngineMessage("Polyline: \"nodes\" holds %zu node%s; a polyline needs 2 or more\n", nodes.size(),
                  nodes.size() == 1 ? "" : "s");
    return false;
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    const gePolylineNode& n = nodes[i];
    if (std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.r)) continue;
    EngineMessage("Polyline node %zu is not a finite point and size\n", i);
    return false;
  }
  Adjust();
  offset = znVector2(0, 0);
  // A step of dt 0 puts a bound polyline in its place at load. Update is virtual, so a subclass
  // places its body here too.
  if (level) Update(0);
  return true;
}

void GOPolylineBase::Update(float) {
  // Without a binding, enabled and offset keep their values.
  if (pos_var.empty() || !level) return;
  enabled = level->GetLocalVars()->GetVariableI(BoundVar(kBoundShown)) != 0;
  offset.y = BoundFloat(kBoundY);
  offset.x = BoundFloat(kBoundX);
}

const VarSlot& GOPolylineBase::BoundVar(Bound which) {
  // The slots are built on first use and again when pos_var changes, which saves joining the names
  // at every read. The name "lift" gives lift_v, lift_x, lift_y, lift_vx and lift_vy.
  if (bound_for_ != pos_var || bound_[0].Name().empty()) {
    bound_for_ = pos_var;
    // The order has to match Bound, whose values index the slots.
    const char* suffixes[kBoundCount] = {"_v", "_x", "_y", "_vx", "_vy"};
    for (int i = 0; i < kBoundCount; ++i) bound_[i] = VarSlot(pos_var + suffixes[i]);
  }
  return bound_[which];
}

float GOPolylineBase::BoundFloat(Bound which) {
  const float v = level->GetLocalVars()->GetVariableF(BoundVar(which));
  // Keeps NaN and infinity in a variable out of the offset and the velocity.
  return std::isfinite(v) ? v : 0.0f;
}

void GOPolylineBase::Render(Renderer* r) { RenderBasic(r, true); }

void GOPolylineBase::RenderBasic(Renderer* r, bool draw_back) {
  const bool debug = (r->GetU32(kRKeyFlags) & kRenderFlagDebug) != 0;
  if (!(enabled && bVisible) && !debug) return;
  for (const Segment& s : segments)
    if (draw_back || !s.back) RenderPolySegment(r, s.a + offset, s.b + offset, col);
  for (const Arc& a : arcs)
    if (draw_back || !a.back)
      RenderPolyArc(r, a.centre + offset, a.radius, a.a0, a.a1, a.side != 0, col);
}

AABB2 GOPolylineBase::GetAABB() { return AABB2(bbox.min + offset, bbox.max + offset); }

std::pair<float, float> GOPolylineBase::GetZRange() { return {z, z}; }

bool GOPolylineBase::Is(const char* what) { return std::strcmp(what, "polyline") == 0; }

void GOPolylineBase::Snap(SnapProcessor* snap) {
  for (const gePolylineNode& n : nodes) snap->Point(this, kSnapObjectPoints, NodePos(n));
}

void GOPolylineBase::SetNodesCount(unsigned int n) {
  // The same minimum of two nodes that InitStatic demands. Segments and arcs aren't rebuilt here.
  ZN_CHECK(n > 1);
  nodes.resize(n);
}

}  // namespace Zarnith

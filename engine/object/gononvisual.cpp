/*
 * Gives an object that is only a position a one-unit box centred on pos, drawn crossed in magenta
 * only under the debug render flag.
 */
#include "engine/object/gameobject.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"

namespace Zarnith {

void GONonVisual::Render(Renderer* r) {
  if (!(r->GetU32(kRKeyFlags) & kRenderFlagDebug)) return;
  RenderRectCrossed(r, GetAABB(), 0, ColorMagenta);
}

AABB2 GONonVisual::GetAABB() {
  const znVector2 half(0.5f, 0.5f);
  return AABB2(pos - half, pos + half);
}

std::pair<float, float> GONonVisual::GetZRange() { return {0.0f, 0.0f}; }
float GONonVisual::GetZOrder() { return z; }
bool GONonVisual::IsNonVisual() { return true; }

bool GONonVisual::Describe() {
  // False means this type's fields are registered already, and adding a name twice is refused.
  if (!GameObject::Describe()) return false;
  AddField("pos", &GONonVisual::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("z", &GONonVisual::z, false, 0);
  return true;
}

}  // namespace Zarnith

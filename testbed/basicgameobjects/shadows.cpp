#include "testbed/basicgameobjects/shadows.h"

#include <algorithm>
#include <cmath>

#include "engine/level/level.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

float ShadowItem::gety(float px) const {
  switch (type) {
    case kSegment:
      // A vertical segment has no slope to follow; seen from above it is its top.
      if (c == x) return std::max(y, d);
      return y + (d - y) * (px - x) / (c - x);
    case kArc: {
      const float h = std::sqrt(std::max(0.0f, r * r - (x - px) * (x - px)));
      return upper ? y + h : y - h;
    }
    default:
      return y;
  }
}

namespace {
// A level without a drawer is normal, so it is asked first rather than complained about. A
// drawer leaves the name registry before it is destroyed, so what is found here is alive.
IShadowProcessor* ProcessorOf(IShadowy* obj) {
  auto* go = dynamic_cast<GameObject*>(obj);
  auto* level = go ? dynamic_cast<Level*>(go->GetLevel()) : nullptr;
  if (!level || !level->HasNamedObject("shd")) return nullptr;
  return dynamic_cast<IShadowProcessor*>(level->GetNamedObject("shd"));
}
}  // namespace

void RegisterShadowyObject(IShadowy* obj) {
  if (IShadowProcessor* p = ProcessorOf(obj)) p->RegisterShadowyObject(obj);
}

void UnregisterShadowyObject(IShadowy* obj) {
  if (IShadowProcessor* p = ProcessorOf(obj)) p->UnregisterShadowyObject(obj);
}

}  // namespace Zarnith

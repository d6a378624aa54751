#include "testbed/basicgameobjects/shadows.h"

#include <algorithm>
#include <cmath>

#include "engine/object/gameobject.h"
#include "engine/object/levelinterface.h"

namespace Zarnith {

float ShadowItem::gety(float px) const {
  switch (type) {
    case kSegment:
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
IShadowProcessor* ProcessorOf(IShadowy* obj) {
  auto* go = dynamic_cast<GameObject*>(obj);
  if (!go || !go->GetLevel()) return nullptr;
  return dynamic_cast<IShadowProcessor*>(go->GetLevel()->GetNamedObject("shd"));
}
}  // namespace

void RegisterShadowyObject(IShadowy* obj) {
  if (IShadowProcessor* p = ProcessorOf(obj)) p->RegisterShadowyObject(obj);
}

void UnregisterShadowyObject(IShadowy* obj) {
  if (IShadowProcessor* p = ProcessorOf(obj)) p->UnregisterShadowyObject(obj);
}

}  // namespace Zarnith

#pragma once
// Solid terrain of one shape for the zidu's tests, static at the origin of its fields, which
// counts the steps it is stood on.
#include <memory>

#include "engine/collision/shapes.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/object/notifications.h"

namespace Zarnith {

// "kind" 0: the segment "a"-"b"; 1: a sphere of radius "r" at "c"; 2: the upper half arc of
// radius "r" around "c", solid inside.
class TerrainDouble : public GameObject {
 public:
  static constexpr int kTypeId = 9201;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("kind", &TerrainDouble::kind, false, 0);
    AddField("a", &TerrainDouble::a, false, znVector2(-100, 0));
    AddField("b", &TerrainDouble::b, false, znVector2(100, 0));
    AddField("c", &TerrainDouble::c, false, znVector2(0, 0));
    AddField("r", &TerrainDouble::r, false, 1.0f);
    return true;
  }
  bool InitStatic() override {
    if (!GameObject::InitStatic()) return false;
    body = Physical(this, 1, 0.0f, znVector2(0, 0));
    switch (kind) {
      case 0:
        shape.reset(new CSSegment(&body, a, b));
        break;
      case 1:
        body.pos = c;
        shape.reset(new CSSphere(&body, r));
        break;
      default:
        shape.reset(new CSArc(&body, {1, 0}, {-1, 0}, c, r, true));
    }
    return true;
  }
  using GameObject::GetCollisionShape;
  CollisionShape* GetCollisionShape() override { return shape.get(); }
  void ProcessNotification(GameObject*, uint32_t code, uint32_t) override { stood_on += code == kNotifyStoodOn; }

  int kind = 0;
  znVector2 a, b, c;
  float r = 1;
  Physical body;
  std::unique_ptr<CollisionShape> shape;
  int stood_on = 0;  // steps the zidu told it it stands on it
};

class ZiduDoublesFactory : public TableFactory {
 public:
  ZiduDoublesFactory() : TableFactory(Table()) {}

 private:
  static const ObjectCreatorTable& Table() {
    static const ObjectCreatorTable table{
        ObjectCreatorList{MakeObjectCreator<TerrainDouble>()}};
    return table;
  }
};

}  // namespace Zarnith

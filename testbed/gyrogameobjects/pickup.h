#pragma once
#include <memory>
#include <string>

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A one-unit token the wheel collects by rolling through it. The first touch (20801) plays its
// sound, lights it up and forwards "notify_param" to the object named by "var"; later touches
// change nothing. Items of type 1 are the spheres a goal counts.
class GOPickUpItem : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kPickUpItem;

  GOPickUpItem();
  ~GOPickUpItem() override;

  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override { return {-9.8f, -9.8f}; }
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  CollisionShape* GetCollisionShape() override { return shape_.get(); }

  uint32_t GetItemType() const { return itemtype; }

  znVector2 pos;
  uint32_t itemtype = 0;
  VIColor col{};
  GOResource pickup_snd;
  std::string var;
  uint32_t notify_param = 0;
  GOResource diffuse_tex;
  GOResource spec_tex;
  uint32_t state = 0;

 private:
  std::unique_ptr<PHSphere> shape_;
};

}  // namespace Zarnith

#pragma once
#include <memory>

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A trigger that turns the level's gravity: touched by the wheel (notification 1), it sets the
// level vector "grav" to the direction its "dir" selects and plays its sound. Drawn as a sprite
// whose tile shows its direction and whether that direction is in force.
class GOGravitySwitch : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kGravitySwitch;
  static constexpr uint32_t kNoDir = 0xFFFFFFFFu;

  GOGravitySwitch();
  ~GOGravitySwitch() override;

  void Render(Renderer* r) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  CollisionShape* GetCollisionShape() override { return shape_.get(); }

  // The direction now in force (0 to 3), or kNoDir when "grav" is none of the four.
  uint32_t GetDir();
  // The "grav" vector of a direction 0 to 3.
  static znVector2 DirVector(uint32_t dir);

  znVector2 pos;
  float z = 0;
  uint32_t dir = 0;
  GOResource tex;
  GOResource snd;

 private:
  std::unique_ptr<PHSphere> shape_;
};

}  // namespace Zarnith

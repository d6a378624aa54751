#pragma once
#include <memory>

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// The finish of a gyro level: a trigger sphere, a goal line through its point and an arrow
// marker. Active once the level has counted "n_spheres" spheres. The wheel decides whether it
// crossed the line and then tells the goal (20801), which only plays its reached animation.
class GOGoal : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kGoal;
  enum : int32_t { kWaiting = 0, kReached = 1, kDone = 2 };

  GOGoal();
  ~GOGoal() override;

  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  CollisionShape* GetCollisionShape() override { return shape_.get(); }

  bool IsActive() const { return bActive; }
  // The normal of the goal line.
  znVector2 GetTangentVector() const { return znVector2(dir.y, -dir.x); }
  // Opacity of the marker as drawn.
  uint8_t MarkerAlpha() const;

  znVector2 pos;
  znVector2 dir;
  int32_t n_spheres = 0;
  int32_t state{};
  float t = 0;
  bool bActive = false;
  float d = 0;
  float sz = 0;
  float sz2 = 0;
  float alpha = 0;

 private:
  std::unique_ptr<PHSphere> shape_;
};

}  // namespace Zarnith

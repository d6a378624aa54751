#pragma once
#include "engine/object/gameobject.h"
#include "engine/util/uvquad.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class ISpline;

// A comet of glowing particles flying along a path from where an item was picked up to the
// HUD counter that counts it. Made only by code, stored nowhere, and reflects no fields.
class GOHUDTrail : public GameObject {
 public:
  // Unused by every other class: the field registry is keyed by id.
  static constexpr int kTypeId = TypeId::kHUDTrail;

  GOHUDTrail(ISpline* spline, float duration, const UVQuad& quad, float first_size, float last_size,
             uint32_t count, float spacing, float z, bool owns_spline);
  ~GOHUDTrail() override;

  int GetId() override { return kTypeId; }
  void Update(float dt) override;
  void Render(Renderer* r) override;

  float GetProgress() const { return progress_; }

 private:
  ISpline* spline_;
  float duration_;
  float progress_ = 0;  // of the head along the path
  UVQuad quad_;
  float first_size_;
  float last_size_;
  uint32_t count_;
  float spacing_;  // path distance between neighbouring particles
  bool owns_spline_;
  GOResource texture_;
  float z_;
};

}  // namespace Zarnith

/*
 * Derives the world area a camera shows. Call InitAABB after changing size or fov, since
 * GetAABBPerspective relies on the stored eye_dist.
 */
#include "engine/render/camera.h"

#include <cmath>
#include <initializer_list>

namespace Zarnith {

// Size 20 and fov 45 give 10 / tan(22.5 degrees), about 24.142.
void CameraInfo::InitAABB() { eye_dist = (0.5f * size) / std::tan(0.5f * fov * 0.017453292f); }

AABB2 CameraInfo::GetAABB() const {
  znVector2 up = znVector2(up_x, up_y).Normalized();
  float h = 0.5f * size;
  float w = h * aspect;
  znVector2 c(x, y);
  znVector2 vu = up * h;
  znVector2 vr(up.y * w, -up.x * w);
  AABB2 box = AABB2::Empty();
  for (float su : {-1.0f, 1.0f})
    for (float sr : {-1.0f, 1.0f}) box.Add(c + vu * su + vr * sr);
  return box;
}

AABB2 CameraInfo::GetAABBPerspective(float z) const {
  // The height shrinks linearly towards the eye: full size at z = 0, nothing at z = eye_dist.
  float h = (eye_dist - z) / eye_dist * size * 0.5f;
  float w = h * aspect;
  return AABB2({x - w, y - h}, {x + w, y + h});
}

znAffineTransform2 CameraInfo::GetInvTransform() const {
  float h = 0.5f * size;
  return znAffineTransform2(znMatrix22(aspect * h * up_y, h * up_x, -aspect * h * up_x, h * up_y), x, y);
}

}  // namespace Zarnith

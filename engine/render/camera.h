#pragma once
#include "engine/math/aabb.h"
#include "engine/math/matrix.h"

namespace Zarnith {

// The camera of a level or layer. Fresh cameras show 20 units high at 4:3, looking down -z.
struct CameraInfo {
  float x = 0, y = 0;
  float size = 20;  // visible height (at depth 0 for a perspective camera)
  float aspect = 4.0f / 3.0f;
  float up_x = 0, up_y = 1;
  float fov = 45;  // degrees, vertical
  float z_near = 10, z_far = 100;
  bool perspective = false;
  bool pixel_snap = false;
  float depth_near = 0, depth_far = 1;
  float eye_dist = 24.142136f;  // derived by InitAABB

  // Derives the eye distance from size and fov.
  void InitAABB();
  // The box around the (rotated) orthographic view rectangle.
  AABB2 GetAABB() const;
  // The perspective view box in the plane at depth z; the up direction is ignored.
  AABB2 GetAABBPerspective(float z) const;
  // Normalised view coordinates (-1..1) to world coordinates.
  znAffineTransform2 GetInvTransform() const;
};

}  // namespace Zarnith

/*
 * Checks how a CameraInfo turns its centre, size, aspect and up vector into a world-space view box
 * and an inverse view transform. The tests build a camera, query it and compare coordinates within
 * a small tolerance, since float results need not be bit-exact. In perspective, InitAABB runs
 * before the boxes are asked for, and eye_dist is checked right after it.
 */
#include <gtest/gtest.h>

#include "engine/render/camera.h"

namespace Zarnith {
namespace {

void ExpectBox(const AABB2& got, const AABB2& want) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-4f);
  EXPECT_NEAR(got.min.y, want.min.y, 1e-4f);
  EXPECT_NEAR(got.max.x, want.max.x, 1e-4f);
  EXPECT_NEAR(got.max.y, want.max.y, 1e-4f);
}

CameraInfo Ortho(float x, float y, float size, float aspect, float upx, float upy) {
  CameraInfo c;
  c.x = x;
  c.y = y;
  c.size = size;
  c.aspect = aspect;
  c.up_x = upx;
  c.up_y = upy;
  return c;
}

// Size 10 and aspect 2 give half extents of 10 by 5, so up (1,1) needs (10 + 5) * sqrt(0.5), about
// 10.607, on both axes.
TEST(Camera, OrthographicBoxFollowsTheUpVector) {
  const float d = 5 * std::sqrt(0.5f) + 10 * std::sqrt(0.5f);
  struct Case {
    float upx, upy;
    AABB2 want;
  } cases[] = {
      {0, 1, AABB2({-10, -5}, {10, 5})},
      {1, 0, AABB2({-5, -10}, {5, 10})},
      {0, -3, AABB2({-10, -5}, {10, 5})},  // length does not matter
      {1, 1, AABB2({-d, -d}, {d, d})},
      {0, 0, AABB2({0, 0}, {0, 0})},  // no direction: the centre alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "up " << c.upx << "," << c.upy);
    ExpectBox(Ortho(0, 0, 10, 2, c.upx, c.upy).GetAABB(), c.want);
  }
  ExpectBox(Ortho(3, -1, 10, 2, 0, 1).GetAABB(), AABB2({-7, -6}, {13, 4}));
}

TEST(Camera, PerspectiveBoxShrinksTowardTheEye) {
  CameraInfo c;
  c.InitAABB();
  // 24.142 is 10 / tan(22.5 degrees); depth 12.071 is halfway to the eye, so the half height drops
  // from 10 to 5.
  EXPECT_NEAR(c.eye_dist, 24.142136f, 1e-4f);
  ExpectBox(c.GetAABBPerspective(12.071068f), AABB2({-5 * 4.0f / 3, -5}, {5 * 4.0f / 3, 5}));
  ExpectBox(c.GetAABBPerspective(0), AABB2({-40.0f / 3, -10}, {40.0f / 3, 10}));
  c.up_x = 1;
  c.up_y = 0;  // ignored in perspective
  ExpectBox(c.GetAABBPerspective(0), AABB2({-40.0f / 3, -10}, {40.0f / 3, 10}));
}

// Inputs of -1 and 1 are the view's edges: with size 2 and aspect 2, (1,0) lands 2 units right of
// the centre, (3,4) to (5,4).
TEST(Camera, InverseTransformMapsViewCornersToTheWorld) {
  struct Case {
    CameraInfo cam;
    znVector2 in, want;
  } cases[] = {
      {Ortho(3, 4, 2, 1, 0, 1), {1, 1}, {4, 5}},
      {Ortho(3, 4, 2, 1, 0, 1), {-1, -1}, {2, 3}},
      {Ortho(3, 4, 2, 2, 0, 1), {1, 0}, {5, 4}},
      // Up along +x: screen right points down the world's y.
      {Ortho(3, 4, 2, 2, 1, 0), {1, 0}, {3, 2}},
      {Ortho(3, 4, 2, 2, 1, 0), {0, 1}, {4, 4}},
  };
  for (const Case& c : cases) {
    znVector2 p = c.cam.GetInvTransform().Apply(c.in);
    EXPECT_NEAR(p.x, c.want.x, 1e-5f);
    EXPECT_NEAR(p.y, c.want.y, 1e-5f);
  }
}

}  // namespace
}  // namespace Zarnith

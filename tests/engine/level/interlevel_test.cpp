#include "engine/collision/shapes.h"
#include "engine/level/interlevel.h"
#include "tests/engine/level/level_fixture.h"

namespace Zarnith {
namespace {

struct InterLevCase {
  znVector2 in_a, in_b;
};
void PrintTo(const InterLevCase& c, std::ostream* os) { *os << c.in_a.x << "," << c.in_a.y; }

class InterLevTest : public LevelTest, public ::testing::WithParamInterface<InterLevCase> {};

// Level a shows 40 x 20 around (10, 0); level b shows 10 x 10 around the origin, turned a
// quarter so that its screen's right is its world's -y.
TEST_P(InterLevTest, PointsDrawnAtTheSameScreenPosition) {
  Level a(&engine, 1, nullptr, nullptr), b(&engine, 1, nullptr, nullptr);
  CameraInfo ca = a.GetCameraInfo();
  ca.x = 10;
  ca.size = 20;
  ca.aspect = 2;
  a.SetCameraInfo(ca);
  CameraInfo cb = b.GetCameraInfo();
  cb.size = 10;
  cb.aspect = 1;
  cb.up_x = 1;
  cb.up_y = 0;
  b.SetCameraInfo(cb);
  znVector2 got = TransformInterLev(&a, &b, GetParam().in_a);
  EXPECT_NEAR(got.x, GetParam().in_b.x, 1e-5);
  EXPECT_NEAR(got.y, GetParam().in_b.y, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Corners, InterLevTest,
                         ::testing::Values(InterLevCase{{10, 0}, {0, 0}},     // centres
                                           InterLevCase{{30, 10}, {5, -5}},   // top right
                                           InterLevCase{{-10, -10}, {-5, 5}}, // bottom left
                                           InterLevCase{{20, 0}, {0, -2.5f}}));

// A probe with one sphere whose body carries the given mask.
class Shaped : public Probe {
 public:
  explicit Shaped(uint32_t mask) : ball(this, mask, 1, {0, 0}, 1) {}
  CollisionShape* GetCollisionShape() override { return &ball; }
  PHSphere ball;
};

TEST(IsGhost, ReadsTheGhostBitOfTheBody) {
  for (auto [mask, ghost] : {std::pair<uint32_t, bool>{4, true}, {5, true}, {1, false}, {3, false}}) {
    Shaped s(mask);
    EXPECT_EQ(IsGhost(&s), ghost) << mask;
  }
  Probe shapeless;
  EXPECT_FALSE(IsGhost(&shapeless));
  EXPECT_FALSE(IsGhost(nullptr));
}

}  // namespace
}  // namespace Zarnith

// The wheel's sparks and drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/testbed/gyrogameobjects/gyro_fixture.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;
using WheelLook = GyroGame;

// The vertices of the coloured triangles drawn at depth z.
std::vector<VertexCT> TrianglesAt(const RecordingRenderer& r, float z) {
  std::vector<VertexCT> out;
  for (const auto& call : r.Of(Kind::kTriangle))
    for (const VertexCT& v : call.v)
      if (v.z == z) out.push_back(v);
  return out;
}

TEST_F(WheelLook, SparksFlyOnlyAboveSlipFiveAndDieOnTheirThirtiethUpdate) {
  Start({WheelAt(0, 0.75f), Ground()});
  wheel->midair = false;
  wheel->norm = znVector2(0, 1);
  wheel->tan = znVector2(1, 0);
  wheel->slip = 5;
  wheel->ProcessSparks(FamilyFixture::kStep);
  EXPECT_TRUE(wheel->sparks.empty());
  wheel->slip = 5.01f;
  wheel->ProcessSparks(FamilyFixture::kStep);
  ASSERT_EQ(wheel->sparks.size(), 1u);
  wheel->midair = true;
  const Spark* spark = wheel->sparks.front();
  for (int update = 2; update < 30; ++update) {
    wheel->ProcessSparks(FamilyFixture::kStep);
    ASSERT_EQ(wheel->sparks.size(), 1u) << update;
    // Opaque through the first quarter second, then fading.
    if (spark->t <= 0.25f) EXPECT_EQ(spark->Alpha(), 255);
    else EXPECT_EQ(spark->Alpha(), uint8_t((2 - 4 * spark->t) * 255));
  }
  wheel->ProcessSparks(FamilyFixture::kStep);
  EXPECT_TRUE(wheel->sparks.empty());
}

// Each blade has fading tails that grow with the spin to pi/6 at 30 rad/s: the transparent
// ends of the tails then lie a quarter turn apart, at -pi/6 and pi/3 about each blade.
TEST_F(WheelLook, BladeTailsGrowWithSpin) {
  Start({WheelAt(0, 10)});
  for (float w : {0.0f, 30.0f, -45.0f}) {
    SCOPED_TRACE(w);
    wheel->w = w;
    wheel->theta = 0;
    RecordingRenderer r;
    wheel->Render(&r);
    const znVector2 p = wheel->cs.phys.pos;
    int tail_ends = 0;
    for (const VertexCT& v : TrianglesAt(r, -0.6f)) {
      if (v.color.a != 0) continue;
      ++tail_ends;
      const float a = std::atan2(v.y - p.y, v.x - p.x) + kPi / 6;
      const float off = std::remainder(a, kPi / 2);
      EXPECT_NEAR(off, 0, 1e-4f);
    }
    if (w == 0) EXPECT_EQ(tail_ends, 0);
    else EXPECT_GT(tail_ends, 0);
  }
}

// Half way through a flip the gyro has no width; the visible wheel is not flipped.
TEST_F(WheelLook, FlipNarrowsOnlyTheGyro) {
  Start({WheelAt(3, 10)});
  wheel->flip_glow = 0.5f;
  RecordingRenderer r;
  wheel->Render(&r);
  const float x = wheel->cs.phys.pos.x;
  float gyro_width = 0, wheel_width = 0;
  for (const auto& call : r.calls)
    for (const VertexCT& v : call.v) {
      const float dx = std::fabs(v.x - x);
      if (v.z <= -0.39f && v.z >= -0.6f) gyro_width = std::max(gyro_width, dx);
      if (v.z == -0.1f) wheel_width = std::max(wheel_width, dx);
    }
  EXPECT_LT(gyro_width, 1e-5f);
  EXPECT_NEAR(wheel_width, 0.75f, 1e-3f);
}

TEST(RenderCircleLt, LightSetsTheShading) {
  const VIColor c(200, 100, 50, 255);
  struct Case {
    znVector2 light;
    float first_end;  // factor at angle 0
  };
  for (const Case& k : {Case{{0, 0}, 0.3f}, Case{{3, 0}, 1.0f}, Case{{-1, 0}, -0.4f}}) {
    RecordingRenderer r;
    RenderCircleLt(&r, znVector2(1, 2), 2, c, 8, 0.5f, k.light);
    ASSERT_EQ(r.Count(Kind::kLine), 8u);
    const VertexCT v = r.Of(Kind::kLine)[0].v[0];
    EXPECT_NEAR(v.x, 3, 1e-5f);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.color, ColorScale(c, k.first_end));
    if (k.light.Length() == 0) {
      for (const auto& call : r.Of(Kind::kLine)) EXPECT_EQ(call.v[1].color, ColorScale(c, 0.3f));
    }
  }
}

// The control arrows belong to scheme 0 and fade out in the air.
TEST_F(WheelLook, ArrowsOnlyForSchemeZeroNearTheGround) {
  Start({WheelAt(0, 10)});
  wheel->w = 6;
  wheel->norm = znVector2(0, 1);
  struct Case {
    uint32_t w_type;
    float midair_time;
    size_t triangles;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{0, 0, 5}, Case{0, 0.3f, 5}, Case{0, 0.6f, 0}}) {
    wheel->w_type = c.w_type;
    wheel->midair_time = c.midair_time;
    RecordingRenderer r;
    wheel->RenderParticles(&r);
    EXPECT_EQ(r.Count(Kind::kTriangle), c.triangles) << c.w_type << " " << c.midair_time;
    // The outline only on the ground.
    EXPECT_EQ(r.Count(Kind::kLine), c.triangles && c.midair_time == 0 ? 7u : 0u);
  }
}

}  // namespace
}  // namespace Zarnith

// The explosion effect: the presets' lifetimes, the fading of lines and stars, and its leaving
// the level once.
#include <string>

#include "engine/level/level.h"
#include "tests/testbed/go_characters/enemy_support.h"

namespace Zarnith {
namespace {

// Fifty instances are built because lifetimes and lengths are checked against bounds, not exact
// values, and a single one could meet them by chance.
TEST(Explosion, MooBurstIsOverWithinItsLongestStar) {
  FamilyFixture fx;
  for (int i = 0; i < 50; ++i) {
    // Never added to a level, so the test itself must delete it.
    std::unique_ptr<GOExplosion> e(CreateMooExplosion(znVector2(3, 4)));
    ASSERT_EQ(e->scs.size(), 8u);
    ASSERT_EQ(e->lines.size(), 10u);
    EXPECT_LE(e->t_end, 0.375f);
    EXPECT_EQ(e->GetCollisionShape(), nullptr);
    for (const GOExplosion::Line& l : e->lines) {
      EXPECT_LT(l.t, 0.225f);
      // A line starts at 0.3 of its outer distance: one that ends 2 from the centre starts at 0.6.
      const float inner = (l.p1 - e->pos).Length(), outer = (l.p2 - e->pos).Length();
      EXPECT_NEAR(inner, 0.3f * outer, 1e-4f);
      EXPECT_GE(outer, 1.0f);
      EXPECT_LT(outer, 3.0f);
    }
  }
}

struct FadeCase {
  float t;
  uint8_t line_alpha;  // of a line of life 0.8
  uint8_t star_alpha;  // of a star of life 1.6
  float star_half;     // of a star of size 0.2
};

class Fading : public ::testing::TestWithParam<FadeCase> {};

TEST_P(Fading, LinesAndStarsFadeOverTheirSecondHalf) {
  const FadeCase& c = GetParam();
  FamilyFixture fx;
  GOExplosion e;
  GOExplosion::Line line;
  line.p1 = znVector2(0, 0);
  line.p2 = znVector2(2, 0);
  line.t = 0.8f;
  line.col = ColorWhite;
  e.lines.push_back(line);
  GOExplosion::Star star;
  star.t = 1.6f;
  star.col = ColorWhite;
  star.s1 = 0.2f;
  star.s2 = 0.4f;
  star.dir = znVector2(1, 0);
  e.scs.push_back(star);
  // Setting the time by hand draws one moment without stepping. The line's life of 0.8 is half
  // gone at 0.4, where its alpha is still 178; at 0.6 it is half of that, 89, and at 0.8 it is 0.
  // The star only gets to its halfway point at 0.8, so it keeps 255 in all four cases.
  e.t = c.t;
  RecordingRenderer r;
  e.Render(&r);
  // The line's two triangles come first, so index 2 is the star's first.
  const auto quads = r.Of(RecordingRenderer::Kind::kParticleTriangle);
  ASSERT_EQ(quads.size(), 4u) << "two triangles each";
  EXPECT_EQ(quads[0].v[0].color.a, c.line_alpha);
  EXPECT_EQ(quads[2].v[0].color.a, c.star_alpha);
  float max_x = 0;
  for (const VertexCT& v : quads[2].v) max_x = std::max(max_x, v.x);
  EXPECT_NEAR(max_x, c.star_half, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Explosion, Fading,
                         ::testing::Values(FadeCase{0.0f, 178, 255, 0.4f}, FadeCase{0.4f, 178, 255, 0.5f},
                                           FadeCase{0.6f, 89, 255, 0.55f}, FadeCase{0.8f, 0, 255, 0.6f}));

TEST(Explosion, AsksForItsDestructionOnce) {
  FamilyFixture fx;
  Level* level = fx.LoadObjects({});
  ASSERT_NE(level, nullptr);
  GOExplosion* e = CreateMooExplosion(znVector2(0, 0));
  level->AddObject(e, 0, -1);
  level->ProcessAddedList();
  // A static object is refused, and says so each time it is asked.
  e->static_flag = true;
  testing::internal::CaptureStderr();
  // Half a second runs past the preset's end, at most 0.375. The refusal keeps the object in the
  // level, so it can still be used for LoadState afterwards, and the single message has to cover
  // both.
  fx.StepFor(0.5f);
  e->LoadState(nullptr, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  size_t asked = 0;
  for (size_t at = err.find("Attempted destroying"); at != std::string::npos;
       at = err.find("Attempted destroying", at + 1))
    ++asked;
  EXPECT_EQ(asked, 1u) << err;
  EXPECT_TRUE(e->dying);
}

}  // namespace
}  // namespace Zarnith

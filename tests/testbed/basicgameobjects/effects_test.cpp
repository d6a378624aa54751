#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/util/curves.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "testbed/basicgameobjects/hudtrail.h"
#include "testbed/basicgameobjects/sparkles.h"
#include "tests/testbed/basicgameobjects/items_test_support.h"

namespace Zarnith {
namespace {

// One drawn particle: its centre, half-extent and alpha.
struct Particle {
  znVector3 centre;
  float half = 0;
  int alpha = 0;
};

// The particles of a render, in drawing order (two particle triangles each).
std::vector<Particle> Particles(const RecordingRenderer& r) {
  std::vector<RecordingRenderer::Call> tris = r.Of(RecordingRenderer::Kind::kParticleTriangle);
  std::vector<Particle> out;
  for (size_t i = 0; i + 1 < tris.size(); i += 2) {
    const VertexCT& a = tris[i].v[0];  // top-left
    const VertexCT& c = tris[i].v[2];  // bottom-right
    out.push_back({znVector3((a.x + c.x) / 2, (a.y + c.y) / 2, a.z), (c.x - a.x) / 2, a.color.a});
  }
  return out;
}

TEST(Sparkles, GrowSpreadAndFadeOverTheirLife) {
  struct Case {
    float age;
    int alpha;
    float radius;
    float half;
  } cases[] = {
      {0, 255, 0.5f, 0.15f},
      {0.1f, 255, 1.125f, 0.3f},
      {0.3f, 127, 2.375f, 0.6f},  // k 0.75: alpha scale 0.5
  };
  const znVector2 pos(3, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    GOSparkles sparkles(pos, UVQuad());
    sparkles.t = c.age;
    RecordingRenderer r;
    sparkles.Render(&r);
    std::vector<Particle> ps = Particles(r);
    ASSERT_EQ(ps.size(), 8u);
    for (size_t i = 0; i < ps.size(); ++i) {
      // On the ellipse of semi-axes R and R/2 along (-1, -2), turning half a round a second.
      const float a = static_cast<float>(i) * 0.7853982f - 3.1415927f * c.age;
      const znVector2 on = GetEllipsePoint(pos, znVector2(-1, -2), c.radius, 0.5f * c.radius, a);
      EXPECT_NEAR(ps[i].centre.x, on.x, 1e-4f);
      EXPECT_NEAR(ps[i].centre.y, on.y, 1e-4f);
      EXPECT_NEAR(ps[i].centre.z, std::sin(a) * c.radius, 1e-4f);
      EXPECT_NEAR(ps[i].half, c.half, 1e-5f);
      EXPECT_EQ(ps[i].alpha, c.alpha);
    }
  }
}

// A dream stone's burst is drawn in every frame until the first update past 0.4 s removes it.
TEST_F(ItemsGame, SparklesGoAtTheFirstUpdatePastTheirLife) {
  Start({{GODreamStone::kTypeId, R"({"name": "stone"})"}});
  Touch(Named("stone"));
  fx.Step();
  ASSERT_EQ(fx.Objects<GOSparkles>(level).size(), 1u);
  GOSparkles* sparkles = fx.Objects<GOSparkles>(level)[0];
  float age = 0;
  int steps = 0;
  while (!fx.Objects<GOSparkles>(level).empty() && steps < 60) {
    age = sparkles->t;
    EXPECT_LE(age, GOSparkles::kLifetime);
    fx.Step();
    ++steps;
  }
  EXPECT_TRUE(fx.Objects<GOSparkles>(level).empty());
  EXPECT_GT(age + FamilyFixture::kStep, GOSparkles::kLifetime);
}

// ---- trail ----------------------------------------------------------------------------------

// A straight path from (0, 0) to (10, 0) that counts its deletion.
struct CountedSpline : LinearSpline {
  explicit CountedSpline(int* deleted) : LinearSpline({0, 0}, {10, 0}), deleted_(deleted) {}
  ~CountedSpline() override { ++*deleted_; }
  int* deleted_;
};

GOHUDTrail* NewTrail(ISpline* spline, uint32_t count, bool owns = true) {
  return new GOHUDTrail(spline, 0.4f, uvCoinGlow, 1.5f, 0.75f, count, 0.025f, 20, owns);
}

TEST(HudTrail, HeadFullAndTailFadedJoiningOneByOne) {
  struct Case {
    uint32_t count;
    float time;  // of updates
    size_t drawn;
  } cases[] = {
      {10, 0.2f, 10},              // progress 0.5: all on the path
      {10, 1.0f / 60, 2},          // progress 1/24: the head and one more
      {10, 0.0f, 1},               // the head from the first frame
      {1, 0.2f, 1}, {0, 0.2f, 1},  // fewer than two: the head alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.time);
    int deleted = 0;
    std::unique_ptr<GOHUDTrail> trail(NewTrail(new CountedSpline(&deleted), c.count));
    trail->Update(c.time);
    RecordingRenderer r;
    trail->Render(&r);
    std::vector<Particle> ps = Particles(r);
    ASSERT_EQ(ps.size(), c.drawn);
    const Particle& head = ps.back();  // drawn last, on top
    EXPECT_FLOAT_EQ(head.half, 1.5f);
    EXPECT_EQ(head.alpha, 255);
    EXPECT_NEAR(head.centre.x, 10 * trail->GetProgress(), 1e-4f);
    EXPECT_FLOAT_EQ(head.centre.z, 20);
    if (c.count > 1 && c.drawn == c.count) {
      EXPECT_FLOAT_EQ(ps.front().half, 0.75f);
      EXPECT_EQ(ps.front().alpha, 0);
    }
  }
}

// The trail goes at the first update at which progress - dt (count - 1) passes 1: at the
// 1/60 s step and count 10, once progress passes 1.15.
TEST_F(ItemsGame, TrailGoesOnceItsTailPassesTheEnd) {
  struct Case {
    uint32_t count;
    float threshold;
  } cases[] = {{10, 1.15f}, {2, 1 + 1.0f / 60}, {1, 1}, {0, 1}};
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    int deleted = 0;
    GOHUDTrail* trail = NewTrail(new CountedSpline(&deleted), c.count);
    level->AddObject(trail, 0, -1);
    fx.Step();
    float last = 0;
    for (int i = 0; i < 60 && !fx.Objects<GOHUDTrail>(level).empty(); ++i) {
      last = trail->GetProgress();
      fx.Step();
    }
    ASSERT_TRUE(fx.Objects<GOHUDTrail>(level).empty());
    EXPECT_EQ(deleted, 1);
    EXPECT_LE(last, c.threshold + 1e-5f);
    EXPECT_GT(last + 1.0f / 24, c.threshold);
  }
}

TEST(HudTrail, LeavesASplineItDoesNotOwn) {
  int deleted = 0;
  CountedSpline kept(&deleted);
  delete NewTrail(&kept, 10, false);
  EXPECT_EQ(deleted, 0);
}

}  // namespace
}  // namespace Zarnith

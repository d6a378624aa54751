#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testbed/welmiogameobjects/healthbar.h"
#include "tests/testbed/welmiogameobjects/hud_fixture.h"

namespace Zarnith {
namespace hudtest {
namespace {

using Kind = RecordingRenderer::Kind;

struct Heart {
  int index;
  float half_w, half_h;
  int alpha;
};

// The hearts drawn, two triangles each, numbered by their place in the row (first heart at
// x 0, half-side 1).
std::vector<Heart> Hearts(const RecordingRenderer& r) {
  std::vector<Heart> out;
  const auto tris = r.Of(Kind::kTriangleTex);
  for (size_t i = 0; i + 1 < tris.size(); i += 2) {
    const VertexCT& tl = tris[i].v[0];
    const VertexCT& br = tris[i].v[2];
    const float cx = (tl.x + br.x) / 2;
    out.push_back({static_cast<int>(std::lround(cx / 2.2f)), (br.x - tl.x) / 2, (tl.y - br.y) / 2, tl.color.a});
  }
  return out;
}

using HealthBar = HudTest;

// Values of the engine variable held for a number of steps, then the count kept and the hearts
// drawn: those in full and those fading. Only the drawing is bounded, at 100 hearts.
TEST_F(HealthBar, HeartsFollowTheVariable) {
  const struct {
    const char* name;
    const char* max_drawn;
    std::vector<std::pair<int, int>> values;  // (value, steps); INT32_MIN leaves it undefined
    int hp;
    int full;
    std::vector<int> fading;
  } cases[] = {
      {"a drop fades the lost hearts", "20", {{5, 1}, {3, 1}}, 3, 3, {3, 4}},
      {"a second drop within the fade fades only the heart it lost", "20", {{5, 1}, {3, 10}, {2, 1}}, 2, 2, {2}},
      {"lost hearts are gone after 0.3 s", "20", {{5, 1}, {3, 19}}, 3, 3, {}},
      {"a rise during a fade keeps fading the hearts above it", "20", {{5, 1}, {2, 5}, {4, 1}}, 4, 4, {4}},
      {"an undefined variable shows nothing", "20", {{INT32_MIN, 3}}, 0, 0, {}},
      {"a negative value shows nothing", "20", {{3, 1}, {-4, 30}}, 0, 0, {}},
      {"a value above max_drawn shows max_drawn", "4", {{9, 1}}, 4, 4, {}},
      {"a huge count is kept and drawn as the most hearts", "2000000000", {{1000000, 1}}, 1000000, 100, {}},
      {"a drop from a huge count fades the drawn hearts above it", "2000000000", {{1000000, 1}, {97, 1}}, 97, 97,
       {97, 98, 99}},
      {"a negative max_drawn shows nothing", "-5", {{3, 1}}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fx.engine().Clear();
    auto* bar = Place<GOHealthBar>(std::string(R"({"pos": {"x": 0, "y": 0}, "max_drawn": )") + c.max_drawn + "}");
    for (const auto& [value, steps] : c.values) {
      if (value != INT32_MIN) fx.engine().SetVariable("hud_hp", value);
      Step(steps);
    }
    EXPECT_EQ(bar->hp, c.hp);
    const std::vector<Heart> hearts = Hearts(Draw(bar));
    int full = 0;
    std::vector<int> fading;
    for (size_t i = 0; i < hearts.size(); ++i) {
      if (hearts[i].alpha == 255) {
        EXPECT_EQ(hearts[i].index, full++);
      } else {
        fading.push_back(hearts[i].index);
        EXPECT_GT(hearts[i].alpha, 0);
        EXPECT_GT(hearts[i].half_w, 1.0f);  // lost hearts grow as they fade
      }
    }
    EXPECT_EQ(full, c.full);
    EXPECT_EQ(fading, c.fading);
    EXPECT_EQ(fx.renderer().Count(Kind::kSetTexture), 1u);
  }
}

// All hearts pulse in the first 0.4 s of every 3 s: wider, then taller, then at rest.
TEST_F(HealthBar, HeartsPulseEveryThreeSeconds) {
  fx.engine().SetVariable("hud_hp", 1);
  auto* bar = Place<GOHealthBar>(R"({"pos": {"x": 0, "y": 0}, "sz": 1})");
  const struct {
    int steps;  // from load
    float half_w, half_h;
  } moments[] = {{6, 1.15f, 0.85f}, {18, 0.85f, 1.15f}, {60, 1, 1}, {186, 1.15f, 0.85f}};
  int done = 0;
  for (const auto& m : moments) {
    Step(m.steps - done);
    done = m.steps;
    const std::vector<Heart> hearts = Hearts(Draw(bar));
    ASSERT_EQ(hearts.size(), 1u);
    EXPECT_NEAR(hearts[0].half_w, m.half_w, 1e-3f) << m.steps;
    EXPECT_NEAR(hearts[0].half_h, m.half_h, 1e-3f) << m.steps;
  }
}

}  // namespace
}  // namespace hudtest
}  // namespace Zarnith

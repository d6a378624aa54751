// A headless scene on real terrain: the zidu walks over a rounded hill of a polyline, jumps a
// gap above a pit holding the key (lift, then the climbing hover), lands beyond it and clears
// the level at the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "testbed/welmiogameobjects/factory.h"
#include "testbed/zidu/factory.h"
#include "testbed/zidu/tarvelle.h"
#include "tests/testbed/basicgameobjects/family_game.h"

namespace Zarnith {
namespace {

using Z = GOTarvelle;

struct Node {
  float x, y, r;
};

// A polyline of type 5100 through the nodes; mask 1 is solid ground, 4 a pit.
std::pair<int, std::string> Line(const std::vector<Node>& nodes, uint32_t mask) {
  std::string text;
  for (const Node& n : nodes)
    text += std::string(text.empty() ? "" : ", ") + "{\"p\": " + At(n.x, n.y) + ", \"r\": " + std::to_string(n.r) + "}";
  return {5100, "{\"mask\": " + std::to_string(mask) + ", \"nodes\": [" + text + "]}"};
}

TEST(ZiduScene, WalksOverAHillJumpsAGapAndClearsTheLevel) {
  FamilyFixture fx;
  fx.AddFactory(new GOFactoryWelmio);
  fx.AddFactory(new GOZiduFactory);
  Level* level = fx.LoadObjects({
      {Z::kTypeId, "{\"start_pos\": " + At(-26, 1.6f) + "}"},
      Line({{-30, 0, 0}, {-20, 0, 2}, {-16, 1.5f, 2}, {-12, 1.5f, 2}, {-8, 0, 2}, {0, 0, 0}}, 1),
      Line({{10, 0, 0}, {60, 0, 0}}, 1),
      Line({{-10, -15, 0}, {20, -15, 0}}, 4),
      {50, "{\"pos\": " + At(40, 0) + "}"},
  });
  ASSERT_NE(level, nullptr);
  Z* zidu = fx.Objects<Z>(level).at(0);
  fx.input().Press(kRight);
  fx.input().Press(kUp);
  float top_of_hill = 0;
  int jumped_at = -1, cleared_at = -1, i = 0;
  bool hovered = false, landed_beyond = false;
  for (; i < 900 && level->GetState() == 0; ++i) {
    const znVector2 p = zidu->cs.phys.pos;
    if (p.x > -18 && p.x < -14 && !zidu->midair) top_of_hill = std::max(top_of_hill, p.y);
    // From the edge, the key held through the lift and a second of hover.
    if (jumped_at < 0 && p.x > -1) {
      fx.input().Press(kJump);
      jumped_at = i;
    } else if (jumped_at >= 0 && i - jumped_at == 60) {
      fx.input().Release(kJump);
    }
    fx.Step();
    ASSERT_EQ(zidu->dead_state, 0u) << "fell at x = " << zidu->cs.phys.pos.x;
    hovered |= zidu->ji.state == Z::kHover;
    landed_beyond |= !zidu->midair && zidu->cs.phys.pos.x > 10;
    if (cleared_at < 0 && zidu->disable_controls) cleared_at = i;
  }
  EXPECT_NEAR(top_of_hill, 3, 0.1f) << "walked over the hill's flat top";
  EXPECT_GE(jumped_at, 0);
  EXPECT_TRUE(hovered);
  EXPECT_TRUE(landed_beyond);
  ASSERT_GE(cleared_at, 0);
  EXPECT_EQ(level->GetState(), 1u);
  EXPECT_NEAR(i - 1 - cleared_at, 300, 1);  // 5 s after the clear
  EXPECT_NEAR(zidu->cs.phys.pos.x, 40, 1.0f);
}

}  // namespace
}  // namespace Zarnith

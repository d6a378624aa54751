// The clip timing of the players' animation state machine, with the platformer player's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbed/basicgameobjects/player.h"

namespace Zarnith {
namespace {

constexpr float kFrame = 1.0f / 60;

struct Phase {
  AnimStates state;
  int steps;
};

struct AnimCase {
  const char* what;
  std::vector<Phase> phases;
  int want_action;
  float want_time;
  bool want_overlay;
  float want_overlay_time;
};

void PrintTo(const AnimCase& c, std::ostream* os) { *os << c.what; }

class ClipTiming : public ::testing::TestWithParam<AnimCase> {};

TEST_P(ClipTiming, AfterThePhases) {
  const AnimCase& c = GetParam();
  Walker w;
  w.anim_state_old = kAnimNone;  // as the owner's field defaults leave a new walker
  for (const Phase& p : c.phases)
    for (int i = 0; i < p.steps; ++i) {
      w.anim_state = p.state;
      w.AdvanceAnimation(kPlayerAnimTable, kFrame);
    }
  EXPECT_EQ(w.cur_action, c.want_action);
  EXPECT_NEAR(w.action_time, c.want_time, 1e-3f);
  EXPECT_EQ(w.ovr.is_active, c.want_overlay);
  if (c.want_overlay) {
    EXPECT_EQ(w.ovr.action, 2);
    EXPECT_NEAR(w.ovr.cur_time, c.want_overlay_time, 1e-3f);
  }
  EXPECT_EQ(w.anim_state_old, c.phases.back().state);
}

// The fall clip runs at 200 frames/s and holds at 39 (0.195 s); the landing overlay plays
// frames 39 to 59 at 100 frames/s over the stand and walk clips only.
INSTANTIATE_TEST_SUITE_P(
    Player, ClipTiming,
    ::testing::Values(
        AnimCase{"first step starts the clip", {{kAnimStand, 1}}, 0, 0, false, 0},
        AnimCase{"walk loops freely", {{kAnimWalk, 61}}, 1, 72, false, 0},
        AnimCase{"rise shows its start frame", {{kAnimRise, 30}}, 2, 0, false, 0},
        AnimCase{"fall holds at 39", {{kAnimFall, 30}}, 2, 39, false, 0},
        AnimCase{"landing after a full fall", {{kAnimFall, 13}, {kAnimStand, 1}}, 0, 0, true,
                 39 + 100 * kFrame},
        AnimCase{"overlay goes on over walking", {{kAnimFall, 13}, {kAnimWalk, 6}}, 1, 72 * 5 * kFrame,
                 true, 39 + 600 * kFrame},
        AnimCase{"overlay ends at 59", {{kAnimFall, 13}, {kAnimStand, 13}}, 0, 8 * 12 * kFrame, false, 0},
        AnimCase{"landing before the clip ends", {{kAnimFall, 11}, {kAnimStand, 1}}, 0, 0, false, 0},
        AnimCase{"a jump cuts the overlay", {{kAnimFall, 13}, {kAnimStand, 2}, {kAnimRise, 1}}, 2, 0,
                 false, 0},
        AnimCase{"hover into fall starts at 20", {{kAnimHover, 10}, {kAnimFall, 1}}, 2, 20, false, 0},
        AnimCase{"hover starts at frame 5", {{kAnimHover, 1}}, 3, 5, false, 0},
        AnimCase{"death clip holds at 15", {{kAnimDead, 120}}, 4, 15, false, 0}),
    [](const ::testing::TestParamInfo<AnimCase>& i) {
      std::string n = i.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// The model faces +x at 2 pi and -x at pi; dead, it turns to 3 pi / 2 within 1/3 s.
TEST(Facing, TurnsToTheViewerInDeath) {
  const struct {
    bool pos_dir;
    uint32_t dead_state;
    float dead_time;
    float want;
  } cases[] = {
      {true, 0, 0, 2 * kPi},
      {false, 0, 5, kPi},
      {true, 1, 5, 2 * kPi},  // dying: not yet
      {true, 2, 0, 2 * kPi},
      {true, 2, 1.0f / 6, 1.75f * kPi},
      {false, 2, 1.0f / 6, 1.25f * kPi},
      {false, 2, 0.34f, 1.5f * kPi},
      {true, 2, 3, 1.5f * kPi},
  };
  for (const auto& c : cases) {
    Walker w;
    w.pos_dir = c.pos_dir;
    w.dead_state = c.dead_state;
    w.dead_time = c.dead_time;
    EXPECT_NEAR(w.FacingAngle(2 * kPi, kPi, 1.5f * kPi), c.want, 1e-5f)
        << c.pos_dir << " " << c.dead_state << " " << c.dead_time;
  }
}

}  // namespace
}  // namespace Zarnith

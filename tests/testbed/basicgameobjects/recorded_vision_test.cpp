// The recorded players of the visions (tests/testbed/gamelogic/recordings/vision<N>.keys),
// replayed headless on the family fixture as the program plays them: each clears its vision
// without losing a life and shoots every checkpoint of it on the way. The program plays the same
// recordings from the game's first screen (recorded_clear_test.cpp); when a change to a vision
// stops the recorded player, this says where.
//
// A new player does not press a key on the recorded frame: every timed action of a recording (a
// key's hold, its press and release together) is moved on its own, a few frames earlier and
// later, and the player must still get through. Each action thus has a window of at least 13
// frames; where one has not, the level is to be mended, not the recording narrowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "testbed/go_characters/enemies.h"
#include "testbed/go_characters/inflatable.h"
#include "tests/testbed/basicgameobjects/vision_play.h"

namespace Zarnith {
namespace visiontest {
namespace {

class RecordedVision : public WithLua<int> {};

TEST_P(RecordedVision, ClearsItWithoutLosingALifeThroughEveryCheckpoint) {
  VisionPlay play(GetParam());
  ASSERT_EQ(play.Trouble(), "");
  EXPECT_EQ(play.PlayRecorded(true), "");
  EXPECT_EQ(play.LevelState(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Visions, RecordedVision, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Vision" + std::to_string(info.param); });

// One second at the game's step, as many steps as a ferry waits once boarded and blinks before
// it leaves.
constexpr int kCueSteps = 60;

class RecordedFerry : public WithLua<int> {};

// Each time the ferry leaves a landing on the recorded play, the bell rang and the landing's post
// blinked in the second before, and a player aboard was told on the HUD; from the near landing it
// leaves no sooner than a second after the player stepped aboard.
TEST_P(RecordedFerry, TellsBeforeEachDeparture) {
  VisionPlay play(GetParam());
  ASSERT_EQ(play.Trouble(), "");
  Level* game = play.Game();
  auto* near_post = play.Fixture().Named<GOHUDImage>(game, "ferry_landing_near");
  auto* far_post = play.Fixture().Named<GOHUDImage>(game, "ferry_landing_far");
  ASSERT_TRUE(near_post && far_post);
  const std::vector<std::string> played_before = play.Fixture().PlayedSounds(game);

  struct Step {
    float x;
    bool near_lit, far_lit, bell, told, on_deck;
  };
  std::vector<Step> steps;
  size_t sounds = played_before.size();
  play.watch = [&](int) {
    const std::vector<std::string> played = play.Fixture().PlayedSounds(game);
    bool bell = false;
    for (size_t i = sounds; i < played.size(); ++i) bell |= played[i] == "data/sound/menu_accept.wav";
    sounds = played.size();
    // On the deck: standing on the ferry's platform, whose shape is the only thing under the
    // player that moves with the ferry's variables.
    const float vx = game->GetVariableF("ferry_vx");
    const bool on_deck = !play.Player()->midair && std::fabs(play.Player()->cs.phys.vel.x - vx) < 0.5f &&
                         std::fabs(vx) > 0.01f;
    steps.push_back({game->GetVariableF("ferry_x"), near_post->active_, far_post->active_, bell,
                     HudHint(play.Fixture(), play.Hud()) == "THE FERRY LEAVES", on_deck});
  };
  ASSERT_EQ(play.PlayRecorded(true), "");

  int departures = 0;
  for (size_t d = 2; d + 10 < steps.size(); ++d) {
    // Off after a rest: a ferry that only stops its clock at the landing moves by less.
    const bool resting = steps[d - 1].x == steps[d - 2].x;
    if (!resting || steps[d].x == steps[d - 1].x || std::fabs(steps[d + 10].x - steps[d - 1].x) < 0.3f) continue;
    ++departures;
    const bool from_near = std::fabs(steps[d - 1].x) < 1;
    size_t bell = 0;
    bool lit = false, told = false;
    for (size_t i = d - kCueSteps - 5; i < d; ++i) {
      if (steps[i].bell) bell = i;
      lit |= from_near ? steps[i].near_lit : steps[i].far_lit;
      told |= steps[i].told;
    }
    EXPECT_GE(d - bell, size_t(kCueSteps)) << "no bell a second before the departure at step " << d;
    EXPECT_LE(d - bell, size_t(kCueSteps + 5)) << "no bell a second before the departure at step " << d;
    EXPECT_TRUE(lit) << "the landing's post did not blink before the departure at step " << d;
    EXPECT_TRUE(told || !steps[d + 1].on_deck) << "the HUD did not tell the player aboard, at step " << d;
  }
  EXPECT_GE(departures, 2) << "the recorded player does not ride the ferry across";
}

INSTANTIATE_TEST_SUITE_P(Visions, RecordedFerry, testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Vision" + std::to_string(info.param); });

// Spike balls are jumped, not shot: the HUD says so before the recorded player first comes near
// one, and says what the wind cannot do when it is fired at one.
class SpikeBallLesson : public WithLua<int> {};

TEST_P(SpikeBallLesson, ComesBeforeTheFirstSpikeBall) {
  VisionPlay play(GetParam());
  ASSERT_EQ(play.Trouble(), "");
  const std::vector<GOSpiker*> balls = play.Fixture().Objects<GOSpiker>(play.Game());
  ASSERT_FALSE(balls.empty());
  bool told = false;
  int near_at = -1;
  play.watch = [&](int step) {
    told |= HudHint(play.Fixture(), play.Hud()) == "HOLD Z TO JUMP OVER SPIKE BALLS";
    for (GOSpiker* ball : balls)
      if (near_at < 0 && std::fabs(ball->Body().pos.x - play.Player()->cs.phys.pos.x) < 6 &&
          std::fabs(ball->Body().pos.y - play.Player()->cs.phys.pos.y) < 4) {
        near_at = step;
        EXPECT_TRUE(told) << "the player is near the first spike ball at step " << step << ", untold";
      }
  };
  ASSERT_EQ(play.PlayRecorded(false), "");
  EXPECT_GE(near_at, 0) << "the recorded player never comes near a spike ball";
}

INSTANTIATE_TEST_SUITE_P(Visions, SpikeBallLesson, testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Vision" + std::to_string(info.param); });

// Fired at the first spike ball from where the wind reaches it, and once more facing away.
TEST_F(SpikeBallLesson, TheWindFiredAtOneSaysItCannotCatchIt) {
  VisionPlay play(2);
  ASSERT_EQ(play.Trouble(), "");
  auto* ball = play.Fixture().Named<GOSpiker>(play.Game(), "first_spiker");
  ASSERT_NE(ball, nullptr);
  // Far enough on for the first sighting's line to have gone.
  KeyScript walk;
  walk.Hold(20, 98, kKeyRight);
  ASSERT_EQ(play.PlayTo(walk, 300, false), "");
  const float reach = ball->Body().pos.x - play.Player()->cs.phys.pos.x;
  ASSERT_TRUE(reach > 3 && reach < 7) << "the player stopped " << reach << " before the ball";
  EXPECT_EQ(HudHint(play.Fixture(), play.Hud()), "");

  KeyScript fire;
  fire.Tap(310, kKeyFire);
  ASSERT_EQ(play.PlayTo(fire, 330, false), "");
  EXPECT_EQ(HudHint(play.Fixture(), play.Hud()), "THE WIND CANNOT CATCH SPIKE BALLS");
}

struct Moved {
  int vision;
  long by;  // frames; negative: earlier
};

void PrintTo(const Moved& c, std::ostream* os) { *os << "vision " << c.vision << ", actions moved " << c.by; }

class RecordedVisionWindow : public WithLua<Moved> {};

// The play with one hold moved is that of the recording until the move changes a key, so it is
// forked from the recording's play at that step rather than played again from the start.
TEST_P(RecordedVisionWindow, EachActionMovedAloneStillClears) {
  const Moved& c = GetParam();
  // The sweep plays what the recorded clears play, a hundred times over; under the sanitizers
  // one of its twelve is enough to run the forks, and the normal build runs them all.
  if (zn_test_build::Sanitized() && (c.vision != 2 || c.by != 3))
    GTEST_SKIP() << "a sweep of gameplay: the normal build runs it";
  VisionPlay play(c.vision);
  ASSERT_EQ(play.Trouble(), "");
  const std::vector<KeyHold>& holds = play.Recorded();
  std::vector<size_t> order(holds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto first_change = [&](size_t i) { return std::max(0L, holds[i].from + std::min(0L, c.by)); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return first_change(a) < first_change(b); });

  const KeyScript recorded = Script(holds);
  for (size_t i : order) {
    const std::vector<KeyHold> moved = ShiftHold(holds, i, c.by);
    const std::string action = "the hold of frames " + std::to_string(holds[i].from) + "-" +
                               std::to_string(holds[i].to) + " moved by " + std::to_string(c.by);
    // Moved into another hold of its key, it would merge with it and play another action.
    const KeyHold& h = moved[i];
    for (size_t j = 0; j < moved.size(); ++j)
      ASSERT_FALSE(j != i && moved[j].scancode == h.scancode && moved[j].from <= h.to && h.from <= moved[j].to)
          << action << " touches the hold at " << moved[j].from;
    ASSERT_EQ(play.PlayTo(recorded, static_cast<int>(first_change(i)), false), "") << "before " << action;
    ASSERT_FALSE(play.ExitTaken()) << "the exit is taken before " << action;
    EXPECT_EQ(PlayOnInAFork(play, Script(moved), StepsFor(moved)), "") << action;
  }
}

std::vector<Moved> AllMoves() {
  std::vector<Moved> out;
  for (int vision : {1, 2, 3})
    for (long by : {-6, -3, 3, 6}) out.push_back({vision, by});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Visions, RecordedVisionWindow, testing::ValuesIn(AllMoves()),
                         [](const testing::TestParamInfo<Moved>& info) {
                           const long by = info.param.by;
                           return "Vision" + std::to_string(info.param.vision) + (by < 0 ? "Earlier" : "Later") +
                                  std::to_string(by < 0 ? -by : by);
                         });


// How far each timed action of a recording can be moved alone, either way, and still clear: the
// window a player has for it. Not part of the suite (it plays each vision some thousand times);
// run it with --gtest_also_run_disabled_tests --gtest_filter='*ActionWindows*' after changing a
// vision. A side that reaches kWidest, or another hold of the same key, prints with ">=".
class ActionWindows : public WithLua<int> {};

constexpr long kWidest = 30;

// The recording's lines that hold a key, in order, with their notes.
std::vector<std::string> HoldLines(int vision) {
  std::ifstream in(std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gamelogic/recordings/vision" +
                   std::to_string(vision) + ".keys");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] != '#') lines.push_back(line.substr(start));
  }
  return lines;
}

TEST_P(ActionWindows, DISABLED_Print) {
  VisionPlay play(GetParam());
  ASSERT_EQ(play.Trouble(), "");
  const std::vector<KeyHold>& holds = play.Recorded();
  const std::vector<std::string> lines = HoldLines(GetParam());
  ASSERT_EQ(lines.size(), holds.size());
  std::vector<size_t> order(holds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto fork_at = [&](size_t i) { return std::max(0L, holds[i].from - kWidest); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fork_at(a) < fork_at(b); });

  // Where each hazard first comes into view on the recorded play: the warning a player has
  // before the actions that deal with it.
  std::vector<GOCharacter*> hazards;
  for (GOCharacter* c : play.Fixture().Objects<GOCharacter>(play.Game()))
    if (dynamic_cast<GOSpiker*>(c) || dynamic_cast<GOInflableThrowableMoo*>(c)) hazards.push_back(c);
  std::vector<std::string> sightings;
  std::vector<bool> seen(hazards.size(), false);
  play.watch = [&](int step) {
    const CameraInfo cam = play.Game()->GetCameraInfo();
    const AABB2 view = cam.perspective ? cam.GetAABBPerspective(0) : cam.GetAABB();
    for (size_t h = 0; h < hazards.size(); ++h) {
      const auto& at = hazards[h]->Body().pos;
      if (seen[h] || at.x < view.min.x || at.x > view.max.x || at.y < view.min.y || at.y > view.max.y) continue;
      seen[h] = true;
      sightings.push_back("  frame " + std::to_string(step) + ": " + hazards[h]->GetName() + " (" +
                          (dynamic_cast<GOSpiker*>(hazards[h]) ? "spike ball" : "walker or flyer") + ")\n");
    }
  };

  const KeyScript recorded = Script(holds);
  std::vector<std::string> rows(holds.size());
  for (size_t i : order) {
    ASSERT_EQ(play.PlayTo(recorded, static_cast<int>(fork_at(i)), false), "");
    // Frames it can go each way; true when the side ended on a limit rather than a failure.
    long side[2] = {0, 0};
    bool open[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
      const long sign = s == 0 ? -1 : 1;
      for (long k = 1; k <= kWidest; ++k) {
        const std::vector<KeyHold> moved = ShiftHold(holds, i, sign * k);
        const KeyHold& h = moved[i];
        bool touches = holds[i].from - k < 0 && s == 0;
        for (size_t j = 0; j < moved.size(); ++j)
          touches |= j != i && moved[j].scancode == h.scancode && moved[j].from <= h.to && h.from <= moved[j].to;
        if (touches) {
          open[s] = true;
          break;
        }
        if (!PlayOnInAFork(play, Script(moved), StepsFor(moved)).empty()) break;
        side[s] = k;
        open[s] = k == kWidest;
      }
    }
    const long width = side[0] + side[1] + 1;
    rows[i] = std::string(open[0] || open[1] ? ">=" : "") + std::to_string(width) + " frames (-" +
              std::to_string(side[0]) + (open[0] ? "+" : "") + " / +" + std::to_string(side[1]) +
              (open[1] ? "+" : "") + ")   " + lines[i];
  }
  std::string table = "vision " + std::to_string(GetParam()) + ": window of each action\n";
  for (const std::string& row : rows) table += "  " + row + "\n";
  ASSERT_EQ(play.PlayTo(recorded, StepsFor(holds), false), "");
  table += "hazards first in view on the recorded play:\n";
  for (const std::string& line : sightings) table += line;
  std::printf("%s", table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Visions, ActionWindows, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Vision" + std::to_string(info.param); });

}  // namespace
}  // namespace visiontest
}  // namespace Zarnith

// The recorded players of the gyro levels (program/recordings/level<N>.keys, which the program
// plays from its first screen in program/recorded_clear_test.cpp), replayed headless on the
// family fixture: as recorded, and with each timed action (a key's press and its release
// together) moved alone by -6, -3, +3 and +6 frames, each still takes the level's goal. Every
// action a recording needs thus has a window of at least 13 frames; when a change to a level
// narrows one, this names the action and the shift.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/key_recording.h"
#include "tests/testbed/gyrogameobjects/scenery_fixture.h"
#include "tests/testbed/gyrogameobjects/shipped_levels.h"

namespace Zarnith {
namespace {

using gyrotest::LevelRun;

const char* const kLevels[] = {"level1", "level2"};

std::vector<KeyHold> Recording(const std::string& level, std::string& error) {
  return ReadKeyRecording(
      std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gyrogameobjects/program/recordings/" + level + ".keys", error);
}

// Plays the holds from the level's first step until the wheel has crossed the goal or failed,
// or 20 s after the last key: empty when the goal was taken and the hud's manager was told,
// else where the wheel ended.
std::string Replay(const std::string& level, const std::vector<KeyHold>& holds) {
  gyrotest::LuaSession lua;
  LevelRun run(level);
  if (!run.Ready()) return "the level did not load";
  KeyScript keys;
  for (const KeyHold& h : holds)
    keys.Hold(static_cast<int>(h.from), static_cast<int>(h.to - h.from), static_cast<uint8_t>(h.scancode));
  const int last = static_cast<int>(LastHeldFrame(holds)) + 20 * 60;
  int step = 0;
  for (; step <= last && run.wheel->state == GOGyroWheel::kPlaying; ++step) {
    keys.Apply(step, run.fx.input());
    run.fx.Step(1);
  }
  if (run.wheel->state == GOGyroWheel::kFinished && run.End() == 2) return "";
  const znVector2 p = run.wheel->Body().pos;
  return std::string(run.wheel->state == GOGyroWheel::kFailed ? "failed" : "still rolling") + " at step " +
         std::to_string(step) + ", at x " + std::to_string(p.x) + ", y " + std::to_string(p.y);
}

class RecordedGyroLevel : public testing::TestWithParam<const char*> {};

TEST_P(RecordedGyroLevel, TakesTheGoalAsRecorded) {
  std::string error;
  const std::vector<KeyHold> holds = Recording(GetParam(), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(Replay(GetParam(), holds), "");
}

INSTANTIATE_TEST_SUITE_P(Shipped, RecordedGyroLevel, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

struct Action {
  const char* level;
  size_t hold;
};

std::ostream& operator<<(std::ostream& out, const Action& a) { return out << a.level << " hold " << a.hold; }

// One case per action of each recording, so that the replays run side by side; a recording that
// cannot be read gives none here and fails its own case above.
std::vector<Action> Actions() {
  std::vector<Action> out;
  for (const char* level : kLevels) {
    std::string error;
    const size_t n = Recording(level, error).size();
    for (size_t i = 0; i < n; ++i) out.push_back({level, i});
  }
  return out;
}

class RecordedGyroAction : public testing::TestWithParam<Action> {};

TEST_P(RecordedGyroAction, TakesTheGoalWithTheActionMovedBySixFramesEitherWay) {
  const Action a = GetParam();
  std::string error;
  const std::vector<KeyHold> holds = Recording(a.level, error);
  ASSERT_EQ(error, "");
  ASSERT_LT(a.hold, holds.size());
  for (long by : {-6L, -3L, 3L, 6L}) {
    SCOPED_TRACE(testing::Message() << "key " << holds[a.hold].scancode << " at frame " << holds[a.hold].from
                                    << " moved by " << by);
    EXPECT_EQ(Replay(a.level, ShiftHold(holds, a.hold, by)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, RecordedGyroAction, testing::ValuesIn(Actions()),
                         [](const testing::TestParamInfo<Action>& info) {
                           return std::string(info.param.level) + "Hold" + std::to_string(info.param.hold);
                         });

}  // namespace
}  // namespace Zarnith

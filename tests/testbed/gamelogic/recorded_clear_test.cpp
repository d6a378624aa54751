// Each vision played by the program from the game's first screen to its exit with the key
// sequence kept in recordings/vision<N>.keys. The save the program starts from has the visions
// before it cleared, so the hub enters it as the first open vision not yet cleared; the clear is
// what the program saves. A change to a vision that the recorded player can no longer clear
// fails here. Vision 1, which needs no save to start from, is played with its recording by
// PlatformerProgram.ClearedVisionIsSavedAndOpensTheNext, whose clear opens the next vision.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/key_recording.h"
#include "tests/testbed/gamelogic/platformer_play.h"
#include "tests/testbed/gamelogic/save_engine.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

// The save of the working folder, through the engine's save game as the program keeps it.
class Profile {
 public:
  bool Write(int32_t levels_cleared) {
    save_.sd->Reset();
    save_.sd->GetDict().SetVariable("levels_cleared", levels_cleared);
    return save_.engine->SaveGame();
  }
  // -1 when there is no save to read.
  int32_t LevelsCleared() {
    return save_.engine->LoadGame() ? save_.sd->GetDict().GetVariableI("levels_cleared") : -1;
  }

 private:
  SaveEngine save_;
};

struct RecordedVision {
  int number;
  std::map<long, std::string> shots;  // frames from the one the vision opens in
};

void PrintTo(const RecordedVision& c, std::ostream* os) { *os << "vision " << c.number; }

class RecordedClear : public testing::TestWithParam<RecordedVision> {};

TEST_P(RecordedClear, ThePlayerOfTheRecordingReachesTheExitAndTheClearIsSaved) {
  const RecordedVision& c = GetParam();
  const std::string name = "vision" + std::to_string(c.number);
  std::string error;
  const std::vector<KeyHold> holds = VisionRecording(c.number, error);
  ASSERT_TRUE(error.empty()) << error;
  ScratchDir scratch;
  Profile profile;
  ASSERT_TRUE(profile.Write(c.number - 1));

  // After the recording, keys that end the program either way: on the hub after a clear
  // (Escape to the title, down to its second choice, Return quits), and in the vision when the
  // recorded player did not get through (Escape pauses, down and Return leave to the hub,
  // Escape twice more through the title).
  const long end = kVisionOpens + LastHeldFrame(holds);
  Keys keys = Keys::IntoVision();
  keys.Add(ShimPresses(holds, kVisionOpens))
      .Press(kEscape, end + 260)
      .Press(kDown, end + 320)
      .Press(kReturn, end + 380)
      .Press(kEscape, end + 500)
      .Press(kEscape, end + 620);
  std::map<long, std::string> shots;
  for (const auto& [frame, shot] : c.shots) shots[kVisionOpens + frame] = shot;
  const Outcome out = Play(keys, shots);

  EXPECT_EQ(out.exit_code, 0) << out.errors;
  const std::string vision = "data/levels/" + name + ".lev";
  EXPECT_EQ(out.levels, Then(WayInto(vision), {kFlow, kHub, kFlow, kTitle, kFlow}));
  for (size_t i = 0; i < out.levels.size(); ++i) {
    if (out.levels[i] == vision) {
      EXPECT_EQ(out.frames[i], kVisionOpens) << "the way in took other frames than the recording counts from";
    }
  }
  EXPECT_EQ(profile.LevelsCleared(), c.number) << "the recorded player did not clear " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Visions, RecordedClear,
    testing::Values(RecordedVision{2,
                                   {{110, "vision2_spike_ball_hint"},
                                    {240, "vision2_ferry_waiting"},
                                    {280, "vision2_ferry_cue"},
                                    {420, "vision2_ferry_crossing"},
                                    {700, "vision2_ferry_far_cue"},
                                    {1610, "vision2_spike_ball_flyer_up"},
                                    {2470, "vision2_cleared"}}},
                    RecordedVision{3,
                                   {{690, "vision3_step_platforms_meet"},
                                    {1190, "vision3_spike_ball_flyer_away"},
                                    {1460, "vision3_ferry"},
                                    {2520, "vision3_spike_ball_on_the_hill"},
                                    {3960, "vision3_cleared"}}}),
    [](const testing::TestParamInfo<RecordedVision>& info) { return "Vision" + std::to_string(info.param.number); });

}  // namespace
}  // namespace Zarnith

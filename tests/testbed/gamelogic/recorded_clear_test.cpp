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

#include "tests/support/frame_file.h"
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

struct Box {
  int x0, y0, x1, y1;
};

// A pit in a kept frame, and ground of the level beside it.
struct PitInView {
  std::string shot;
  Box pit, ground;
};

struct RecordedVision {
  int number;
  std::map<long, std::string> shots;  // frames from the one the vision opens in
  std::vector<PitInView> pits;        // each reads as a drop into the dark, not as ground
};

// The mean of the box's pixels over the three channels, 0 to 255; -1 when the frame cannot be
// read.
double MeanBrightness(const std::string& shot, const Box& b) {
  SDL_Surface* image = LoadFrame((kBuild / "artifacts" / (shot + ".png")).string());
  if (!image) return -1;
  double sum = 0;
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++n) {
      const uint32_t px = FramePixel(image, x, y);
      sum += ((px & 0xFF) + (px >> 8 & 0xFF) + (px >> 16 & 0xFF)) / 3.0;
    }
  SDL_FreeSurface(image);
  return n ? sum / n : -1;
}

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
  // A pit's wall darkens from its rim down: at most a third as bright as the ground beside it.
  for (const PitInView& p : c.pits) {
    const double pit = MeanBrightness(p.shot, p.pit), ground = MeanBrightness(p.shot, p.ground);
    ASSERT_GE(pit, 0) << p.shot;
    EXPECT_LT(pit, ground / 3) << "the pit in " << p.shot << " reads as ground";
  }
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
                                    {1700, "vision2_star_over_the_lift"},
                                    {2300, "vision2_upper_walker_penned"},
                                    {2420, "vision2_switch_thrown"},
                                    {2810, "vision2_cleared"}},
                                   {}},
                    RecordedVision{3,
                                   {{250, "vision3_first_pit"},
                                    {690, "vision3_step_platforms_meet"},
                                    {826, "vision3_step_platform_at_the_ground"},
                                    {1140, "vision3_first_walker_penned"},
                                    {1575, "vision3_spike_ball_flyer_away"},
                                    {1835, "vision3_ferry"},
                                    {2520, "vision3_spike_ball_on_the_hill"},
                                    {2700, "vision3_star_over_the_lift"},
                                    {3620, "vision3_switch_behind_the_wall"},
                                    {3640, "vision3_switch_thrown"},
                                    {3935, "vision3_cleared"}},
                                   {{"vision3_first_pit", {560, 350, 780, 450}, {0, 340, 500, 450}},
                                    {"vision3_ferry", {240, 345, 660, 450}, {0, 340, 180, 450}}}}),
    [](const testing::TestParamInfo<RecordedVision>& info) { return "Vision" + std::to_string(info.param.number); });

}  // namespace
}  // namespace Zarnith

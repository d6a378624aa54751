#pragma once
// The platformer as a player meets it: the real program, started on the build tree's data from
// its first screen, with keys held at fixed frames by the frame shim, whose clock makes exactly
// one step per frame so the same keys always play the same game. The shim records every level
// file the program opens; frames taken on the way are kept in the build tree for a person to
// look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/key_recording.h"
#include "tests/support/shim_program.h"

namespace Zarnith {

inline const std::filesystem::path kBuild = ZN_TEST_BINARY_DIR;

// SDL scancodes.
constexpr int kReturn = 40, kEscape = 41, kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kZ = 29, kP = 19, kG = 10;

// Frames of the way in: the platformer key on the hex screen, then Return on the title and on
// the hub; the chosen vision opens at frame 217, the frame its recording counts from.
constexpr long kVision = 218, kVisionOpens = kVision - 1;

struct Keys {
  std::string presses;
  Keys& Hold(int key, long from, long to) {
    presses += (presses.empty() ? "" : ",") + std::to_string(key) + "@" + std::to_string(from) + "-" +
            std::to_string(to);
    return *this;
  }
  Keys& Press(int key, long at) { return Hold(key, at, at + 5); }
  // More entries in the shim's form.
  Keys& Add(const std::string& more) {
    presses += (presses.empty() || more.empty() ? "" : ",") + more;
    return *this;
  }
  // Program start, the platformer key, start on the title, enter the chosen vision in the hub.
  static Keys IntoVision() { return Keys().Press(kP, 30).Press(kReturn, 100).Press(kReturn, 200); }
};

// The key sequence recorded for vision `number` (recordings/vision<N>.keys); empty, with
// `error` saying why, when it cannot be read.
inline std::vector<KeyHold> VisionRecording(int number, std::string& error) {
  return ReadKeyRecording(std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gamelogic/recordings/vision" +
                              std::to_string(number) + ".keys",
                          error);
}

struct Outcome {
  int exit_code = -1;
  std::string errors;
  std::vector<std::string> levels;  // the level files opened, in order
  std::vector<long> frames;         // the frame each was opened in
};

// Runs the program in the working directory (where it keeps "profile.dat") and saves the
// listed frames as artifacts/<name>.png. Each case plays in a folder of its own, so one
// case's save never reaches another.
inline Outcome Play(const Keys& keys, const std::map<long, std::string>& shots, const std::string& args = "") {
  ShimOptions options;
  options.program = (kBuild / "zarnith").string();
  options.shim = ZN_FRAME_SHIM;
  options.args = args;
  options.presses = keys.presses;
  for (const auto& [frame, name] : shots) options.shot_frames.push_back(frame);
  const ShimOutcome run = RunUnderShim(options);
  for (const auto& [frame, name] : shots) EXPECT_TRUE(KeepFrame(frame, name)) << name;
  Outcome out{run.exit_code, run.errors, LevelPaths(run), {}};
  for (const auto& level : run.levels) out.frames.push_back(level.first);
  return out;
}

inline const std::string kHex = "data/levels/hex/main.lev", kFlow = "data/levels/platformer/flow.lev",
                         kTitle = "data/levels/title.lev", kHub = "data/levels/hub.lev",
                         kHud = "data/levels/vision1.hud.lev", kGameOver = "data/levels/gameover.lev";

// The way in, through the flow level before each screen, up to the chosen vision and its HUD.
inline std::vector<std::string> WayInto(const std::string& vision) {
  return {kHex, kFlow, kTitle, kFlow, kHub, kFlow, vision, kHud};
}

inline std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace Zarnith

#pragma once
// The built program run headless under the frame shim of the hex tests
// (tests/objects/hex/shim/frame_shim.cpp): keys held by frame, frames saved, every level file
// it opens traced, and with the shim's clock exactly one step of 1/60 s per frame, so that the
// same keys always play the same game. It runs in the current folder (a scratch folder of the
// case), beside links to the build tree's data.
#include <string>
#include <utility>
#include <vector>

namespace Zarnith {

struct ShimOptions {
  std::string program;            // the built program
  std::string shim;               // the frame shim library
  std::string args;               // after "-windowed -realfs"
  std::string presses;            // ZN_SHIM_PRESS
  std::vector<long> shot_frames;  // saved as frame<N>.png in the current folder
  int timeout = 600;              // seconds before the program is stopped
};

struct ShimOutcome {
  int exit_code = -1;  // -1 when the program did not end by itself
  std::string errors;  // its standard error
  std::vector<std::pair<long, std::string>> levels;  // the frame and path of each level file opened
};

ShimOutcome RunUnderShim(const ShimOptions& options);

// The paths of the level files opened, in order.
std::vector<std::string> LevelPaths(const ShimOutcome& outcome);

// Copies the current folder's frame<N>.png to <build tree>/artifacts/<name>.png, where a person
// can look at it; false when the frame was not saved.
bool KeepFrame(long frame, const std::string& name);

}  // namespace Zarnith

#pragma once
// Key sequences recorded for the end-to-end runs, kept as text files beside the tests. One held
// key a line:
//   # what the sequence plays
//   right   20  262   walk to the ferry and onto it
// the key's name, the first frame it is down and the first frame it is up again (frames count
// from the one the recording starts in); anything after the three is a note for the reader.
// Names: left, right, up, down, z, x, return, escape.
#include <string>
#include <vector>

namespace Zarnith {

struct KeyHold {
  int scancode = 0;  // SDL scancode
  long from = 0;
  long to = 0;  // not included
};

// The holds of the file in their order; empty, with `error` naming the file and line, when the
// file cannot be read or a line is not a hold.
std::vector<KeyHold> ReadKeyRecording(const std::string& path, std::string& error);

// The frame shim's ZN_SHIM_PRESS entries for the holds, each moved by `offset` frames.
std::string ShimPresses(const std::vector<KeyHold>& holds, long offset);

// The holds with the one at `index` pressed and released `by` frames later (earlier when
// negative, never before frame 0): one timed action moved, for sweeping a recording's windows.
std::vector<KeyHold> ShiftHold(std::vector<KeyHold> holds, size_t index, long by);

// The last frame at which a key of the holds is down, or -1.
long LastHeldFrame(const std::vector<KeyHold>& holds);

}  // namespace Zarnith

/*
 * Turns a text recording of held keys into a list of frame ranges, which can be shifted, measured
 * and written out as the press list of the frame shim. Reading is strict: the first bad line ends
 * it with an error and no holds. Ranges run from the first frame down up to, but not including,
 * the first frame up.
 */
#include "tests/support/key_recording.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace Zarnith {

namespace {

const std::map<std::string, int>& KeyNames() {
  static const std::map<std::string, int> names = {{"left", 80},  {"right", 79},  {"up", 82},     {"down", 81},
                                                   {"z", 29},     {"x", 27},      {"return", 40}, {"escape", 41}};
  return names;
}

// A whole field as a frame number: digits only, and not so many that they stop being one.
bool ParseFrame(const std::string& field, long& out) {
  // Nine digits at most fit a 32-bit long, so strtol cannot overflow. A sign is refused too, so
  // frames are never negative.
  if (field.empty() || field.size() > 9 || field.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::strtol(field.c_str(), nullptr, 10);
  return true;
}

}  // namespace

// On success `error` is left as it was, so an empty result is the sign of failure.
std::vector<KeyHold> ReadKeyRecording(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return {};
  }
  std::vector<KeyHold> holds;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream fields(line);
    std::string name, from, to;
    // Blank lines and notes are skipped after being counted, so the number in an error matches the
    // file.
    if (!(fields >> name) || name[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    auto key = KeyNames().find(name);
    if (key == KeyNames().end()) {
      error = where + "'" + name + "' is no key of a recording";
      return {};
    }
    KeyHold hold;
    hold.scancode = key->second;
    if (!(fields >> from >> to) || !ParseFrame(from, hold.from) || !ParseFrame(to, hold.to)) {
      error = where + "a key is followed by the frame it goes down and the frame it comes up";
      return {};
    }
    // Equal frames are refused as well, since such a key would be down for no frame.
    if (hold.to <= hold.from) {
      error = where + "the key comes up at frame " + to + ", not after it went down at " + from;
      return {};
    }
    holds.push_back(hold);
  }
  if (holds.empty()) error = path + ": holds no key";
  return holds;
}

// A hold of key 79 from 20 to 262 with offset 100 becomes "79@120-362".
std::string ShimPresses(const std::vector<KeyHold>& holds, long offset) {
  std::string out;
  for (const KeyHold& h : holds)
    out += (out.empty() ? "" : ",") + std::to_string(h.scancode) + "@" + std::to_string(h.from + offset) + "-" +
           std::to_string(h.to + offset);
  return out;
}

std::vector<KeyHold> ShiftHold(std::vector<KeyHold> holds, size_t index, long by) {
  // Throws std::out_of_range when the index is past the end.
  KeyHold& h = holds.at(index);
  by = std::max(by, -h.from);
  // The limited shift moves both ends, so the length is kept: 20 to 262 moved by -50 becomes 0 to
  // 242.
  h.from += by;
  h.to += by;
  return holds;
}

long LastHeldFrame(const std::vector<KeyHold>& holds) {
  long last = -1;
  for (const KeyHold& h : holds) last = std::max(last, h.to - 1);
  return last;
}

}  // namespace Zarnith

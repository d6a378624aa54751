/*
 * Checks how a text recording of key holds is read, shifted and turned into the press string of
 * the frame shim. Read writes the text to rec.keys in the current folder and parses it back, so
 * each test keeps a CaseDirectory alive around its calls. A bad line gives an empty list and a
 * message in the error argument.
 */
#include "tests/support/key_recording.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/case_dir.h"

namespace Zarnith {
namespace {

std::vector<KeyHold> Read(const std::string& text, std::string& error) {
  // The temporary stream closes at the end of this statement, so the text is written before the
  // reader opens the file.
  std::ofstream("rec.keys") << text;
  return ReadKeyRecording("rec.keys", error);
}

TEST(KeyRecording, HoldsInTheirOrderWithNotesAndCommentsLeftOut) {
  CaseDirectory dir;
  std::string error;
  const std::vector<KeyHold> holds =
      Read("# a run\n\nright   20  262   walk on\n  z 236 246\nescape 300 301\n", error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(holds.size(), 3u);
  EXPECT_EQ(ShimPresses(holds, 100), "79@120-362,29@336-346,41@400-401");
  // The up frame is not held: escape comes up at 301, so 300 is the last.
  EXPECT_EQ(LastHeldFrame(holds), 300);
  // One action moved, press and release together; none is moved before the first frame.
  EXPECT_EQ(ShimPresses(ShiftHold(holds, 1, 6), 0), "79@20-262,29@242-252,41@300-301");
  // The shift stops at frame 0, so only 20 of the 30 frames come off and the length of 242 stays.
  EXPECT_EQ(ShimPresses(ShiftHold(holds, 0, -30), 0), "79@0-242,29@236-246,41@300-301");
}

TEST(KeyRecording, ALineThatIsNoHoldIsNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"right 1 2\nspace 3 4\n", "rec.keys:2: 'space' is no key of a recording"},
      {"right 1\n", "rec.keys:1: a key is followed by the frame it goes down and the frame it comes up"},
      {"right one 2\n", "rec.keys:1: a key is followed by the frame it goes down and the frame it comes up"},
      {"right -5 2\n", "rec.keys:1: a key is followed by the frame it goes down and the frame it comes up"},
      {"right 1 99999999999999999999\n", "rec.keys:1: a key is followed by the frame it goes down and the frame it comes up"},
      {"right 1.5 2\n", "rec.keys:1: a key is followed by the frame it goes down and the frame it comes up"},
      {"right 5 5\n", "rec.keys:1: the key comes up at frame 5, not after it went down at 5"},
      {"# nothing\n", "rec.keys: holds no key"},
  };
  CaseDirectory dir;
  // One bad line empties the whole result, even when a good line came before it, as in the first
  // case.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Read(c.text, error).empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  EXPECT_TRUE(ReadKeyRecording("missing.keys", error).empty());
  EXPECT_EQ(error, "missing.keys: cannot be read");
}

}  // namespace
}  // namespace Zarnith

// What the engine prints of names and messages from level files and scripts: one line each,
// nothing a terminal acts on, never a long one.
#include "engine/core/message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zarnith {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

struct PrintableCase {
  const char* name;
  std::string text;
  // A limit on the bytes taken from text, not on the length of the result: ten line ends cut at 3
  // show six characters before the marker.
  size_t most;
  std::string shown;
};

// Two bytes longer than the limit in Cut and exactly as long as the one in NotCutWhenItFits.
const std::string kLong(52, 'n');

// Bytes that are not valid UTF-8 are escaped one by one, while valid characters pass unchanged. In
// CutBeforeACharacterItGoesThrough the limit of 4 falls inside a character occupying bytes 2 to 4,
// so the cut moves back to byte 2. Some literals are split because a hex escape would otherwise
// swallow the digit after it, and the one holding a NUL gives its length because it would end
// there.
const PrintableCase kPrintable[] = {
    {"PlainText", "door 12: stuck", 100, "door 12: stuck"},
    {"LineEnds", "a\nLUARUN: forged\r\n", 100, "a\\nLUARUN: forged\\r\\n"},
    {"TerminalControls", "\x1b[2J\a\b\v\f\t.", 100, "\\x1b[2J\\x07\\x08\\x0b\\x0c\\t."},
    {"NulKeepsWhatFollows", std::string("a\0b", 3), 100, "a\\x00b"},
    {"Delete", "\x7f", 100, "\\x7f"},
    {"Utf8Kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", 100, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"},
    {"C1ControlEncoded", "\xc2\x9b" "2J", 100, "\\xc2\\x9b2J"},
    {"C1ControlRaw", "\x9b" "2J", 100, "\\x9b2J"},
    {"Overlong", "\xc0\xaf\xe0\x80\xaf", 100, "\\xc0\\xaf\\xe0\\x80\\xaf"},
    {"Surrogate", "\xed\xa0\x80", 100, "\\xed\\xa0\\x80"},
    {"PastTheLastCharacter", "\xf4\x90\x80\x80", 100, "\\xf4\\x90\\x80\\x80"},
    {"SequenceCutShortAtTheEnd", "ab\xe2\x82", 100, "ab\\xe2\\x82"},
    {"Cut", kLong, 50, std::string(50, 'n') + "...[cut at byte 50]"},
    {"NotCutWhenItFits", kLong, 52, kLong},
    {"CutBeforeACharacterItGoesThrough", "ab\xe2\x82\xac" + kLong, 4, "ab...[cut at byte 2]"},
    {"CutCountsWhatIsShownOfTheText", std::string(10, '\n'), 3, "\\n\\n\\n...[cut at byte 3]"},
};

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, EscapesAndCuts) {
  const PrintableCase& c = GetParam();
  const std::string shown = Printable(c.text, c.most);
  EXPECT_EQ(shown, c.shown);
  // Shown again, it stays as it is: a line made of shown parts may be shown once more.
  if (c.text.size() <= c.most) {
    // The limit is the shown length because escaping lengthens text: one delete byte becomes four
    // characters. Backslashes must pass unescaped, or a second pass would double them.
    EXPECT_EQ(Printable(shown, shown.size()), shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Message, PrintableTest, ::testing::ValuesIn(kPrintable),
                         [](const auto& info) { return std::string(info.param.name); });

class Collect final : public IMessageRoute {
 public:
  // Copies exactly size bytes, so the test can read the line after the call has ended.
  void Take(const char* line, size_t size) noexcept override { lines.emplace_back(line, size); }
  std::vector<std::string> lines;
};

// One call is one line, whatever its values hold; routed, the line goes as it was said.
TEST(EngineMessage, OneCallIsOneLine) {
  // The line end inside the value imitates a second message of the engine.
  const std::string forged = "x\nLUARUN: object \"hud_link\" in a.lev, update: forged";
  CaptureStderr();
  EngineMessage("Failed to get named object %s\n", forged.c_str());
  // A format without a line end gets one added on stderr.
  EngineMessage("no end of line %d", 7);
  EXPECT_EQ(GetCapturedStderr(),
            "Failed to get named object x\\nLUARUN: object \"hud_link\" in a.lev, update: forged\n"
            "no end of line 7\n");
  Collect route;
  {
    // The route holds only while scope lives. A routed line keeps its inner line end unescaped and
    // loses the final one, so whoever prints it later must escape it.
    MessageRouteScope scope(&route);
    EngineMessage("Failed to get named object %s\n", forged.c_str());
  }
  EXPECT_EQ(route.lines, std::vector<std::string>{"Failed to get named object " + forged});
}

TEST(EngineMessage, LongLineIsCut) {
  const std::string name(50 * kLineShown, 'n');
  CaptureStderr();
  EngineMessage("Path mover: another object already has the name %s\n", name.c_str());
  const std::string told = GetCapturedStderr();
  const std::string head = "Path mover: another object already has the name ";
  // The limit covers the whole line, not each value: the fixed words use up part of it and the
  // name gets what remains before the marker.
  EXPECT_EQ(told, head + std::string(kLineShown - head.size(), 'n') + "...[cut at byte " +
                      std::to_string(kLineShown) + "]\n");
}

}  // namespace
}  // namespace Zarnith

/*
 * Calls the shell's start-up decisions directly: reading options, choosing a window or full
 * screen, and splitting a level list. Each test walks a table of inputs and expected results. The
 * option tests hand the same words first to System::ParseArgs and then to ReadShellOptions, while
 * the display test puts FakeModes in place of a real display.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "testbed/Zarnith/shell.h"

namespace Zarnith {
namespace {

// Puts a program name in front, as in argv, so the table rows list options alone. The by-value
// parameter leaves the row itself unchanged.
std::vector<std::string> Words(std::vector<std::string> options) {
  options.insert(options.begin(), "zarnith");
  return options;
}

// An option left out is accepted, but one given without a value is refused. A full pair sets
// "sized"; a width alone with -windowed does not.
TEST(ShellOptions, SizesMustBePositiveWholeNumbers) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    bool windowed, sized;
    int width, height;
    const char* error;  // start of the refusal
  };
  const Case cases[] = {
      {{}, true, false, false, 0, 0, ""},
      {{"-windowed"}, true, true, false, 0, 0, ""},
      {{"-width", "1280", "-height", "720"}, true, false, true, 1280, 720, ""},
      {{"-windowed", "-width", "1280"}, true, true, false, 1280, 0, ""},
      {{"-width", "0", "-height", "720"}, false, false, false, 0, 0, "Invalid -width '0'"},
      {{"-width", "640", "-height", "12x"}, false, false, false, 0, 0, "Invalid -height '12x'"},
      {{"-width", "640", "-height"}, false, false, false, 0, 0, "Invalid -height ''"},
      // A negative number reads as an option of its own; the refusal still names it.
      {{"-width", "-5", "-height", "9"}, false, false, false, 0, 0, "Invalid -width '-5'"},
      {{"-height", "9", "-width"}, false, false, false, 0, 0, "Invalid -width ''"},
      {{"-width", "99999999999", "-height", "9"}, false, false, false, 0, 0,
       "Invalid -width '99999999999'"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // Repeated for each row, so that no row is judged on the words of the one before.
    System::ParseArgs(Words(c.args));
    ShellOptions o;
    std::string error;
    ASSERT_EQ(ReadShellOptions(o, Words(c.args), error), c.ok) << error;
    if (!c.ok) {
      // A starts-with test: searching backwards from position 0 can match only there, and anything
      // else gives npos.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      continue;
    }
    EXPECT_EQ(o.windowed, c.windowed);
    EXPECT_EQ(o.sized, c.sized);
    // Sizes count only as a pair, so the 1280 in the row with a width alone is not compared.
    if (c.sized) {
      EXPECT_EQ(o.width, c.width);
      EXPECT_EQ(o.height, c.height);
    }
  }
}

// The limits are those of int32_t: -2147483648 and 2147483647 pass, 2147483648 is refused. One
// option can take several assignments, and the refusal names the one that failed, as "x=1.5" after
// "a=1".
TEST(ShellOptions, VariablesMustAssignWholeNumbersThatFit) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when accepted
  };
  const Case cases[] = {
      {{"-lvar", "a=5", "b=-2147483648", "-gvar", "c=2147483647"}, ""},
      {{"-lvar", "no_assignment"}, "Invalid -lvar 'no_assignment': NAME=INTEGER"},
      {{"-gvar", "n_lives"}, "Invalid -gvar 'n_lives'"},
      {{"-gvar", "=5"}, "Invalid -gvar '=5'"},
      {{"-lvar", "=5"}, "Invalid -lvar '=5'"},
      {{"-gvar", "="}, "Invalid -gvar '='"},
      {{"-lvar", "x=abc"}, "Invalid -lvar 'x=abc': NAME=INTEGER"},
      {{"-lvar", "a=1", "x=1.5"}, "Invalid -lvar 'x=1.5'"},
      {{"-lvar", "x="}, "Invalid -lvar 'x='"},
      {{"-lvar", "x= 5"}, "Invalid -lvar 'x= 5'"},
      {{"-gvar", "y=2147483648"}, "Invalid -gvar 'y=2147483648'"},
      {{"-gvar", "y=-99999999999"}, "Invalid -gvar 'y=-99999999999'"},
      {{"-gvar", "y=0x10"}, "Invalid -gvar 'y=0x10'"},
  };
  for (const Case& c : cases) {
    // In a refused row the last word is the faulty one.
    SCOPED_TRACE(c.args.back());
    System::ParseArgs(Words(c.args));
    ShellOptions o;
    std::string error;
    // An empty expected error doubles as the sign that the row must be accepted.
    EXPECT_EQ(ReadShellOptions(o, Words(c.args), error), *c.error == '\0');
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  std::string name;
  int32_t value = 0;
  EXPECT_EQ(ParseVarAssignment("lives=-3", name, value), VarAssignment::kOk);
  EXPECT_EQ(name, "lives");
  EXPECT_EQ(value, -3);
}

// Answers from a fixed list of modes, as a display would.
class FakeModes : public DisplayModeQuery {
 public:
  bool Desktop(SDL_DisplayMode& out) override {
    out = Mode(1920, 1080, 60);
    return true;
  }
  bool Closest(const SDL_DisplayMode& wanted, SDL_DisplayMode& out) override {
    // Recorded before the size check, so a request that finds no mode is counted too.
    asked.push_back({wanted.w, wanted.h});
    if (wanted.w < 640 || wanted.h < 480) return false;
    // 1200x700 becomes 1280x720. The 75 hz, against 60 for the desktop, shows in the log which of
    // the two modes was chosen.
    out = Mode(wanted.w <= 1280 ? 1280 : 1920, wanted.h <= 720 ? 720 : 1080, 75);
    return true;
  }
  static SDL_DisplayMode Mode(int w, int h, int hz) {
    SDL_DisplayMode m{};
    m.w = w;
    m.h = h;
    m.refresh_rate = hz;
    return m;
  }
  std::vector<std::pair<int, int>> asked;
};

TEST(DisplayChoice, Table) {
  struct Case {
    const char* name;
    // Filled by position as windowed, sized, width, height; reordering the fields of ShellOptions
    // would shift every row.
    ShellOptions options;
    bool fullscreen;
    int width, height;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"fullscreen at the desktop", {false, false, 0, 0}, true, 1920, 1080,
       {"Display mode: 1920x1080px @ 60hz"}},
      {"plain window", {true, false, 0, 0}, false, 800, 450, {}},
      {"window with one size only", {true, false, 1024, 0}, false, 800, 450, {}},
      {"sized window", {true, true, 1024, 600}, false, 1024, 600, {}},
      {"fullscreen closest mode", {false, true, 1200, 700}, true, 1280, 720,
       {"Display mode: 1280x720px @ 75hz"}},
      {"fullscreen, nothing fits", {false, true, 1, 1}, true, 1920, 1080,
       {"No suitable display mode found! Using desktop display mode.",
        "Display mode: 1920x1080px @ 60hz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so "asked" starts empty and its size counts this case's requests
    // alone.
    FakeModes modes;
    DisplayChoice d = ChooseDisplay(c.options, modes);
    EXPECT_EQ(d.fullscreen, c.fullscreen);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.log, c.log);
    if (d.fullscreen) {
      EXPECT_EQ(d.mode.w, c.width);
      EXPECT_EQ(d.mode.h, c.height);
    }
    // Only a sized full screen asks for a mode.
    EXPECT_EQ(modes.asked.size(), c.fullscreen && c.options.sized ? 1u : 0u);
  }
}

// Entries are split at ';' and empty ones dropped; with none left, the default level stands in.
// '|' parts path from name, and a leading '&' is stripped and puts the path into "keep".
// "a.lev||x" still gives the name "x", but a third part or a missing path is refused.
TEST(LevelList, Table) {
  struct Case {
    const char* next;
    bool ok;
    std::vector<std::string> entries;  // "path|name"
    std::set<std::string> keep;
    // The refused entry alone, not the whole list: "a.lev;|" gives "|".
    const char* bad;
  };
  const Case cases[] = {
      {"", true, {"data/levels/hex/main.lev|"}, {}, ""},
      {";;", true, {"data/levels/hex/main.lev|"}, {}, ""},
      {"a.lev;;b.lev", true, {"a.lev|", "b.lev|"}, {}, ""},
      {"a.lev|hud;b.lev|main;", true, {"a.lev|hud", "b.lev|main"}, {}, ""},
      {"&a.lev|main;b.lev", true, {"a.lev|main", "b.lev|"}, {"a.lev"}, ""},
      {"a.lev||x", true, {"a.lev|x"}, {}, ""},
      {"a.lev|x|y", false, {}, {}, "a.lev|x|y"},
      {"a.lev;|", false, {}, {}, "|"},
      {"a.lev;||", false, {}, {}, "||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    std::vector<LevelInfo> infos;
    std::set<std::string> keep;
    std::string bad;
    // A wrong result ends the whole test here, as the checks below rely on it.
    ASSERT_EQ(ParseLevelList(c.next, infos, keep, bad), c.ok);
    if (!c.ok) {
      EXPECT_EQ(bad, c.bad);
      continue;
    }
    std::vector<std::string> entries;
    for (const LevelInfo& i : infos) {
      entries.push_back(i.path + "|" + i.name);
      EXPECT_FALSE(i.primary);
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(keep, c.keep);
  }
}

}  // namespace
}  // namespace Zarnith

/*
 * Plans command scripts for small hex puzzles and replays them through play_commands, so the
 * player judges the planner by units locked, rows cleared and words spelled. The player itself is
 * checked first, against hand-written scripts whose outcomes can be traced on paper. The remaining
 * tests cover how puzzle fields are normalised, how a puzzle is read from JSON, and how
 * plan_level_source writes scripts back into a level document.
 */
#include "tools/hexplan/planner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each unit lists its member cells and then its pivot, which both bars have on their second cell.
const Unit kDot{{{0, 0}}, {0, 0}};
const Unit kBar3{{{0, 0}, {1, 0}, {2, 0}}, {1, 0}};
const Unit kHook{{{0, 0}, {1, 0}, {0, 1}}, {0, 0}};
const Unit kBar4{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1, 0}};

// Start positions and power words keep the HexPuzzle defaults; a test that needs others sets them
// on the result.
HexPuzzle Puzzle(int w, int h, std::vector<Cell> data, std::vector<Unit> units) {
  HexPuzzle p;
  p.w = w;
  p.h = h;
  p.data = std::move(data);
  p.units = std::move(units);
  return p;
}

// Rows h-1 and h-2 filled but for the listed gaps.
std::vector<Cell> FloorWithGaps(int w, int h, std::vector<Cell> gaps) {
  // Needs h of at least 2, or the upper row would get a negative y. A 6x8 board with the gap (0,
  // 7) yields 11 cells: all of row 6 and five of row 7.
  std::vector<Cell> out;
  for (int y = h - 2; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::find(gaps.begin(), gaps.end(), Cell{x, y}) == gaps.end()) out.push_back({x, y});
  return out;
}

TEST(HexPlay, FollowsTheGameRules) {
  // ClearsRow, traced: the dot enters at (1, 0), "l" takes it to (1, 1) and "a" locks it,
  // completing the row. The next dot repeats this with "ll". Two locks at 1 point each and 100 for
  // the row make 102, and the fifth command is left unused.
  struct Case {
    const char* name;
    HexPuzzle puzzle;
    std::string script;
    // The command that locks a unit counts as used; those after the halt do not.
    int locked, rows, score, used;
    // True once no unit is left or the next one cannot enter, false when the script runs out with
    // a unit still in play.
    bool halted;
  } cases[] = {
      // The dot goes (2, 0), (1, 1), (2, 2), (1, 3), and the fourth command locks it.
      {"LockAtFloor", Puzzle(5, 4, {}, {kDot}), "alal", 1, 0, 1, 4, true},
      {"ScriptEndsFirst", Puzzle(5, 4, {}, {kDot, kDot}), "ala", 0, 0, 0, 3, false},
      {"RestIgnoredAfterHalt", Puzzle(5, 4, {}, {kDot}), "alalalal", 1, 0, 1, 4, true},
      // Unknown and upper-case bytes move west: the dot reaches column 0 and locks there.
      {"UnknownMovesWest", Puzzle(5, 4, {}, {kDot}), "A6\x80Z", 1, 0, 1, 3, true},
      {"NoUnits", Puzzle(5, 4, {}, {}), "alal", 0, 0, 0, 0, true},
      {"SpawnBlocked", Puzzle(5, 4, {{2, 0}}, {kDot}), "a", 0, 0, 0, 0, true},
      // The first dot fills the gap of the bottom row; the second enters the emptied board.
      {"ClearsRow", Puzzle(3, 2, {{0, 1}, {2, 1}}, {kDot, kDot}), "lalla", 2, 1, 102, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayResult r = play_commands(c.puzzle, c.script);
    EXPECT_EQ(r.units_locked, c.locked);
    EXPECT_EQ(r.rows_cleared, c.rows);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.commands_used, c.used);
    EXPECT_EQ(r.halted, c.halted);
  }
}

TEST(HexPlan, PlacesEveryUnitAndClearsRows) {
  struct Case {
    const char* name;
    HexPuzzle puzzle;
    // A lower bound, so that the planner may change its choices. Stacking drops 16 * 4 = 64 cells
    // on a board 8 wide, 8 rows at best, and asks for 6; Mixed drops 46 cells on a width of 10, 4
    // rows at best, and asks for 3.
    int min_rows;
  } cases[] = {
      {"FillsTheGap", Puzzle(6, 8, FloorWithGaps(6, 8, {{2, 7}, {3, 7}, {4, 7}}), {kBar3}), 1},
      {"TwoRowsAtOnce", Puzzle(6, 8, FloorWithGaps(6, 8, {{4, 6}, {4, 7}, {5, 6}}), {kHook}), 2},
      {"Stacking", Puzzle(8, 14, {}, std::vector<Unit>(16, kBar4)), 6},
      {"Mixed", Puzzle(10, 15, {}, {kBar3, kHook, kBar4, kDot, kHook, kBar3, kBar4, kHook, kDot,
                                    kBar3, kBar4, kHook, kBar3, kDot, kBar4, kHook}),
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = plan_commands(c.puzzle);
    const PlayResult r = play_commands(c.puzzle, script);
    EXPECT_EQ(r.units_locked, static_cast<int>(c.puzzle.units.size()));
    EXPECT_EQ(r.commands_used, static_cast<int>(script.size()));  // nothing wasted after a halt
    EXPECT_GE(r.rows_cleared, c.min_rows);
  }
}

TEST(HexPlan, SpellsPowerWordsWhereThereIsRoom) {
  HexPuzzle p = Puzzle(12, 20, {}, {kDot, kBar3, kHook});
  PlanOptions o;
  const std::string script = plan_commands(p, o);
  const PlayResult r = play_commands(p, script);
  EXPECT_EQ(r.units_locked, 3);
  EXPECT_GE(r.words, 3);

  // A limit of zero words must also keep the planner from spelling one by accident.
  o.words_per_unit = 0;
  EXPECT_EQ(play_commands(p, plan_commands(p, o)).words, 0);

  p.powerwords = {"ei"};  // east then south-west: a word that alone never reaches the floor
  // Planned with default options, since o still forbids words here.
  const PlayResult custom = play_commands(p, plan_commands(p));
  EXPECT_EQ(custom.units_locked, 3);
  EXPECT_GE(custom.words, 1);
}

TEST(HexPlan, UsesStartPositions) {
  HexPuzzle p = Puzzle(6, 8, FloorWithGaps(6, 8, {{0, 7}}), {kDot, kDot});
  // One entry per unit, in unit order.
  p.startpos = {{0, 5}, {5, 0}};
  const std::string script = plan_commands(p);
  const PlayResult r = play_commands(p, script);
  EXPECT_EQ(r.units_locked, 2);
  EXPECT_EQ(r.rows_cleared, 2);  // the full row above the gap goes with it

  p.startpos = {{0, 5}};  // wrong length: ignored, units enter centred
  EXPECT_EQ(normalised(p).startpos.size(), 0u);
  EXPECT_EQ(play_commands(p, plan_commands(p)).units_locked, 2);
}

TEST(HexPlan, Normalised) {
  // The width of 0 is raised to 1, which leaves (1, 0) outside the board along with (0, 5) and
  // (-1, 2); only (0, 0) survives.
  HexPuzzle p = Puzzle(0, 5, {{0, 0}, {1, 0}, {0, 5}, {-1, 2}}, {kDot});
  p = normalised(p);
  EXPECT_EQ(p.w, 1);
  EXPECT_EQ(p.h, 5);
  EXPECT_EQ(p.data, (std::vector<Cell>{{0, 0}}));
  EXPECT_EQ(normalised(Puzzle(20000, 500, {}, {})).h, 100);
}

TEST(HexPlan, ReadsGameObjectJson) {
  Json::Value doc;
  ASSERT_TRUE(Zarnith::JsonFromText(
      R"({"h": 9, "units": [{"members": [{"x": 0, "y": 0}], "pivot": {"x": 0, "y": 0}}],
          "commands": "ignored", "comment": "any other field is ignored"})",
      doc));
  HexPuzzle p;
  ASSERT_TRUE(Zarnith::deserializeJson(p, doc));
  // The JSON gives no width and no power words, so these are the defaults.
  EXPECT_EQ(p.w, 20);
  EXPECT_EQ(p.h, 9);
  EXPECT_EQ(p.units.size(), 1u);
  EXPECT_EQ(p.powerwords, (std::vector<std::string>{"wild", "bashkort", "mages", "present"}));

  // A field of the wrong type fails the read, unlike an unknown field, which is skipped.
  ASSERT_TRUE(Zarnith::JsonFromText(R"({"w": "wide"})", doc));
  EXPECT_FALSE(Zarnith::deserializeJson(p, doc));
}

// Only hex games (1201) of a level source get a script, each from its own fields.
TEST(HexPlan, PlansTheGamesOfALevelSource) {
  Json::Value src;
  ASSERT_TRUE(Zarnith::JsonFromText(R"({"layers": [
      {"objects": [{"id": 1200, "fields": {"w": 5}}, {"id": 700, "fields": {"script": ""}}]},
      {"objects": [{"id": 1201, "fields": {"w": 5, "h": 4, "units": [
                       {"members": [{"x": 0, "y": 0}], "pivot": {"x": 0, "y": 0}}]}},
                   {"id": 1201, "fields": {"w": 6, "h": 6, "units": []}}]}]})",
                                    src));
  std::vector<PlayResult> games;
  ASSERT_TRUE(plan_level_source(src, {}, games));
  // One result per hex game, in document order; the game without units counts too and gets an
  // empty script.
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].units_locked, 1);
  EXPECT_EQ(games[1].units_locked, 0);
  const Json::Value& planned = src["layers"][1]["objects"][0]["fields"]["commands"];
  EXPECT_EQ(planned.asString().size(), static_cast<size_t>(games[0].commands_used));
  EXPECT_EQ(src["layers"][1]["objects"][1]["fields"]["commands"], "");
  // Asked with isMember because [] on a mutable Json::Value would add the missing member as null.
  EXPECT_FALSE(src["layers"][0]["objects"][0]["fields"].isMember("commands"));

  // One unreadable game fails the whole call, even though the game before it is fine.
  src["layers"][1]["objects"][1]["fields"]["w"] = "wide";
  EXPECT_FALSE(plan_level_source(src, {}, games));
}

// A file that is not shaped like a level source is refused, not a crash of the tool.
TEST(HexPlan, RefusesWhatIsNoLevelSource) {
  // Each text breaks the shape one level deeper: the root, the layer list, a layer, the object
  // list, an object. JsonCpp raises an error when a member is looked up by name in a number or
  // string, so each level needs its type checked first.
  for (const char* text : {R"([1, 2])", R"({"layers": 3})", R"({"layers": [7]})",
                           R"({"layers": [{"objects": 5}]})", R"({"layers": [{"objects": ["x"]}]})"}) {
    SCOPED_TRACE(text);
    Json::Value src;
    ASSERT_TRUE(Zarnith::JsonFromText(text, src));
    std::vector<PlayResult> games;
    EXPECT_FALSE(plan_level_source(src, {}, games));
  }
}

}  // namespace

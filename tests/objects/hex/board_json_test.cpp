/*
 * Checks how PAR, Cell, Unit and STATE are written to JSON and read back, and which texts the
 * reader has to refuse. Expected values are JSON text put through Parse, so Json::Value trees are
 * compared and neither spacing nor member order matters. The written states come from init, a
 * spawn and real moves.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/records.h"
#include "objects/hex/board.h"

using Zarnith::deserializeJson;
using Zarnith::JsonFromText;
using Zarnith::serializeJson;

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value v;
  // EXPECT_ and not ASSERT_, which cannot be used in a function that returns a value. After a
  // failed parse the test goes on with whatever v holds.
  EXPECT_TRUE(JsonFromText(text, v)) << text;
  return v;
}

TEST(HexJson, Forms) {
  EXPECT_EQ(serializeJson(PAR{-3, 4}), Parse(R"({"x": -3, "y": 4})"));
  EXPECT_EQ(serializeJson(Cell{5, 0}), Parse(R"({"x": 5, "y": 0})"));
  EXPECT_EQ(serializeJson(Unit{{{0, 0}, {1, 0}}, {1, 2}}),
            Parse(R"({"members": [{"x": 0, "y": 0}, {"x": 1, "y": 0}], "pivot": {"x": 1, "y": 2}})"));

  STATE s;
  s.init(2, 3);
  // Rows come first: board[2][1] is the cell x 1, y 2. The dot spawns at (0, 0), and command 2
  // from an even row keeps the column, so it ends at (0, 1) while last_spawn stays behind.
  s.board[2][1] = 1;
  ASSERT_TRUE(s.spawn_unit({0, 0}, {{0, 0}}));
  s.do_move(2);
  EXPECT_EQ(serializeJson(s), Parse(R"({
      "board": [[0, 0], [0, 0], [0, 1]], "height": 3, "width": 2,
      "pivot": {"x": 0, "y": 1}, "unit": [{"x": 0, "y": 1}], "rotate": 0, "max_rotate": 1,
      "score": 0, "ls_old": 0, "was_spawn": true, "last_spawn": {"x": 0, "y": 0}})"));
}

TEST(HexJson, StateRoundTrip) {
  STATE s;
  s.init(5, 4);
  s.board[3][0] = 1;
  ASSERT_TRUE(s.spawn_unit({1, 0}, {{0, 0}, {1, 0}, {2, 0}}));
  // The step down gives the bar room to turn. About the pivot (2, 1) its ends go to (2, 0) and (3,
  // 2); from row 0 one end would land at y -1.
  s.do_move(2);
  s.do_move(4);
  s.score = 123;
  s.ls_old = 2;

  STATE back;
  ASSERT_TRUE(deserializeJson(back, serializeJson(s)));
  EXPECT_EQ(back.board, s.board);
  EXPECT_EQ(back.unit, s.unit);
  EXPECT_EQ(back.pivot, s.pivot);
  EXPECT_EQ(back.rotate, 1);
  EXPECT_EQ(back.max_rotate, 3);
  EXPECT_EQ(back.score, 123);
  EXPECT_EQ(back.ls_old, 2);
  EXPECT_TRUE(back.was_spawn);
  EXPECT_EQ(back.last_spawn, s.last_spawn);
  EXPECT_EQ(serializeJson(back), serializeJson(s));
}

// A state read from a level must describe a board that its own moves cannot index past.
TEST(HexJson, StateReadChecks) {
  // Sizes are passed apart from the board text so that they can disagree with it. `extra` takes
  // the place of the was_spawn member, to give it a wrong type or leave it out.
  const auto state = [](const std::string& board, int h, int w, const std::string& unit,
                        const std::string& extra = R"("was_spawn": true)") {
    return R"({"board": )" + board + R"(, "height": )" + std::to_string(h) + R"(, "width": )" +
           std::to_string(w) + R"(, "pivot": {"x": 1, "y": 0}, "unit": )" + unit +
           R"(, "rotate": 0, "max_rotate": 1, "score": 5, "ls_old": 0, )" + extra +
           R"(, "last_spawn": {"x": 1, "y": 0}})";
  };
  const std::string board = "[[0, 0, 0], [1, 0, 1]]";
  const std::string unit = R"([{"x": 1, "y": 0}])";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"Valid", state(board, 2, 3, unit), true},
      {"NoUnit", state(board, 2, 3, "[]"), true},
      {"EmptyBoard", state("[]", 0, 0, "[]"), true},
      {"TooFewRows", state(board, 3, 3, unit), false},
      {"TooManyRows", state(board, 1, 3, "[]"), false},
      {"ShortRow", state("[[0, 0, 0], [1, 0]]", 2, 3, unit), false},
      {"WideRows", state(board, 2, 2, "[]"), false},
      {"NegativeWidth", state("[]", 0, -1, "[]"), false},
      {"UnitRightOfBoard", state(board, 2, 3, R"([{"x": 3, "y": 0}])"), false},
      {"UnitBelowBoard", state(board, 2, 3, R"([{"x": 0, "y": 2}])"), false},
      {"UnitAboveBoard", state(board, 2, 3, R"([{"x": 0, "y": -1}])"), false},
      {"EntryNotNumber", state("[[0, 0, \"a\"], [1, 0, 1]]", 2, 3, unit), false},
      {"RowNotArray", state("[[0, 0, 0], 7]", 2, 3, unit), false},
      {"FlagNotBool", state(board, 2, 3, unit, R"("was_spawn": 1)"), false},
      {"MissingMember", state(board, 2, 3, unit, R"("unused": true)"), false},
      {"NotObject", "[1, 2]", false},
  };
  for (const auto& c : cases) {
    STATE s;
    EXPECT_EQ(deserializeJson(s, Parse(c.text)), c.ok) << c.name;
  }
}

TEST(HexJson, UnitReadFailures) {
  Unit u;
  // An empty member list is readable; it is spawning that turns such a unit down.
  EXPECT_TRUE(deserializeJson(u, Parse(R"({"members": [], "pivot": {"x": 0, "y": 0}})")));
  EXPECT_FALSE(deserializeJson(u, Parse(R"({"members": [{"x": 0}], "pivot": {"x": 0, "y": 0}})")));
  EXPECT_FALSE(deserializeJson(u, Parse(R"({"members": []})")));
  PAR p;
  EXPECT_FALSE(deserializeJson(p, Parse(R"({"x": 1.5, "y": 0})")));
}

}  // namespace

#include "objects/hex/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

void PrintTo(const PAR& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

using Cells = std::vector<PAR>;

Cells FilledCells(const STATE& s) {
  Cells out;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.board[y][x] != 0) out.push_back({x, y});
  std::sort(out.begin(), out.end());
  return out;
}

PAR Moved(PAR p, int dir, int n) {
  STATE::move_pnt(p, dir, n);
  return p;
}

// ---- Coordinates ----------------------------------------------------------------------------

struct MoveCase {
  PAR from;
  int dir, n;
  PAR to;
};

TEST(HexCoordinates, MovePoint) {
  const MoveCase cases[] = {
      {{3, 1}, 1, 1, {3, 2}},   // odd row: south-west keeps the column
      {{3, 2}, 1, 1, {2, 3}},   // even row: south-west steps left
      {{5, 2}, 1, 3, {3, 5}},   // the long step rounds the westward half up from an even row
      {{5, 1}, 1, 3, {4, 4}},   // ... and down from an odd row
      {{3, 1}, 2, 1, {4, 2}},
      {{3, 2}, 2, 1, {3, 3}},
      {{3, 1}, 4, 1, {4, 0}},
      {{3, 2}, 4, 1, {3, 1}},
      {{3, 1}, 5, 1, {3, 0}},
      {{3, 2}, 5, 1, {2, 1}},
      {{3, 2}, 0, 2, {1, 2}},
      {{3, 2}, 3, -2, {1, 2}},  // negative n goes the opposite way
      {{2, 3}, 1, -1, {3, 2}},
      {{0, -1}, 1, 1, {0, 0}},  // negative odd row
      {{3, 2}, 6, 1, {3, 2}},   // unknown directions do nothing
      {{3, 2}, -1, 1, {3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " dir " + std::to_string(c.dir) + " n " +
                 std::to_string(c.n));
    EXPECT_EQ(Moved(c.from, c.dir, c.n), c.to);
  }
}

TEST(HexCoordinates, LongStepsEqualSingleStepsAndReverse) {
  for (PAR start : {PAR{4, 6}, PAR{4, 7}, PAR{-3, -5}})
    for (int dir = 0; dir < 6; ++dir)
      for (int n = 0; n <= 5; ++n) {
        SCOPED_TRACE(::testing::PrintToString(start) + " dir " + std::to_string(dir) + " n " +
                     std::to_string(n));
        PAR stepped = start;
        for (int i = 0; i < n; ++i) STATE::move_pnt(stepped, dir, 1);
        EXPECT_EQ(Moved(start, dir, n), stepped);
        EXPECT_EQ(Moved(Moved(start, dir, n), dir, -n), start);
        EXPECT_EQ(Moved(Moved(start, dir, n), (dir + 3) % 6, n), start);
      }
}

TEST(HexCoordinates, Rotation) {
  // Both rotations of the pivot's east neighbour, on an even row.
  EXPECT_EQ(hex_rotate({3, 2}, {2, 2}, 4), (PAR{2, 3}));
  EXPECT_EQ(hex_rotate({3, 2}, {2, 2}, 5), (PAR{2, 1}));
  // Clockwise takes the point at distance r in direction d to direction d-1, on either parity.
  for (PAR pivot : {PAR{5, 4}, PAR{5, 5}})
    for (int r = 0; r <= 3; ++r)
      for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE(::testing::PrintToString(pivot) + " r " + std::to_string(r) + " d " +
                     std::to_string(d));
        const PAR m = Moved(pivot, d, r);
        EXPECT_EQ(hex_rotate(m, pivot, 4), Moved(pivot, (d + 5) % 6, r));
        EXPECT_EQ(hex_rotate(m, pivot, 5), Moved(pivot, (d + 1) % 6, r));
      }
  // A point off the six axes comes back after six turns and after a turn and its inverse.
  const PAR pivot{4, 3}, m = Moved(Moved(pivot, 3, 2), 2, 1);
  PAR p = m;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(hex_rotate(hex_rotate(p, pivot, 4), pivot, 5), p);
    p = hex_rotate(p, pivot, 4);
  }
  EXPECT_EQ(p, m);
}

// ---- Game state -----------------------------------------------------------------------------

// A game: the board gets `filled` and `ls_old`/`score` presets, one unit is spawned (centred, or
// directly when `direct`), then `script` runs: a digit is a command that must be allowed, 'L'
// locks. Afterwards `blocked` lists commands that must be refused.
struct GameCase {
  const char* name;
  int w, h;
  Cells filled;
  int ls_old, score;
  Unit def;
  bool direct;
  PAR offset;
  bool spawned;
  const char* script;
  const char* blocked;
  // Expected afterwards.
  Cells unit;
  PAR pivot;
  int rotate, max_rotate;
  int score_after, ls_old_after;
  std::vector<int> removed;
  Cells filled_after;
  friend void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }
};

class HexGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(HexGame, Plays) {
  const GameCase& c = GetParam();
  STATE s;
  s.init(c.w, c.h);
  for (const PAR& f : c.filled) s.board[f.y][f.x] = 1;
  s.ls_old = c.ls_old;
  s.score = c.score;

  const bool spawned = c.direct ? s.spawn_unit_direct(c.def.pivot, c.def.members, c.offset)
                                : s.spawn_unit(c.def.pivot, c.def.members);
  ASSERT_EQ(spawned, c.spawned);
  EXPECT_EQ(s.was_spawn, c.spawned);
  if (spawned) {
    EXPECT_EQ(s.last_spawn, s.pivot);
  }

  std::vector<int> removed;
  for (const char* p = c.script; *p; ++p) {
    if (*p == 'L') {
      removed = s.lock_unit();
      continue;
    }
    const int dir = *p - '0';
    ASSERT_TRUE(s.can_move(dir)) << "command " << dir << " at step " << (p - c.script);
    s.do_move(dir);
  }
  for (const char* p = c.blocked; *p; ++p) EXPECT_FALSE(s.can_move(*p - '0')) << "command " << *p;

  Cells unit = s.unit;
  std::sort(unit.begin(), unit.end());
  EXPECT_EQ(unit, c.unit);
  if (!c.unit.empty()) {
    EXPECT_EQ(s.pivot, c.pivot);
  }
  EXPECT_EQ(s.rotate, c.rotate);
  EXPECT_EQ(s.max_rotate, c.max_rotate);
  EXPECT_EQ(s.score, c.score_after);
  EXPECT_EQ(s.ls_old, c.ls_old_after);
  EXPECT_EQ(removed, c.removed);
  EXPECT_EQ(FilledCells(s), c.filled_after);
  EXPECT_TRUE(s.is_consistent());
}

const Unit kDot{{{0, 0}}, {0, 0}};
const Unit kBar3{{{0, 0}, {1, 0}, {2, 0}}, {1, 0}};
const Unit kSquare{{{1, 1}, {2, 1}, {1, 2}, {2, 2}}, {1, 1}};

INSTANTIATE_TEST_SUITE_P(
    Cases, HexGame,
    ::testing::Values(
        // The dot falls zig-zag from (2, 0) and meets the floor at (1, 3).
        GameCase{"DotFallsToFloor", 5, 4, {}, 0, 0, kDot, false, {}, true, "121", "2",
                 {{1, 3}}, {1, 3}, 0, 1, 0, 0, {}, {}},
        GameCase{"DotLocksWithoutRows", 5, 4, {}, 0, 0, kDot, false, {}, true, "121L", "",
                 {}, {}, 0, 1, 1, 0, {}, {{1, 3}}},
        // One cell turning about itself: rotations are allowed and change nothing.
        GameCase{"DotRotatesInPlace", 5, 4, {}, 0, 0, kDot, false, {}, true, "4455", "",
                 {{2, 0}}, {2, 0}, 0, 1, 0, 0, {}, {}},
        // The bar turns about its middle; the third clockwise turn returns it to orientation 0.
        GameCase{"BarRotations", 7, 6, {}, 0, 0, kBar3, false, {}, true, "2224", "",
                 {{4, 2}, {4, 3}, {5, 4}}, {4, 3}, 1, 3, 0, 0, {}, {}},
        GameCase{"BarWrapsBackward", 7, 6, {}, 0, 0, kBar3, false, {}, true, "2225", "",
                 {{4, 3}, {4, 4}, {5, 2}}, {4, 3}, 2, 3, 0, 0, {}, {}},
        GameCase{"BarBlockedByCell", 7, 6, {{5, 4}}, 0, 0, kBar3, false, {}, true, "222", "412",
                 {{3, 3}, {4, 3}, {5, 3}}, {4, 3}, 0, 3, 0, 0, {}, {{5, 4}}},
        // Two rows after three: 4 + 300 and a bonus of 2 * 304 / 10.
        GameCase{"ScoreWithLineBonus", 3, 3, {{0, 1}, {0, 2}}, 3, 1000, kSquare, true, {0, 0},
                 true, "L", "", {}, {}, 0, 6, 1364, 2, {2, 1}, {}},
        // Full rows 3 and 4 go; rows 0 to 2 sink by two.
        GameCase{"AdjacentRowsRemoved", 3, 5, {{0, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 3}, {1, 4}, {2, 4}},
                 0, 0, Unit{{{2, 3}, {0, 4}}, {2, 3}}, true, {0, 0}, true, "L", "", {}, {}, 0, 6, 302,
                 2, {4, 3}, {{0, 2}, {1, 3}, {2, 4}}},
        // Rows 1 and 3 go; they are reported by their places before the lock.
        GameCase{"SeparatedRowsRemoved", 2, 4, {{0, 0}, {0, 1}, {1, 2}, {0, 3}}, 0, 0,
                 Unit{{{1, 1}, {1, 3}}, {1, 1}}, true, {0, 0}, true, "L", "", {}, {}, 0, 6, 302, 2,
                 {3, 1}, {{0, 2}, {1, 3}}},
        // A two-column shape on five columns takes columns 1 and 2, slack on the right.
        GameCase{"SpawnCentredOdd", 5, 3, {}, 0, 0, Unit{{{7, 0}, {8, 0}}, {7, 0}}, false, {},
                 true, "", "", {{1, 0}, {2, 0}}, {1, 0}, 0, 6, 0, 0, {}, {}},
        GameCase{"SpawnCentredEven", 6, 3, {}, 0, 0, Unit{{{0, 0}, {1, 0}}, {0, 0}}, false, {},
                 true, "", "", {{2, 0}, {3, 0}}, {2, 0}, 0, 6, 0, 0, {}, {}},
        // A shape defined lower down keeps its hex shape when lifted to row 0.
        GameCase{"SpawnLiftsToTop", 5, 3, {}, 0, 0, Unit{{{1, 1}, {1, 2}}, {1, 1}}, false, {},
                 true, "", "", {{1, 1}, {2, 0}}, {2, 0}, 0, 6, 0, 0, {}, {}},
        GameCase{"SpawnOntoFilled", 5, 3, {{2, 0}}, 0, 0, kDot, false, {}, false, "", "",
                 {}, {}, 0, 0, 0, 0, {}, {{2, 0}}},
        GameCase{"DirectAtDefinition", 5, 5, {}, 0, 0, Unit{{{1, 1}, {2, 1}}, {1, 1}}, true, {0, 0},
                 true, "", "", {{1, 1}, {2, 1}}, {1, 1}, 0, 6, 0, 0, {}, {}},
        GameCase{"DirectTwoRowsDown", 5, 5, {}, 0, 0, Unit{{{1, 1}, {2, 1}}, {1, 1}}, true, {0, 2},
                 true, "", "", {{1, 3}, {2, 3}}, {1, 3}, 0, 6, 0, 0, {}, {}},
        GameCase{"DirectDiagonalOffset", 5, 5, {}, 0, 0, kDot, true, {2, 3},
                 true, "", "", {{2, 3}}, {2, 3}, 0, 1, 0, 0, {}, {}},
        GameCase{"DirectOntoFilled", 5, 5, {{1, 3}}, 0, 0, Unit{{{1, 1}, {2, 1}}, {1, 1}}, true,
                 {0, 2}, false, "", "", {}, {}, 0, 0, 0, 0, {}, {{1, 3}}},
        // Cells that would land off the board count as filled.
        GameCase{"DirectOffBoard", 5, 5, {}, 0, 0, kDot, true, {5, 0}, false, "", "",
                 {}, {}, 0, 0, 0, 0, {}, {}},
        GameCase{"WiderThanBoard", 2, 3, {}, 0, 0, kBar3, false, {}, false, "", "",
                 {}, {}, 0, 0, 0, 0, {}, {}},
        GameCase{"NoMembers", 5, 3, {}, 0, 0, Unit{{}, {0, 0}}, false, {}, false, "", "",
                 {}, {}, 0, 0, 0, 0, {}, {}},
        GameCase{"NoMembersDirect", 5, 3, {}, 0, 0, Unit{{}, {0, 0}}, true, {0, 0}, false, "", "",
                 {}, {}, 0, 0, 0, 0, {}, {}},
        GameCase{"HugeDefinition", 5, 3, {}, 0, 0, Unit{{{0, 0}, {0, -2000000000}}, {0, 0}}, false,
                 {}, false, "", "", {}, {}, 0, 0, 0, 0, {}, {}},
        GameCase{"HugeOffset", 5, 3, {}, 0, 0, kDot, true, {0, 2147483647}, false, "", "",
                 {}, {}, 0, 0, 0, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexState, MaxRotate) {
  // Shapes around the pivot (5, 5), given as (direction, distance) from it; distance 0 is the pivot.
  struct Case {
    std::vector<std::pair<int, int>> around;
    int expected;
  } cases[] = {
      {{{0, 0}}, 1},                                          // the pivot cell itself
      {{{0, 1}}, 6},                                          // one neighbour
      {{{0, 1}, {3, 1}}, 3},                                  // opposite pair
      {{{0, 1}, {2, 1}, {4, 1}}, 2},                          // every other neighbour
      {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 1},  // full ring
      {{{0, 2}, {3, 2}, {1, 1}}, 6},
  };
  for (const auto& c : cases) {
    STATE s;
    s.pivot = {5, 5};
    for (auto [dir, r] : c.around) s.unit.push_back(Moved(s.pivot, dir, r));
    Cells before = s.unit;
    std::sort(before.begin(), before.end());
    s.rotate = 0;
    EXPECT_EQ(s.calc_max_rotate(), c.expected);
    EXPECT_EQ(s.unit, before);  // back in its starting orientation, sorted
    EXPECT_EQ(s.pivot, (PAR{5, 5}));
  }
}

TEST(HexState, InitResetsHistoryOnly) {
  STATE s;
  s.init(4, 2);
  s.board[1][3] = 1;
  s.score = 7;
  s.ls_old = 2;
  s.was_spawn = true;
  s.unit = {{0, 0}};
  s.pivot = {0, 0};
  s.init(3, 5);
  EXPECT_EQ(s.board, std::vector<std::vector<int32_t>>(5, std::vector<int32_t>(3, 0)));
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 5);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.ls_old, 0);
  EXPECT_FALSE(s.was_spawn);
  EXPECT_EQ(s.unit, (Cells{{0, 0}}));  // left as it was

  s.init(-1, -4);
  EXPECT_TRUE(s.board.empty());
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
}

TEST(HexState, ScoreSaturates) {
  STATE s;
  s.init(1, 3);
  s.score = 2147483000;
  s.ls_old = 2147483647;
  s.unit = {{0, 0}, {0, 1}, {0, 2}};
  EXPECT_EQ(s.lock_unit(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(s.score, 2147483647);
  EXPECT_EQ(s.ls_old, 3);
}

TEST(HexState, ZeroWidthRowsAreNeverFull) {
  STATE s;
  s.init(0, 3);
  EXPECT_TRUE(s.lock_unit().empty());
  EXPECT_EQ(s.score, 0);
  EXPECT_FALSE(s.spawn_unit(kDot.pivot, kDot.members));
}

TEST(HexState, Consistency) {
  struct Case {
    const char* name;
    void (*spoil)(STATE&);
    bool ok;
  } cases[] = {
      {"Fresh", [](STATE&) {}, true},
      {"UnitOnBoard", [](STATE& s) { s.unit = {{0, 0}, {3, 2}}; }, true},
      {"MissingRow", [](STATE& s) { s.board.pop_back(); }, false},
      {"ExtraRow", [](STATE& s) { s.board.push_back(s.board[0]); }, false},
      {"ShortRow", [](STATE& s) { s.board[1].pop_back(); }, false},
      {"LongRow", [](STATE& s) { s.board[2].push_back(0); }, false},
      {"NegativeWidth", [](STATE& s) { s.board.clear(); s.height = 0; s.width = -1; }, false},
      {"UnitRight", [](STATE& s) { s.unit = {{0, 0}, {4, 0}}; }, false},
      {"UnitBelow", [](STATE& s) { s.unit = {{0, 3}}; }, false},
      {"UnitNegative", [](STATE& s) { s.unit = {{-1, 0}}; }, false},
      {"PivotFarAway", [](STATE& s) { s.pivot = {2000000000, 0}; }, false},
  };
  for (const auto& c : cases) {
    STATE s;
    s.init(4, 3);
    c.spoil(s);
    EXPECT_EQ(s.is_consistent(), c.ok) << c.name;
  }
}

}  // namespace

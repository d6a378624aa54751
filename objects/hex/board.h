#pragma once
// The falling-unit puzzle on a hex grid, as pure data: coordinates, unit shapes and the game state
// with its moves, rotations, locking and scoring. No timing or drawing lives here.
//
// Cells are addressed by column x and row y (row 0 on top). Hexagons stand point-up and odd rows
// sit half a cell to the right, so (x, y) of an odd row touches x and x+1 of the rows above and
// below, and (x, y) of an even row touches x-1 and x.
//
// Directions: 0 west, 1 south-west, 2 south-east, 3 east, 4 north-east, 5 north-west; d and d+3
// are opposite. Commands 0-3 move one step in that direction, 4 and 5 rotate the unit a sixth of a
// turn about its pivot (4 clockwise on screen, 5 counter-clockwise).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Json {
class Value;
}
namespace Zarnith {
class Deserializer;
}

// A board cell.
struct Cell {
  int32_t x = 0, y = 0;

  bool operator==(const Cell& o) const { return x == o.x && y == o.y; }

  template <class V>
  void _enumerate(V& v) {
    v("x", x);
    v("y", y);
  }
};

// An integer pair: unit members, pivots, spawn offsets. Ordered by x, then y.
struct PAR {
  int32_t x = 0, y = 0;

  bool operator==(const PAR& o) const { return x == o.x && y == o.y; }
  bool operator!=(const PAR& o) const { return !(*this == o); }
  bool operator<(const PAR& o) const { return x != o.x ? x < o.x : y < o.y; }

  template <class V>
  void _enumerate(V& v) {
    v("x", x);
    v("y", y);
  }
};

// One unit shape in definition coordinates; the pivot need not be a member.
struct Unit {
  std::vector<PAR> members;
  PAR pivot;

  template <class V>
  void _enumerate(V& v) {
    v("members", members);
    v("pivot", pivot);
  }
};

// The whole game. While a unit is in play its cells lie on the board, on empty entries.
struct STATE {
  // Definitions and offsets beyond this magnitude are refused by the spawns, so that no move or
  // rotation of a unit that fits a board can overflow.
  static constexpr int32_t kCoordLimit = 1 << 24;

  std::vector<std::vector<int32_t>> board;  // [y][x]: 0 empty, 1 filled
  int32_t height = 0;
  int32_t width = 0;
  PAR pivot;
  std::vector<PAR> unit;  // empty while no unit is in play
  int32_t rotate = 0;
  int32_t max_rotate = 0;
  int32_t score = 0;
  int32_t ls_old = 0;  // rows removed by the previous lock
  bool was_spawn = false;
  PAR last_spawn;

  template <class V>
  void _enumerate(V& v) {
    v("board", board);
    v("height", height);
    v("width", width);
    v("pivot", pivot);
    v("unit", unit);
    v("rotate", rotate);
    v("max_rotate", max_rotate);
    v("score", score);
    v("ls_old", ls_old);
    v("was_spawn", was_spawn);
    v("last_spawn", last_spawn);
    if constexpr (std::is_same<V, Zarnith::Deserializer>::value) {
      // A state read from level data must not let later moves index outside its board.
      if (v.ok && !is_consistent()) v.ok = false;
    }
  }

  // An empty board of h rows of w entries; score and history cleared. Negative sizes count as 0.
  void init(int w, int h);

  // Moves p by n steps in direction dir; a negative n goes the opposite way. Other dirs: no-op.
  static void move_pnt(PAR& p, int dir, int n);

  // Whether command dir keeps every unit cell on the board and on empty entries.
  bool can_move(int dir) const;
  // Carries command dir out without checking.
  void do_move(int dir);

  // Fixes the unit into the board, removes full rows and scores. Returns the removed rows' indices
  // on the board as it was before the lock, bottom-most first.
  std::vector<int> lock_unit();

  // Number of rotations after which the unit's cells repeat (1 to 6). Leaves the cells sorted.
  int calc_max_rotate();

  // Places a unit with its top row on row 0, centred (odd slack column on the right). False,
  // changing nothing, when a cell would land off the board or on a filled entry, or when the
  // definition has no members or coordinates beyond kCoordLimit.
  bool spawn_unit(PAR pivot, std::vector<PAR> members);
  // Places a unit offset.y rows down and offset.x columns right of its definition coordinates;
  // refused like spawn_unit.
  bool spawn_unit_direct(PAR pivot, std::vector<PAR> members, PAR offset);

  // Whether the state can be played safely: row count equals height, every row equals width,
  // every unit cell lies on the board and the pivot within the coordinate limit. Reading a
  // state from JSON fails when this does not hold.
  bool is_consistent() const;

  bool on_board(const PAR& p) const { return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height; }
  // Off-board cells count as filled.
  bool is_free(const PAR& p) const { return on_board(p) && board[p.y][p.x] == 0; }

 private:
  PAR target(const PAR& cell, int dir) const;
  bool place(PAR pivot, std::vector<PAR> members);
};

// Places definition k: centred at the top when there are no start positions, otherwise at
// startpos[k] (one per definition). False when k names no definition or the unit does not fit.
bool spawn_definition(STATE& s, const std::vector<Unit>& units, const std::vector<PAR>& startpos,
                      size_t k);

// The point m turned a sixth of a turn about p: command 4 clockwise, 5 counter-clockwise.
PAR hex_rotate(const PAR& m, const PAR& p, int command);

// JSON forms for the engine's record protocol, which finds them by argument-dependent lookup
// since these types live outside its namespace.
Json::Value serializeJson(const Cell& v);
Json::Value serializeJson(const PAR& v);
Json::Value serializeJson(const Unit& v);
Json::Value serializeJson(const STATE& v);
bool deserializeJson(Cell& v, const Json::Value& json);
bool deserializeJson(PAR& v, const Json::Value& json);
bool deserializeJson(Unit& v, const Json::Value& json);
bool deserializeJson(STATE& v, const Json::Value& json);

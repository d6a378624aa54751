/*
 * Runs a falling-block game on a hex grid whose odd rows sit half a cell to the right. A spawn
 * shifts a unit to its start and hands it to place, which takes it only if its cells are free.
 * Then can_move tests a command and do_move carries it out, both through target, until lock_unit
 * writes the cells to the board, clears full rows and scores. Until then the unit is kept apart
 * from the board.
 */
#include "objects/hex/board.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

bool within_limit(const PAR& p) {
  return std::abs(p.x) <= STATE::kCoordLimit && std::abs(p.y) <= STATE::kCoordLimit;
}

bool all_within_limit(const std::vector<PAR>& cells) {
  return std::all_of(cells.begin(), cells.end(), within_limit);
}

bool row_full(const std::vector<int32_t>& row) {
  // A row of no entries is never full: removing it would change nothing and never end.
  return !row.empty() && std::all_of(row.begin(), row.end(), [](int32_t v) { return v != 0; });
}

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

void move_all(std::vector<PAR>& cells, PAR& pivot, int dir, int n) {
  for (PAR& c : cells) STATE::move_pnt(c, dir, n);
  STATE::move_pnt(pivot, dir, n);
}

}  // namespace

// Splits p - m into a steps in direction 3 and d steps in direction 2, then turns both by a sixth.
// With m (0,0) and p (1,0), a is 1 and d is 0: command 4 gives (0,-1), command 5 gives (0,1).
PAR hex_rotate(const PAR& m, const PAR& p, int command) {
  const int d = p.y - m.y;
  PAR q = p;
  STATE::move_pnt(q, 5, d);  // q now lies on m's row
  const int a = q.x - m.x;
  PAR r = p;
  if (command == 4) {
    STATE::move_pnt(r, 4, d);
    STATE::move_pnt(r, 5, a);
  } else {
    STATE::move_pnt(r, 0, d);
    STATE::move_pnt(r, 1, a);
  }
  return r;
}

void STATE::init(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  board.assign(height, std::vector<int32_t>(width, 0));
  score = 0;
  ls_old = 0;
  was_spawn = false;
}

// Directions go round the cell from 0, west, through 1, down-left, so adding 3 gives the opposite.
// Three steps in direction 1 from (4,0) end at (2,3).
void STATE::move_pnt(PAR& p, int dir, int n) {
  if (dir < 0 || dir > 5) return;
  if (n < 0) {
    dir = (dir + 3) % 6;
    n = -n;
  }
  const bool odd = (p.y & 1) != 0;
  // Half steps across rows: from an even row the westward half is rounded up, from an odd row the
  // eastward half.
  const int west = odd ? n / 2 : (n + 1) / 2;
  const int east = n - west;
  switch (dir) {
    case 0: p.x -= n; break;
    case 1: p.y += n; p.x -= west; break;
    case 2: p.y += n; p.x += east; break;
    case 3: p.x += n; break;
    case 4: p.y -= n; p.x += east; break;
    case 5: p.y -= n; p.x -= west; break;
  }
}

PAR STATE::target(const PAR& cell, int dir) const {
  if (dir == 4 || dir == 5) return hex_rotate(cell, pivot, dir);
  PAR t = cell;
  move_pnt(t, dir, 1);
  return t;
}

bool STATE::can_move(int dir) const {
  return std::all_of(unit.begin(), unit.end(), [&](const PAR& c) { return is_free(target(c, dir)); });
}

// Checks nothing itself: ask can_move first. Turns leave the pivot alone, and rotate wraps at
// max_rotate.
void STATE::do_move(int dir) {
  for (PAR& c : unit) c = target(c, dir);
  if (dir == 4) {
    if (++rotate >= max_rotate) rotate = 0;
  } else if (dir == 5) {
    if (--rotate < 0) rotate = max_rotate - 1;
  } else {
    move_pnt(pivot, dir, 1);
  }
}

std::vector<int> STATE::lock_unit() {
  for (const PAR& c : unit)
    if (on_board(c)) board[c.y][c.x] = 1;

  // Keep the rows that are not full, in order, and refill the top with empty rows.
  std::vector<int> removed;
  std::vector<std::vector<int32_t>> kept;
  kept.reserve(board.size());
  // Bottom-up, so the empty rows appended later end up on top after the reverse.
  for (int y = height - 1; y >= 0; --y) {
    if (row_full(board[y]))
      removed.push_back(y);
    else
      kept.push_back(std::move(board[y]));
  }
  kept.resize(board.size(), std::vector<int32_t>(width, 0));
  std::reverse(kept.begin(), kept.end());
  board = std::move(kept);

  const int64_t ls = static_cast<int64_t>(removed.size());
  // Four cells clearing two rows score 4 + 300 = 304; if the previous lock cleared three, the
  // bonus is 2 * 304 / 10 = 60. ls_old must still hold that earlier count here.
  const int64_t move_score = static_cast<int64_t>(unit.size()) + 100 * ls * (ls + 1) / 2;
  const int64_t bonus = ls_old > 1 ? (static_cast<int64_t>(ls_old) - 1) * move_score / 10 : 0;
  score = saturate(score + move_score + bonus);
  ls_old = saturate(ls);
  unit.clear();
  return removed;
}

// Counts sixth-turns until the same cells are covered again: 1 for a lone cell on the pivot, 3 for
// two cells opposite each other across it. Sorting makes the comparison ignore cell order.
int STATE::calc_max_rotate() {
  std::sort(unit.begin(), unit.end());
  const std::vector<PAR> start = unit;
  int k = 1;
  for (; k <= 6; ++k) {
    for (PAR& c : unit) c = hex_rotate(c, pivot, 4);
    std::sort(unit.begin(), unit.end());
    if (unit == start) break;
  }
  return std::min(k, 6);
}

bool STATE::spawn_unit(PAR piv, std::vector<PAR> members) {
  if (members.empty() || !within_limit(piv) || !all_within_limit(members)) return false;
  const auto by_y = [](const PAR& a, const PAR& b) { return a.y < b.y; };
  const int miny = std::min_element(members.begin(), members.end(), by_y)->y;
  // Subtracting miny from y alone would distort the shape when row parity changes.
  move_all(members, piv, 5, miny);
  const auto [lo, hi] = std::minmax_element(members.begin(), members.end());
  const int minx = lo->x, maxx = hi->x;
  // Width 10 with columns 2 to 4 gives 7 / 2 - 2 = 1, so the unit lands on 3 to 5 and the spare
  // column stays on the right.
  const int shift = (width - (maxx - minx + 1)) / 2 - minx;
  move_all(members, piv, 3, shift);
  return place(piv, std::move(members));
}

bool STATE::spawn_unit_direct(PAR piv, std::vector<PAR> members, PAR offset) {
  if (members.empty() || !within_limit(piv) || !all_within_limit(members) || !within_limit(offset))
    return false;
  // Half the rows go down-left and half down-right, so an even offset.y causes no sideways drift.
  const int a = offset.y / 2;
  move_all(members, piv, 1, a);
  move_all(members, piv, 2, offset.y - a);
  move_all(members, piv, 3, offset.x);
  return place(piv, std::move(members));
}

// Changes nothing until all cells prove free, so a refused spawn keeps the old state.
// calc_max_rotate reads pivot and unit, so both are set first.
bool STATE::place(PAR piv, std::vector<PAR> members) {
  for (const PAR& m : members)
    if (!is_free(m)) return false;
  pivot = piv;
  unit = std::move(members);
  max_rotate = calc_max_rotate();
  rotate = 0;
  was_spawn = true;
  last_spawn = pivot;
  return true;
}

bool spawn_definition(STATE& s, const std::vector<Unit>& units, const std::vector<PAR>& startpos,
                      size_t k) {
  if (k >= units.size() || (!startpos.empty() && k >= startpos.size())) return false;
  const Unit& u = units[k];
  return startpos.empty() ? s.spawn_unit(u.pivot, u.members)
                          : s.spawn_unit_direct(u.pivot, u.members, startpos[k]);
}

bool STATE::is_consistent() const {
  if (width < 0 || height < 0 || board.size() != static_cast<size_t>(height)) return false;
  for (const auto& row : board)
    if (row.size() != static_cast<size_t>(width)) return false;
  // The pivot may lie off the board; the unit's cells may not.
  return within_limit(pivot) &&
         std::all_of(unit.begin(), unit.end(), [&](const PAR& c) { return on_board(c); });
}

/*
 * Keeps ids in a hash table of grid cells, with one grid per level and cells four times wider at
 * each next level. Insert and Remove turn a box into a level and a range of cells, then add or
 * drop the id in each of them. Nothing records where an id went, so both must work out the same
 * range from the same box. Boxes that fit no level share one plain list.
 */
#include "engine/collision/boxgrid.h"

#include <algorithm>
#include <cmath>

namespace Zarnith {

namespace {

// Cell indices stay well inside 32 bits up to here, whatever the level.
constexpr float kFar = 1e8f;

// Takes out the first match only and fills its place with the last element, so the order of ids in
// a list is not kept.
void DropId(std::vector<uint32_t>& v, uint32_t id) {
  auto it = std::find(v.begin(), v.end(), id);
  if (it == v.end()) return;
  *it = v.back();
  v.pop_back();
}

}  // namespace

const std::vector<uint32_t>* BoxGrid::Cells::Find(uint64_t key) const {
  // An empty table has shift_ at 64, and shifting a 64-bit value that far is undefined, so Home
  // must not run before this test.
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    if (slots_[i].key == key) return &lists_[slots_[i].list];
    if (slots_[i].key == kFree) return nullptr;
  }
}

// The reference holds only until the next Get, which may add a list and move them all.
std::vector<uint32_t>& BoxGrid::Cells::Get(uint64_t key) {
  // At most half full, so probes stay short and always end at a free slot.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = Home(key);
  for (; slots_[i].key != kFree; i = (i + 1) & mask)
    if (slots_[i].key == key) return lists_[slots_[i].list];
  slots_[i].key = key;
  if (free_lists_.empty()) {
    slots_[i].list = uint32_t(lists_.size());
    lists_.emplace_back();
  } else {
    // A list given back by Drop is empty but keeps its memory, so a refilled cell reuses it.
    slots_[i].list = free_lists_.back();
    free_lists_.pop_back();
  }
  ++used_;
  return lists_[slots_[i].list];
}

void BoxGrid::Cells::Drop(uint64_t key, uint32_t id) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  size_t i = Home(key);
  for (; slots_[i].key != key; i = (i + 1) & mask)
    if (slots_[i].key == kFree) return;
  std::vector<uint32_t>& ids = lists_[slots_[i].list];
  DropId(ids, id);
  if (!ids.empty()) return;
  free_lists_.push_back(slots_[i].list);
  --used_;
  // Backward shift: later keys of the run move up so that no probe stops early.
  for (size_t j = (i + 1) & mask; slots_[j].key != kFree; j = (j + 1) & mask) {
    const size_t home = Home(slots_[j].key);
    // Whether j's home lies cyclically in (i, j]: then it stays.
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i].key = kFree;
}

void BoxGrid::Cells::Grow() {
  std::vector<Slot> old = std::move(slots_);
  const size_t size = old.empty() ? 64 : old.size() * 2;
  slots_.assign(size, Slot{kFree, 0});
  shift_ = 64;
  // Home keeps the top bits of the product: 64 slots leave shift_ at 58, so 6 bits and an index of
  // 0 to 63.
  for (size_t s = size; s > 1; s >>= 1) --shift_;
  const size_t mask = size - 1;
  for (const Slot& slot : old) {
    if (slot.key == kFree) continue;
    // The shift has changed, so every key is placed anew; the lists stay where they are and only
    // their indices travel.
    size_t i = Home(slot.key);
    while (slots_[i].key != kFree) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void BoxGrid::Cells::Clear() {
  slots_.clear();
  lists_.clear();
  free_lists_.clear();
  used_ = 0;
  shift_ = 64;
}

BoxGrid::BoxGrid(float cell) {
  for (int k = 0; k < kLevels; ++k, cell *= kFactor) {
    cell_[k] = cell;
    inv_cell_[k] = 1.0f / cell;
  }
}

bool BoxGrid::Placeable(const AABB2& box) {
  // Written so that NaN fails too.
  return box.min.x >= -kFar && box.min.y >= -kFar && box.max.x <= kFar && box.max.y <= kFar &&
         box.min.x <= box.max.x && box.min.y <= box.max.y;
}

int BoxGrid::LevelOf(const AABB2& box) const {
  if (!Placeable(box)) return -1;
  // The longer side decides: with finest cells of 2, a box 5 by 1 goes to level 1, whose cells are
  // 8 wide.
  const float size = std::max(box.max.x - box.min.x, box.max.y - box.min.y);
  for (int k = 0; k < kLevels; ++k)
    if (size <= cell_[k]) return k;
  return -1;
}

BoxGrid::Range BoxGrid::CellsOf(int level, const AABB2& box) const {
  const float inv = inv_cell_[level];
  // Floor rather than a plain cast, which would round -0.5 to 0 and merge the cells on either side
  // of the origin.
  return {int32_t(std::floor(box.min.x * inv)), int32_t(std::floor(box.min.y * inv)),
          int32_t(std::floor(box.max.x * inv)), int32_t(std::floor(box.max.y * inv))};
}

void BoxGrid::Insert(uint32_t id, const AABB2& box) {
  ++count_;
  const int k = LevelOf(box);
  if (k < 0) {
    aside_.push_back(id);
    return;
  }
  ++per_level_[k];
  const Range r = CellsOf(k, box);
  for (int32_t x = r.x0; x <= r.x1; ++x)
    for (int32_t y = r.y0; y <= r.y1; ++y) cells_.Get(Key(k, x, y)).push_back(id);
}

void BoxGrid::Remove(uint32_t id, const AABB2& box) {
  // The counters drop without looking for the id, so each Remove needs its own earlier Insert.
  --count_;
  const int k = LevelOf(box);
  if (k < 0) {
    DropId(aside_, id);
    return;
  }
  --per_level_[k];
  const Range r = CellsOf(k, box);
  for (int32_t x = r.x0; x <= r.x1; ++x)
    for (int32_t y = r.y0; y <= r.y1; ++y) cells_.Drop(Key(k, x, y), id);
}

bool BoxGrid::SameCells(const AABB2& a, const AABB2& b) const {
  const int k = LevelOf(a);
  if (k != LevelOf(b)) return false;
  // Both boxes are kept aside, where the list does not depend on the box.
  if (k < 0) return true;
  const Range ra = CellsOf(k, a), rb = CellsOf(k, b);
  return ra.x0 == rb.x0 && ra.y0 == rb.y0 && ra.x1 == rb.x1 && ra.y1 == rb.y1;
}

void BoxGrid::Clear() {
  cells_.Clear();
  aside_.clear();
  std::fill(per_level_, per_level_ + kLevels, 0);
  count_ = 0;
}

}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/aabb.h"

namespace Zarnith {

// Ids by box in a grid of several cell sizes: a box lives in the level whose cells are at
// least as wide as the box, so it sits in at most four cells. Boxes that are not finite or too
// big for any level are kept aside and reported by every query.
class BoxGrid {
 public:
  // `cell`: the width of the finest level's cells.
  explicit BoxGrid(float cell = 2.0f);

  void Insert(uint32_t id, const AABB2& box);
  // `box` must be the one the id was inserted with.
  void Remove(uint32_t id, const AABB2& box);
  void Clear();
  // Whether an id inserted with box a sits in the same cells as with box b.
  bool SameCells(const AABB2& a, const AABB2& b) const;
  bool Empty() const { return count_ == 0; }

  // Calls f(id) for every id whose cells meet `box`, some more than once, and for every id kept
  // aside. False (and nothing called) when the box would cover too many cells to be worth it;
  // the caller then looks at everything.
  template <class F>
  bool Query(const AABB2& box, F&& f) const;

  // Whether a box can go in a cell of some level rather than aside.
  static bool Placeable(const AABB2& box);

 private:
  static constexpr int kLevels = 12;
  static constexpr float kFactor = 4.0f;
  static constexpr int kMaxQueryCells = 64;

  struct Range {
    int32_t x0, y0, x1, y1;
  };
  int LevelOf(const AABB2& box) const;
  Range CellsOf(int level, const AABB2& box) const;
  static uint64_t Key(int level, int32_t x, int32_t y) {
    // Indices stay within 28 bits (see Placeable).
    return uint64_t(level) << 56 | (uint64_t(uint32_t(x)) & 0xFFFFFFF) << 28 | (uint64_t(uint32_t(y)) & 0xFFFFFFF);
  }

  // Cells by key, open addressing with linear probing: every query looks up a few cells on
  // each level, most of them empty, and a node-based map made that the cost of a step.
  class Cells {
   public:
    const std::vector<uint32_t>* Find(uint64_t key) const;
    std::vector<uint32_t>& Get(uint64_t key);
    // Drops id from the key's cell, and the cell once it is empty.
    void Drop(uint64_t key, uint32_t id);
    void Clear();

   private:
    static constexpr uint64_t kFree = ~uint64_t(0);  // no key is all ones (see Key)
    size_t Home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Grow();

    struct Slot {
      uint64_t key;
      uint32_t list;  // in lists_
    };
    std::vector<Slot> slots_;
    std::vector<std::vector<uint32_t>> lists_;
    std::vector<uint32_t> free_lists_;
    size_t used_ = 0;
    int shift_ = 64;
  };

  float cell_[kLevels];
  float inv_cell_[kLevels];
  int per_level_[kLevels] = {};
  size_t count_ = 0;
  Cells cells_;
  std::vector<uint32_t> aside_;
};

template <class F>
bool BoxGrid::Query(const AABB2& box, F&& f) const {
  if (!Placeable(box)) return false;
  Range r[kLevels];
  for (int k = 0; k < kLevels; ++k) {
    if (!per_level_[k]) continue;
    r[k] = CellsOf(k, box);
    if (int64_t(r[k].x1 - r[k].x0 + 1) * (r[k].y1 - r[k].y0 + 1) > kMaxQueryCells) return false;
  }
  for (uint32_t id : aside_) f(id);
  for (int k = 0; k < kLevels; ++k) {
    if (!per_level_[k]) continue;
    for (int32_t x = r[k].x0; x <= r[k].x1; ++x)
      for (int32_t y = r[k].y0; y <= r[k].y1; ++y) {
        if (const std::vector<uint32_t>* ids = cells_.Find(Key(k, x, y)))
          for (uint32_t id : *ids) f(id);
      }
  }
  return true;
}

}  // namespace Zarnith

#include "engine/collision/boxgrid.h"

#include <algorithm>
#include <cmath>

namespace Zarnith {

namespace {

// Cell indices stay well inside 32 bits up to here, whatever the level.
constexpr float kFar = 1e8f;

}  // namespace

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
  const float size = std::max(box.max.x - box.min.x, box.max.y - box.min.y);
  for (int k = 0; k < kLevels; ++k)
    if (size <= cell_[k]) return k;
  return -1;
}

BoxGrid::Range BoxGrid::CellsOf(int level, const AABB2& box) const {
  const float inv = inv_cell_[level];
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
    for (int32_t y = r.y0; y <= r.y1; ++y) cells_[Key(k, x, y)].push_back(id);
}

void BoxGrid::Remove(uint32_t id, const AABB2& box) {
  auto drop = [id](std::vector<uint32_t>& v) {
    auto it = std::find(v.begin(), v.end(), id);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
  };
  --count_;
  const int k = LevelOf(box);
  if (k < 0) {
    drop(aside_);
    return;
  }
  --per_level_[k];
  const Range r = CellsOf(k, box);
  for (int32_t x = r.x0; x <= r.x1; ++x)
    for (int32_t y = r.y0; y <= r.y1; ++y) {
      auto it = cells_.find(Key(k, x, y));
      if (it == cells_.end()) continue;
      drop(it->second);
      if (it->second.empty()) cells_.erase(it);
    }
}

bool BoxGrid::SameCells(const AABB2& a, const AABB2& b) const {
  const int k = LevelOf(a);
  if (k != LevelOf(b)) return false;
  if (k < 0) return true;
  const Range ra = CellsOf(k, a), rb = CellsOf(k, b);
  return ra.x0 == rb.x0 && ra.y0 == rb.y0 && ra.x1 == rb.x1 && ra.y1 == rb.y1;
}

void BoxGrid::Clear() {
  cells_.clear();
  aside_.clear();
  std::fill(per_level_, per_level_ + kLevels, 0);
  count_ = 0;
}

}  // namespace Zarnith

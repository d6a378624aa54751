/*
 * Updates, orders and deletes a list of levels; SuspendAll(true) keeps each level's own suspension
 * in saved_ and SuspendAll(false) gives it back.
 */
#include "engine/level/level_collection.h"

#include "engine/level/level.h"

namespace Zarnith {

LevelCollection::Position LevelCollection::Add(Level* level) {
  // A level added while all are suspended is recorded as running, so ending the suspension leaves
  // it unsuspended.
  if (suspend_all_) saved_[level] = false;
  return levels_.insert(levels_.end(), level);
}

void LevelCollection::Exclude(Position pos) {
  if (suspend_all_) saved_.erase(*pos);
  levels_.erase(pos);
}

void LevelCollection::Update(float dt) {
  for (Level* level : levels_) level->Update(dt);
}

void LevelCollection::Sort() {
  levels_.sort([](Level* a, Level* b) { return a->GetOrderNumber() < b->GetOrderNumber(); });
}

void LevelCollection::SuspendAll(bool b) {
  // A second true must stop here, or the forced suspensions would be saved as the levels' own.
  if (b == suspend_all_) return;
  suspend_all_ = b;
  if (b) {
    saved_.clear();
    for (Level* level : levels_) {
      saved_[level] = level->IsSuspended();
      level->SetSuspended(true);
    }
    return;
  }
  for (Level* level : levels_) {
    auto it = saved_.find(level);
    level->SetSuspended(it != saved_.end() && it->second);
  }
  saved_.clear();
}

void LevelCollection::Resuspend() {
  for (Level* level : levels_) level->SetSuspended(suspend_all_ || level->IsSuspended());
}

void LevelCollection::DeleteAll() {
  saved_.clear();
  for (Level* level : levels_) delete level;
  levels_.clear();
}

}  // namespace Zarnith

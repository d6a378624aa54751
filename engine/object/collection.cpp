#include "engine/object/collection.h"

#include <iterator>

#include "engine/core/prefetch.h"

namespace Zarnith {

GameObjectCollection::~GameObjectCollection() {
  for (GameObject* go : objects_) delete go;
}

GameObjectCollection::Position GameObjectCollection::Add(GameObject* go) {
  Position pos = objects_.insert(objects_.end(), go);
  ++changes_;
  const uint64_t rank = next_rank_++;
  rank_[&*pos] = rank;
  by_id_[go->GetId()][rank] = go;
  return pos;
}

void GameObjectCollection::Delete(Position pos) {
  auto rank = rank_.find(&*pos);
  ZN_CHECK_MSG(rank != rank_.end(), "the position is in the collection");
  by_id_[(*pos)->GetId()].erase(rank->second);
  rank_.erase(rank);
  if (cursor_ == pos) ++cursor_;
  if (update_next_ == pos) ++update_next_;
  if (updating_ == pos) updating_gone_ = true;
  objects_.erase(pos);
  ++changes_;
}

void GameObjectCollection::Update(float dt, ILevel*) {
  // The step over a large layer mostly waits for memory: objects are asked for a few ahead,
  // from an array of the list taken when it last changed. The list alone says what comes next;
  // once an update changes it, the array may be off and only asks for the wrong memory.
  if (ahead_changes_ != changes_) {
    ahead_.clear();
    ahead_.reserve(objects_.size());
    for (GameObject*& go : objects_) ahead_.push_back({go, &go});
    ahead_changes_ = changes_;
  }
  size_t i = 0;
  // An update may take objects out of the collection, itself included.
  for (Position it = objects_.begin(); it != objects_.end(); it = update_next_, ++i) {
    update_next_ = std::next(it);
    if (i + kUpdateAhead < ahead_.size()) {
      const Ahead& a = ahead_[i + kUpdateAhead];
      __builtin_prefetch(a.node);
      PrefetchObject(a.go);
    }
    updating_ = it;
    updating_gone_ = false;
    GameObject* go = *it;
    go->Update(dt);
    // Its world takes its boxes again before the next query.
    if (!updating_gone_) go->InvalidateCS(nullptr);
  }
  updating_ = update_next_ = objects_.end();
}

bool GameObjectCollection::GetNext(GameObject** out) {
  if (cursor_ == objects_.end()) return false;
  *out = *cursor_++;
  return true;
}

void GameObjectCollection::ZSort() {
  // list::sort is stable and moves nodes, so positions held by the level stay valid.
  objects_.sort([](GameObject* a, GameObject* b) { return ZOrderBefore(a->GetZOrder(), b->GetZOrder()); });
  ++changes_;
  Rank();
}

void GameObjectCollection::Rank() {
  by_id_.clear();
  rank_.clear();
  next_rank_ = 0;
  for (GameObject*& go : objects_) {
    const uint64_t rank = next_rank_++;
    rank_[&go] = rank;
    by_id_[go->GetId()][rank] = go;
  }
}

}  // namespace Zarnith

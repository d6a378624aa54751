#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/check.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

class ILevel;

// The objects of one layer in update order, indexed by type id, with a resumable enumerator.
// Owns the objects it still holds when destroyed.
class GameObjectCollection {
 public:
  using Position = std::list<GameObject*>::iterator;

  GameObjectCollection() = default;
  GameObjectCollection(const GameObjectCollection&) = delete;
  GameObjectCollection& operator=(const GameObjectCollection&) = delete;
  ~GameObjectCollection();

  // Appends; keep the position, it is what Delete takes.
  Position Add(GameObject* go);
  // Removes without deleting the object. An enumerator or update pass standing on it moves
  // to the next one.
  void Delete(Position pos);
  void Update(float dt, ILevel* level);

  void InitEnumerator() { cursor_ = objects_.begin(); }
  bool GetNext(GameObject** out);

  // Stable: objects of equal z order keep their order.
  void ZSort();

  // Calls f(object) for every object of the type id, in collection order. f may add objects
  // (they come last) and take any out.
  template <class F>
  void EnumerateById(int id, F&& f) {
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return;
    const std::map<uint64_t, GameObject*>& of_id = it->second;
    for (auto at = of_id.begin(); at != of_id.end();) {
      const uint64_t rank = at->first;
      GameObject* go = at->second;
      ZN_CHECK_MSG(go->GetId() == id, "go->GetId() == id");
      f(go);
      at = of_id.upper_bound(rank);
    }
  }

  const std::list<GameObject*>& GetObjects() const { return objects_; }

 private:
  void Rank();

  std::list<GameObject*> objects_;
  // Objects by type id, keyed by their rank in the list: a few objects of a type are found
  // without walking the whole layer. Ranks are keyed by the list element's address.
  std::map<int, std::map<uint64_t, GameObject*>> by_id_;
  std::unordered_map<const GameObject* const*, uint64_t> rank_;
  uint64_t next_rank_ = 0;
  Position cursor_ = objects_.end();
  Position update_next_ = objects_.end();
  // The object being updated, and whether its update took it out.
  Position updating_ = objects_.end();
  bool updating_gone_ = false;
  // What Update asks memory for ahead of the object it updates: good while ahead_changes_ is
  // changes_, a count of the list's changes.
  struct Ahead {
    const GameObject* go;
    const void* node;
  };
  static constexpr size_t kUpdateAhead = 8;
  std::vector<Ahead> ahead_;
  uint64_t changes_ = 0, ahead_changes_ = ~uint64_t(0);
};

}  // namespace Zarnith

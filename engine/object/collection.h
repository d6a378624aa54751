#pragma once
#include <list>
#include <map>
#include <set>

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

  // Calls f(object) for every object of the type id, in collection order.
  template <class F>
  void EnumerateById(int id, F&& f) {
    auto it = by_id_.find(id);
    if (it == by_id_.end() || it->second.empty()) return;
    const std::set<GameObject*>& of_id = it->second;
    for (GameObject* go : objects_) {
      if (!of_id.count(go)) continue;
      ZN_CHECK_MSG(go->GetId() == id, "go->GetId() == id");
      f(go);
    }
  }

  const std::list<GameObject*>& GetObjects() const { return objects_; }

 private:
  std::list<GameObject*> objects_;
  std::map<int, std::set<GameObject*>> by_id_;
  Position cursor_ = objects_.end();
  Position update_next_ = objects_.end();
  // The object being updated, and whether its update took it out.
  Position updating_ = objects_.end();
  bool updating_gone_ = false;
};

}  // namespace Zarnith

#include "engine/object/collection.h"

namespace Zarnith {

GameObjectCollection::~GameObjectCollection() {
  for (GameObject* go : objects_) delete go;
}

GameObjectCollection::Position GameObjectCollection::Add(GameObject* go) {
  by_id_[go->GetId()].insert(go);
  return objects_.insert(objects_.end(), go);
}

void GameObjectCollection::Delete(Position pos) {
  by_id_[(*pos)->GetId()].erase(*pos);
  if (cursor_ == pos) ++cursor_;
  objects_.erase(pos);
}

void GameObjectCollection::Update(float dt, ILevel*) {
  for (GameObject* go : objects_) go->Update(dt);
}

bool GameObjectCollection::GetNext(GameObject** out) {
  if (cursor_ == objects_.end()) return false;
  *out = *cursor_++;
  return true;
}

void GameObjectCollection::ZSort() {
  // list::sort is stable and moves nodes, so positions held by the level stay valid.
  objects_.sort([](GameObject* a, GameObject* b) { return ZOrderBefore(a->GetZOrder(), b->GetZOrder()); });
}

}  // namespace Zarnith

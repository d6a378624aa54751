/*
 * Builds game objects by type id from a table filled from (id, creator) pairs. The constructor
 * checks the list for repeated ids before filling the map, then takes the id list from the map, so
 * ids come out ascending. Create looks the id up, constructs the object, checks its id and gives
 * it defaults before the caller sees it.
 */
#include "engine/object/factory.h"

#include <cstdio>
#include <set>

#include "engine/core/check.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

GameObject* GameObjectFactory::CreateObject(int) { return nullptr; }
std::vector<int> GameObjectFactory::GetIds() { return {}; }
GameObjectFactory::~GameObjectFactory() = default;

bool _CheckUniqueIds(const ObjectCreatorList& creators) {
  std::set<int> seen;
  bool result = true;
  for (const auto& c : creators) {
    if (seen.insert(c.first).second) continue;
    fprintf(stderr, "Duplicated id: %d\n", c.first);
    result = false;
  }
  // Checked after the loop, so one run prints all the clashes.
  ZN_CHECK(result);
  return result;
}

std::vector<int> _ObjectsMapKeys(const ObjectCreatorMap& creators) {
  std::vector<int> keys;
  keys.reserve(creators.size());
  for (const auto& c : creators) keys.push_back(c.first);
  return keys;
}

ObjectCreatorTable::ObjectCreatorTable(const ObjectCreatorList& list) {
  _CheckUniqueIds(list);
  creators.insert(list.begin(), list.end());
  ids = _ObjectsMapKeys(creators);
}

GameObject* ObjectCreatorTable::Create(int id) const {
  auto it = creators.find(id);
  if (it == creators.end()) return nullptr;
  GameObject* go = it->second();
  ZN_CHECK_MSG(go->GetId() == id, "created object answers the id it was created for");
  // The field table is the one place a family states its defaults.
  go->AssignDefaults();
  return go;
}

}  // namespace Zarnith

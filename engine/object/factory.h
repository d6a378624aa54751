#pragma once
#include <map>
#include <utility>
#include <vector>

namespace Zarnith {

class GameObject;

using ObjectCreator = GameObject* (*)();
using ObjectCreatorList = std::vector<std::pair<int, ObjectCreator>>;
using ObjectCreatorMap = std::map<int, ObjectCreator>;

// Creates objects by type id. Every family has one; the caller owns what it returns.
class GameObjectFactory {
 public:
  virtual GameObject* CreateObject(int id);
  virtual std::vector<int> GetIds();
  virtual ~GameObjectFactory();
};

// The pair (type id, creator) of an object class. The id is the class's constant kTypeId, so
// building a family's table constructs no object.
template <class T>
std::pair<int, ObjectCreator> MakeObjectCreator() {
  return {T::kTypeId, []() -> GameObject* { return new T(); }};
}

// Prints "Duplicated id: %d" for every repeated id, then stops the program if there was one.
bool _CheckUniqueIds(const ObjectCreatorList& creators);
std::vector<int> _ObjectsMapKeys(const ObjectCreatorMap& creators);

// A family's table: the creators by id (a repeated id keeps its first creator) and the ids.
struct ObjectCreatorTable {
  explicit ObjectCreatorTable(const ObjectCreatorList& creators);
  // Null for an id the table does not hold. Checks that the object answers its id; the object
  // starts with its fields' defaults.
  GameObject* Create(int id) const;

  ObjectCreatorMap creators;
  std::vector<int> ids;
};

// A family's factory that answers from its table of creators.
class TableFactory : public GameObjectFactory {
 public:
  explicit TableFactory(const ObjectCreatorTable& table) : table_(table) {}
  GameObject* CreateObject(int id) override { return table_.Create(id); }
  std::vector<int> GetIds() override { return table_.ids; }

 private:
  const ObjectCreatorTable& table_;
};

}  // namespace Zarnith

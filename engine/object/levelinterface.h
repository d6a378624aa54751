#pragma once
#include <cstdint>
#include <string>

namespace Zarnith {

class GameObject;
class IDictionary;
class MapFuncDictionary;
class World;

// What the object model needs of the level that holds an object. The level implements it;
// a level is itself the dictionary of its local variables and its function dictionary.
class ILevel {
 public:
  virtual ~ILevel() = default;
  virtual IDictionary* GetLocalVars() = 0;
  // The engine's variables, which every level sees as its global variables.
  virtual IDictionary* GetGlobalVars() = 0;
  virtual MapFuncDictionary* GetFuncDictionary() = 0;
  // Null when no object has that instance name.
  virtual GameObject* GetNamedObject(const std::string& name) = 0;
  // Makes the name map follow the object's current instance name.
  virtual void UpdateNamed(GameObject* go) = 0;
  // The collision world of a layer; stops the program when the layer does not exist.
  virtual World* GetWorld(uint32_t layer) = 0;
};

}  // namespace Zarnith

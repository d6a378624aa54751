#pragma once
// Checks a level source against the object types the game registers, and lists those types
// for level makers.
#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/object/factory.h"
#include "engine/object/field.h"

struct lua_State;

namespace Zarnith {

class GameObject;
class ResourceKinds;

struct ObjectTypeDesc {
  int id = 0;
  std::string class_name;
  std::string family;
  // The type's fields as its Describe registered them (go_metadata keeps the list).
  const FieldList* fields = nullptr;
  std::unordered_map<std::string, const FieldDescr*> by_name;
};

class ObjectTypes {
 public:
  // Keeps the factory and describes every type it makes that no family added before makes:
  // the engine asks its factories in the order they were added.
  void AddFamily(const std::string& family, std::unique_ptr<GameObjectFactory> factory);
  const ObjectTypeDesc* Find(int id) const;
  const std::map<int, ObjectTypeDesc>& All() const { return types_; }
  // A new object of the type as the engine makes it (the first family that makes one), owned
  // by the caller; null when no family does.
  GameObject* Create(int id) const;

 private:
  std::map<int, ObjectTypeDesc> types_;
  std::vector<std::unique_ptr<GameObjectFactory>> factories_;
};

// The engine's own types and every game family's, as the program registers them.
ObjectTypes GameObjectTypes();

// What a field's source value must be, e.g. "an unsigned integer" or "a texture name".
std::string FieldKindPhrase(const FieldDescr& f);
// The same in a word or two, for the listing: "u32", "texture", "record {x, y, z}"...
std::string FieldKindName(const FieldDescr& f);

// Every problem of the level's objects, one line each, "<file>: layer ..., object ..., field
// ...: what is wrong": an unknown type id, a field the type does not describe or holds only
// at run time, a value of the wrong kind, a number that is not finite or beyond a float, a
// script that does not compile, a resource name outside the game's data or not in its plain
// form, an instance name another object of the level holds, and an object that the engine's
// own load of the level would drop (its type's load refuses the data). A source whose outline
// is malformed (layers, ids) is left to CompileLevel to refuse.
class LevelChecker {
 public:
  // With a data root (the folder the game's data names are relative to, as the engine reads
  // it with -realfs), every resource name must name a file there that loads as the field's
  // kind of resource.
  explicit LevelChecker(const ObjectTypes& types, const std::string& data_root = "");
  ~LevelChecker();
  LevelChecker(const LevelChecker&) = delete;
  LevelChecker& operator=(const LevelChecker&) = delete;

  std::vector<std::string> Check(const Json::Value& src, const std::string& file);

 private:
  // Empty when the value is of the field's kind, else what is wrong with it.
  std::string CheckValue(const FieldDescr& f, const Json::Value& v);
  // Empty when the name may name a resource of the class, else what is wrong with it.
  std::string CheckResourceName(const std::string& name, uint32_t res_class);
  // Loads the objects that passed the checks (`passed`, per layer and object) as the engine
  // loads the level, and adds a line for each one it drops.
  void LoadObjects(const Json::Value& src, const std::vector<std::vector<char>>& passed,
                   const std::string& file, std::vector<std::string>& out);

  const ObjectTypes& types_;
  std::unique_ptr<ResourceKinds> kinds_;  // made at the first resource name to check
  std::string data_root_;
  lua_State* lua_ = nullptr;  // compiles scripts, runs none
};

// The listing of every type, in Markdown: id, class name, family, and the fields a level
// sets (name, kind, default).
std::string ObjectTypesListing(const ObjectTypes& types);

}  // namespace Zarnith

// Engine-wide requests of an editing host. Levels answer their own (Level::QueryInfo).
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/engine/engine.h"
#include "engine/level/level.h"
#include "engine/object/factory.h"
#include "engine/object/field.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {

// The type name a factory's object gives itself, for naming a clash.
std::string TypeName(GameObjectFactory* factory, int id) {
  // Asks this one factory directly, since CreateObject would settle on a single provider of the id
  // and the two sides of a clash could not be told apart.
  std::unique_ptr<GameObject> go(factory->CreateObject(id));
  if (!go) return "<CreateObject failed>";
  // Descriptions are looked up by id, and both sides of a clash use the same one, so the earlier
  // description is dropped before this object gives its own.
  GameObject::ClearMetadata(id);
  go->Describe();
  go.reset();
  Json::Value d = GetObjectDescription(id);
  if (!d.isObject()) return "<No description>";
  const Json::Value& name = d["name"];
  return name.isString() ? name.asString() : "<Invalid description>";
}

}  // namespace

// Answers a sorted array of ids, or an error object at the first clash. With factory 0 giving 1
// and 2 and factory 1 giving 2 and 3, the answer names id 2 and id 3 is not reached. An id listed
// twice by one factory counts as a clash too.
Json::Value Engine::ListObjectIds() {
  std::map<int, size_t> owner;
  for (size_t i = 0; i < go_factories_.size(); ++i) {
    for (int id : go_factories_[i]->GetIds()) {
      auto seen = owner.find(id);
      if (seen == owner.end()) {
        owner[id] = i;
        continue;
      }
      // A clash is a fault of the registered families; the host is told which id it is and
      // keeps running.
      std::string first = TypeName(go_factories_[seen->second], id);
      std::string second = TypeName(go_factories_[i], id);
      fprintf(stderr, "*** Conflicting object ID: %d\n", id);
      fprintf(stderr, "First occurrence: factory #%d, name = '%s'\n",
              static_cast<int>(seen->second), first.c_str());
      fprintf(stderr, "This occurrence: factory #%d, name = %s\n", static_cast<int>(i),
              second.c_str());
      Json::Value error(Json::objectValue);
      error["error"] = "Conflicting object ID: " + std::to_string(id);
      error["id"] = id;
      return error;
    }
  }
  // An id found both in a factory and in a library is listed once and is no clash, as CreateObject
  // lets the library win.
  std::set<int> ids;
  for (const auto& entry : owner) ids.insert(entry.first);
  for (const auto& entry : library_ids_) ids.insert(entry.first);
  Json::Value out(Json::arrayValue);
  for (int id : ids) out.append(id);
  return out;
}

Json::Value Engine::DescribeErrorState() {
  Json::Value out = error_._serialize();
  // An unloaded level leaves the error without one.
  if (error_.code == 0 || !error_.level) return out;
  out["level_source"] = error_.level->GetSource();
  // The object may have gone since the error was recorded; the answer then carries its handle but
  // no name.
  if (GameObject* go = error_.level->GetObjectByHandle(error_.obj_handle)) {
    std::string name = go->GetName();
    if (!name.empty()) out["object_name"] = name;
  }
  return out;
}

Json::Value Engine::QueryInfo(const Json::Value& request) {
  // The object test comes first because a JSON value of another kind cannot be indexed by key; a
  // missing type reads as null and fails the string test.
  if (!request.isObject() || !request["type"].isString()) return Json::Value();
  const std::string type = request["type"].asString();
  if (type == "list_obj_ids") return ListObjectIds();
  if (type == "describe_obj_id") {
    const Json::Value& id = request["id"];
    if (!id.isInt()) return Json::Value();
    // An object is created just to describe itself and is destroyed before the answer is read, as
    // the description is stored under the id and not in the object.
    std::unique_ptr<GameObject> go(CreateObject(id.asInt()));
    if (!go) return Json::Value();
    go->Describe();
    go.reset();
    return GetObjectDescription(id.asInt());
  }
  // The engine is itself the dictionary of global variables, so these two requests go to its own
  // methods.
  if (type == "gvars") return Serialize();
  if (type == "set_gvar") return SetVariable(request);
  if (type == "savedata") return GetSaveData()->GetDict().Serialize();
  if (type == "set_savedata") return GetSaveData()->GetDict().SetVariable(request);
  if (type == "error_state") return DescribeErrorState();
  if (type == "clear_error_state") {
    ClearErrorState();
    return true;
  }
  if (type == "advance_sound") {
    const Json::Value& dt = request["dt"];
    // A missing or non-numeric dt answers false, not the null that other malformed requests get.
    if (!dt.isNumeric()) return false;
    for (Level* level : levels_->GetLevels()) level->AdvanceSound(dt.asFloat());
    return true;
  }
  return Json::Value();
}

}  // namespace Zarnith

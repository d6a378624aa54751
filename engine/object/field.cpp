/*
 * Keeps the process-wide registries of field lists and display names and answers queries on them
 * by type id.
 */
#include "engine/object/field.h"

#include <cmath>

namespace Zarnith {

std::map<int, FieldList> go_metadata;
std::map<int, std::string> go_names;

const FieldList* GetObjectFields(int id) {
  // Uses find, because operator[] would add an empty list and make an undescribed type look
  // described.
  auto it = go_metadata.find(id);
  return it == go_metadata.end() ? nullptr : &it->second;
}

Json::Value GetObjectDescription(int id) {
  const FieldList* fields = GetObjectFields(id);
  if (!fields) return Json::Value();
  Json::Value out(Json::objectValue);
  auto name = go_names.find(id);
  // A described type without a display name still gets a description, with an empty name.
  out["name"] = name == go_names.end() ? std::string() : name->second;
  Json::Value& list = out["fields"] = Json::Value(Json::arrayValue);
  for (const FieldDescr& f : *fields) {
    Json::Value item(Json::objectValue);
    item["name"] = f.name;
    item["type"] = static_cast<int>(f.type);
    item["flags"] = f.flags;
    item["initval"] = f.initval;
    item["metadata"] = f.metadata;
    item["dynamic"] = f.dynamic;
    list.append(item);
  }
  return out;
}

bool JsonNumbersFinite(const Json::Value& v) {
  switch (v.type()) {
    case Json::realValue:
      return std::isfinite(v.asDouble());
    case Json::arrayValue:
    case Json::objectValue:
      // Stops at the first bad number: [1, [2, NaN]] fails, an empty array passes.
      for (const Json::Value& item : v)
        if (!JsonNumbersFinite(item)) return false;
      return true;
    default:
      return true;
  }
}

}  // namespace Zarnith

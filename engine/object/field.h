#pragma once
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

class GameObject;
class ReadStream;

// Type codes of reflected fields, as an editing host sees them.
enum FieldTypeCode : uint32_t {
  kFieldInt = 0,  // int, enumerations and every type without a code of its own
  kFieldFloat = 1,
  kFieldU32 = 2,
  kFieldVector2 = 3,
  kFieldColor = 4,
  kFieldBool = 5,
  kFieldResource = 6,
  kFieldString = 7,
  kFieldScript = 8,
  kFieldPolylineNodes = 9,
  kFieldName = 10,
  kFieldSpline = 11,
};

// Flag bit of a position that an editor may move (a translate accessor exists).
constexpr uint32_t kFieldTranslatable = 1;

// One reflected field of an object class.
struct FieldDescr {
  using AssignFn = std::function<bool(GameObject*, const Json::Value&)>;
  using GetFn = std::function<Json::Value(GameObject*)>;
  using LoadFn = std::function<bool(GameObject*, ReadStream*, uint32_t)>;
  using TranslateFn = std::function<void(GameObject*, const znVector2&)>;
  using CanonFn = std::function<Json::Value(const Json::Value&)>;
  using FiniteFn = std::function<bool(GameObject*)>;

  uint32_t flags = 0;
  std::string name;
  std::string metadata;
  Json::Value initval;
  uint32_t type = 0;
  AssignFn assign;
  GetFn get;
  LoadFn load;
  TranslateFn translate;
  bool dynamic = false;
  // A JSON value in the form the get accessor would write it after assigning it (so that 7
  // and 7.0 compare equal for a float field); null when it cannot be assigned.
  CanonFn canonical;
  // Whether every number the member holds is finite; null for members that hold none.
  FiniteFn finite;
  // Does what assign(go, initval) does, from a member value made from initval once; null where
  // assigning a value might leave part of the member as it was, or initval does not assign.
  using DefaultFn = std::function<bool(GameObject*)>;
  DefaultFn assign_initval;
  // Makes assign_initval for an initval (kept together by AddField and FieldDefVal).
  std::function<DefaultFn(const Json::Value&)> make_assign_initval;
  // The index of the field that stands at this one's place when the type's fields are put in
  // name order (as an object's members are); kept by AddFieldDescriptor.
  uint32_t by_name = 0;
};

using FieldList = std::vector<FieldDescr>;

// Assigns the field's initval to go: from the value made once where there is one, else as
// assign does (the reference).
inline bool AssignInitval(const FieldDescr& f, GameObject* go) {
  return f.assign_initval ? f.assign_initval(go) : f.assign(go, f.initval);
}

// The member of json named as each field (null where there is none), into out[0..size): one
// walk through both in name order. json is an object.
void FindFieldMembers(const FieldList& fields, const Json::Value& json, const Json::Value** out);
// The same, asking json for each field in turn: the reference for FindFieldMembers.
void FindFieldMembersPlain(const FieldList& fields, const Json::Value& json, const Json::Value** out);

// Process-wide registries, keyed by type id; filled the first time a type is described.
extern std::map<int, FieldList> go_metadata;
extern std::map<int, std::string> go_names;

// {"name", "fields": [{"name", "type", "flags", "initval", "metadata", "dynamic"}...]}, or null
// when the type was never described.
Json::Value GetObjectDescription(int id);
const FieldList* GetObjectFields(int id);

// Whether every number in the value, at any depth, is finite.
bool JsonNumbersFinite(const Json::Value& v);

}  // namespace Zarnith

#include "tools/levelc/levelcheck.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "engine/data/records.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/script/computation.h"
#include "testbed/Zarnith/gamefamilies.h"

namespace Zarnith {

// ---- the types -------------------------------------------------------------------------------

void ObjectTypes::AddFamily(const std::string& family, GameObjectFactory& factory) {
  for (int id : factory.GetIds()) {
    if (types_.count(id)) continue;
    std::unique_ptr<GameObject> go(factory.CreateObject(id));
    if (!go) continue;
    go->Describe();
    go.reset();
    const FieldList* fields = GetObjectFields(id);
    if (!fields) continue;
    ObjectTypeDesc& t = types_[id];
    t.id = id;
    auto name = go_names.find(id);
    t.class_name = name == go_names.end() ? "" : name->second;
    t.family = family;
    t.fields = fields;
    // Lookups by name take the first field of that name, as the object's own do.
    for (const FieldDescr& f : *fields) t.by_name.emplace(f.name, &f);
  }
}

const ObjectTypeDesc* ObjectTypes::Find(int id) const {
  auto it = types_.find(id);
  return it == types_.end() ? nullptr : &it->second;
}

ObjectTypes GameObjectTypes() {
  ObjectTypes types;
  GOFactoryCore core;
  types.AddFamily("engine", core);
  for (const ObjectFamily& f : MakeGameFamilies()) {
    std::unique_ptr<GameObjectFactory> owned(f.factory);
    types.AddFamily(f.name, *owned);
  }
  return types;
}

// ---- kinds of fields ---------------------------------------------------------------------------

namespace {

const char* ResourceClassName(uint32_t flags) {
  static const char* const kNames[] = {"sound",  "music",         "texture", "font",
                                       "mesh",   "animated mesh", "wire"};
  return flags < sizeof kNames / sizeof kNames[0] ? kNames[flags] : "resource";
}

// A record's members as its default shows them: "{x, y, z}".
std::string RecordMembers(const Json::Value& def) {
  std::string out = "{";
  for (const std::string& m : def.getMemberNames()) out += (out.size() > 1 ? ", " : "") + m;
  return out + "}";
}

}  // namespace

std::string FieldKindName(const FieldDescr& f) {
  switch (f.type) {
    case kFieldInt:
      if (f.initval.isObject()) return "record " + RecordMembers(f.initval);
      if (f.initval.isArray()) return "list";
      return "integer";
    case kFieldFloat: return "number";
    case kFieldU32: return "u32";
    case kFieldVector2: return "vector {x, y}";
    case kFieldColor: return "colour";
    case kFieldBool: return "bool";
    case kFieldResource: return ResourceClassName(f.flags);
    case kFieldString: return "string";
    case kFieldScript: return "Lua script";
    case kFieldPolylineNodes: return "node list";
    case kFieldName: return "instance name";
    case kFieldSpline: return "spline {a, b}";
    default: return "type " + std::to_string(f.type);
  }
}

std::string FieldKindPhrase(const FieldDescr& f) {
  switch (f.type) {
    case kFieldInt:
      if (f.initval.isObject()) return "a record " + RecordMembers(f.initval) + " with every member";
      if (f.initval.isArray()) return "a list like its default " + JsonToText(f.initval);
      return "an integer the field can hold";
    case kFieldFloat: return "a number";
    case kFieldU32: return "an unsigned integer (0 to 4294967295)";
    case kFieldVector2: return "a vector {\"x\": number, \"y\": number}";
    case kFieldColor: return "a colour, an unsigned integer 0xAARRGGBB";
    case kFieldBool: return "true or false";
    case kFieldResource: {
      const std::string what = ResourceClassName(f.flags);
      return (what[0] == 'a' ? "an " : "a ") + what + " name (a string)";
    }
    case kFieldString: return "a string";
    case kFieldScript: return "a Lua script (a string)";
    case kFieldPolylineNodes: return "a node list [{\"p\": {\"x\", \"y\"}, \"r\": number}...]";
    case kFieldName: return "an instance name (a string)";
    case kFieldSpline: return "a spline {\"a\": {\"x\", \"y\"}, \"b\": {\"x\", \"y\"}}";
    default: return "a value of type code " + std::to_string(f.type);
  }
}

// ---- checking ---------------------------------------------------------------------------------

namespace {

std::string Quoted(const std::string& s) { return JsonToText(Json::Value(s)); }

// A value as the maker wrote it, cut short when long.
std::string Shown(const Json::Value& v) {
  std::string text = JsonToText(v);
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The field a misspelt name most likely meant: the nearest within two edits.
std::string Nearest(const ObjectTypeDesc& type, const std::string& name) {
  std::string best;
  size_t best_d = 3;
  for (const FieldDescr& f : *type.fields) {
    if (f.dynamic) continue;
    size_t d = EditDistance(name, f.name);
    if (d < best_d) {
      best_d = d;
      best = f.name;
    }
  }
  return best;
}

std::string TypeName(const ObjectTypeDesc& type) {
  return type.class_name.empty() ? "type " + std::to_string(type.id)
                                 : type.class_name + " (type " + std::to_string(type.id) + ")";
}

}  // namespace

LevelChecker::LevelChecker(const ObjectTypes& types) : types_(types), lua_(luaL_newstate()) {}

LevelChecker::~LevelChecker() {
  if (lua_) lua_close(lua_);
}

std::string LevelChecker::CheckValue(const FieldDescr& f, const Json::Value& v) {
  bool ok;
  if (f.type == kFieldResource) {
    // Names are looked up when the level loads; a missing resource falls back, not fails.
    ok = v.isString();
  } else if (f.type == kFieldScript) {
    if (!v.isString()) return Shown(v) + " is not " + FieldKindPhrase(f);
    const std::string text = v.asString();
    if (text.empty() || !lua_) return "";
    if (luaL_loadbufferx(lua_, text.data(), text.size(), "=script", "t") == LUA_OK) {
      lua_pop(lua_, 1);
      return "";
    }
    std::string why = lua_tostring(lua_, -1) ? lua_tostring(lua_, -1) : "?";
    lua_pop(lua_, 1);
    return "the script does not compile: " + why;
  } else {
    // The field's own conversion, on a scratch member: exactly what loading the level accepts.
    ok = f.canonical && !f.canonical(v).isNull();
    // In a long node list, the node that is wrong.
    if (!ok && f.type == kFieldPolylineNodes && v.isArray()) {
      for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        Json::Value one(Json::arrayValue);
        one.append(v[i]);
        if (f.canonical(one).isNull())
          return "node " + std::to_string(i) + " " + Shown(v[i]) +
                 " is not {\"p\": {\"x\": number, \"y\": number}, \"r\": number}";
      }
    }
  }
  return ok ? "" : Shown(v) + " is not " + FieldKindPhrase(f);
}

std::vector<std::string> LevelChecker::Check(const Json::Value& src, const std::string& file) {
  std::vector<std::string> out;
  if (!src.isObject()) return out;
  const Json::Value& layers = src["layers"];
  if (!layers.isArray()) return out;
  Json::ArrayIndex li = 0;
  for (auto layer = layers.begin(); layer != layers.end(); ++layer, ++li) {
    if (!layer->isObject()) continue;
    const Json::Value& objects = (*layer)["objects"];
    if (!objects.isArray()) continue;
    // Names are put together only for a problem: most objects have none.
    auto layer_text = [&] {
      const Json::Value& name = (*layer)["name"];
      return file + ": layer " + (name.isString() ? Quoted(name.asString()) : std::to_string(li));
    };
    Json::ArrayIndex oi = 0;
    for (auto obj = objects.begin(); obj != objects.end(); ++obj, ++oi) {
      if (!obj->isObject() || !(*obj)["id"].isInt()) continue;
      const int id = (*obj)["id"].asInt();
      const std::string type_text = " (type " + std::to_string(id) + ")";
      Json::Value parsed;
      const Json::Value* fields = &(*obj)["fields"];
      if (obj->isMember("text")) {
        if (!(*obj)["text"].isString()) continue;
        if (!JsonFromText((*obj)["text"].asString(), parsed) || !parsed.isObject()) {
          out.push_back(layer_text() + ", object " + std::to_string(oi) + type_text +
                        ": its text is not a JSON object");
          continue;
        }
        fields = &parsed;
      }
      if (!fields->isNull() && !fields->isObject()) continue;
      auto where = [&] {
        const Json::Value& name = (*fields)["name"];
        return layer_text() + ", object " +
               (name.isString() && !name.asString().empty() ? Quoted(name.asString())
                                                            : std::to_string(oi)) +
               type_text;
      };
      const ObjectTypeDesc* type = types_.Find(id);
      if (!type) {
        out.push_back(where() + ": no object type has id " + std::to_string(id) +
                      " (znlevelc types lists them)");
        continue;
      }
      if (fields->isNull()) continue;
      for (auto it = fields->begin(); it != fields->end(); ++it) {
        const std::string key = it.name();
        auto at = [&] { return where() + ", field " + Quoted(key) + ": "; };
        auto f = type->by_name.find(key);
        if (f == type->by_name.end()) {
          std::string near = Nearest(*type, key);
          out.push_back(at() + TypeName(*type) + " has no such field" +
                        (near.empty() ? "" : "; did you mean " + Quoted(near) + "?"));
          continue;
        }
        if (f->second->dynamic) {
          out.push_back(at() + "run-time state of " + TypeName(*type) + ", never read from a level");
          continue;
        }
        std::string why = CheckValue(*f->second, *it);
        if (!why.empty()) out.push_back(at() + why);
      }
    }
  }
  return out;
}

// ---- the listing ------------------------------------------------------------------------------

namespace {

std::string Cell(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string DefaultText(const FieldDescr& f) {
  std::string text = JsonToText(f.initval);
  if (f.type == kFieldColor && f.initval.isUInt()) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", f.initval.asUInt());
    text += std::string(" (") + hex + ")";
  }
  return text;
}

}  // namespace

std::string ObjectTypesListing(const ObjectTypes& types) {
  std::ostringstream os;
  os << "# Object types\n\n"
        "Every object type the game registers, as `znlevelc types` prints it from the types'\n"
        "own descriptions (this page is generated: a test checks it matches). A level source\n"
        "names an object's type by its id and may set any field listed here; a field it leaves\n"
        "out keeps the default shown. Run-time state is not listed: levels never set it.\n\n"
        "| id | class | family |\n|---|---|---|\n";
  for (const auto& entry : types.All()) {
    const ObjectTypeDesc& t = entry.second;
    os << "| [" << t.id << "](#type-" << t.id << ") | " << t.class_name << " | " << t.family
       << " |\n";
  }
  for (const auto& entry : types.All()) {
    const ObjectTypeDesc& t = entry.second;
    os << "\n## <a id=\"type-" << t.id << "\"></a>" << t.id << " " << t.class_name << " ("
       << t.family << ")\n\n| field | kind | default |\n|---|---|---|\n";
    for (const FieldDescr& f : *t.fields) {
      if (f.dynamic) continue;
      os << "| " << Cell(f.name) << " | " << Cell(FieldKindName(f)) << " | `"
         << Cell(DefaultText(f)) << "` |\n";
    }
  }
  return os.str();
}

}  // namespace Zarnith

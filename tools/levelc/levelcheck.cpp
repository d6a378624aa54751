#include "tools/levelc/levelcheck.h"

#include <lauxlib.h>
#include <lua.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "engine/core/system.h"
#include "engine/data/records.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "engine/resource/resource.h"
#include "engine/script/computation.h"
#include "engine/script/script.h"
#include "testbed/Zarnith/gamefamilies.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "tools/levelc/levelsource.h"
#include "tools/levelc/resourcekind.h"

namespace Zarnith {

// ---- the types -------------------------------------------------------------------------------

void ObjectTypes::AddFamily(const std::string& family, std::unique_ptr<GameObjectFactory> owned) {
  GameObjectFactory& factory = *owned;
  factories_.push_back(std::move(owned));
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

GameObject* ObjectTypes::Create(int id) const {
  for (const std::unique_ptr<GameObjectFactory>& f : factories_)
    if (GameObject* go = f->CreateObject(id)) return go;
  return nullptr;
}

ObjectTypes GameObjectTypes() {
  ObjectTypes types;
  types.AddFamily("engine", std::make_unique<GOFactoryCore>());
  for (const ObjectFamily& f : MakeGameFamilies())
    types.AddFamily(f.name, std::unique_ptr<GameObjectFactory>(f.factory));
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

std::string LayerText(const Json::Value& layer, Json::ArrayIndex index) {
  const Json::Value& name = layer["name"];
  return "layer " + (name.isString() ? Quoted(name.asString()) : std::to_string(index));
}

// The object's fields: its "fields", or its old "text" form read into `parsed`. Null when the
// object has neither in a usable form (no fields at all gives an empty object).
const Json::Value* ObjectFields(const Json::Value& obj, Json::Value& parsed) {
  if (obj.isMember("text")) {
    if (!obj["text"].isString() || !JsonFromText(obj["text"].asString(), parsed) || !parsed.isObject())
      return nullptr;
    return &parsed;
  }
  const Json::Value& fields = obj["fields"];
  if (fields.isNull()) {
    parsed = Json::Value(Json::objectValue);
    return &parsed;
  }
  return fields.isObject() ? &fields : nullptr;
}

// "layer "play", object "player" (type 10)": by its name when it has one, else its index.
std::string ObjectText(const std::string& layer_text, Json::ArrayIndex index, int id,
                       const Json::Value* fields) {
  const Json::Value& name = fields ? (*fields)["name"] : Json::Value::nullSingleton();
  return layer_text + ", object " +
         (name.isString() && !name.asString().empty() ? Quoted(name.asString()) : std::to_string(index)) +
         " (type " + std::to_string(id) + ")";
}

// The engine as a level's objects see it while they load: it makes objects as the program
// does; it has no window, sound, input or other levels.
class LoadingEngine : public IEngineServices {
 public:
  explicit LoadingEngine(const ObjectTypes& types) : types_(types) {}
  GameObject* CreateObject(int id) override { return types_.Create(id); }

 private:
  const ObjectTypes& types_;
};

// Resource names become the engine's ids, but nothing is loaded: no object's load depends on
// what a resource holds, and the compiler draws and plays nothing.
class NamesOnlyCatalog : public IResourceCatalog {
 public:
  uint32_t GetResId(const char* name, uint32_t res_class) override {
    return ResourceManager::GetInstance().GetResId(name, static_cast<ZNResourceClass>(res_class));
  }
  std::string GetResName(uint32_t id) override { return ResourceManager::GetInstance().GetResName(id); }
  void AddUser(uint32_t) override {}
  void RemoveUser(uint32_t) override {}
};

// Objects give the reasons they refuse their data on standard error; while a level loads here,
// that goes to a scratch file, and what one object said is read back when it is refused.
class ErrorCapture {
 public:
  ErrorCapture() : file_(std::tmpfile()) {
    if (!file_) return;
    std::fflush(stderr);
    saved_ = dup(2);
    if (saved_ < 0 || dup2(fileno(file_), 2) < 0) Restore();
  }
  ~ErrorCapture() {
    Restore();
    if (file_) std::fclose(file_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // Where the next object's words begin; the file starts over once it holds much.
  void Mark() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    mark_ = lseek(fileno(file_), 0, SEEK_CUR);
    if (mark_ > kStartOverAt && ftruncate(fileno(file_), 0) == 0) mark_ = lseek(fileno(file_), 0, SEEK_SET);
  }
  // The lines printed since Mark, joined with "; ", cut short when long.
  std::string Said() {
    if (saved_ < 0 || mark_ < 0) return std::string();
    std::fflush(stderr);
    std::string text(kMostShown + 1, '\0');
    ssize_t n = pread(fileno(file_), &text[0], text.size(), mark_);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out += (out.empty() ? "" : "; ") + line;
    return out.size() > kMostShown ? out.substr(0, kMostShown - 3) + "..." : out;
  }

 private:
  static constexpr off_t kStartOverAt = 1 << 20;
  static constexpr size_t kMostShown = 300;

  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }

  FILE* file_ = nullptr;
  int saved_ = -1;
  off_t mark_ = -1;
};

// What the pass over a level's objects replaces while it runs, put back afterwards; the
// engine's Lua state, in which scripted objects compile their scripts as they load, is made
// for the pass when there is none.
class LoadingScope {
 public:
  explicit LoadingScope(IEngine* engine, IResourceCatalog* catalog)
      : engine_(GameObject::engine), catalog_(GOResource::catalog), own_lua_(!System::L) {
    GameObject::engine = engine;
    GOResource::catalog = catalog;
    if (own_lua_) System::Init(nullptr);
  }
  ~LoadingScope() {
    if (own_lua_) System::ShutDown();
    GameObject::engine = engine_;
    GOResource::catalog = catalog_;
  }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  IEngine* engine_;
  IResourceCatalog* catalog_;
  bool own_lua_;
};

}  // namespace

LevelChecker::LevelChecker(const ObjectTypes& types, const std::string& data_root)
    : types_(types), data_root_(data_root), lua_(System::NewCompilerState()) {}

LevelChecker::~LevelChecker() {
  if (lua_) lua_close(lua_);
}

std::string LevelChecker::CheckResourceName(const std::string& name, uint32_t res_class) {
  if (name.empty()) return "";
  if (const char* fault = ResourceManager::FaultText(ResourceManager::FaultOfName(name.c_str())))
    return Quoted(name) + " " + fault;
  const std::string path = name[0] == '$' ? name.substr(1) : name;
  // The package knows each file by one name only.
  const std::string plain = ResourceManager::PlainName(name);
  if (plain != name) return Quoted(name) + " is not written plainly: the game's data knows it as " + Quoted(plain);
  if (data_root_.empty()) return "";
  struct stat st;
  const std::string file = data_root_ + "/" + path;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return Quoted(name) + " names no file of the game's data in " + data_root_;
  if (!kinds_) kinds_.reset(new ResourceKinds(data_root_));
  return kinds_->Check(name, res_class);
}

std::string LevelChecker::CheckValue(const FieldDescr& f, const Json::Value& v) {
  bool ok;
  if (f.type == kFieldResource) {
    // A name the engine cannot find falls back to a stand-in when the level loads, so the
    // name is checked here.
    if (!v.isString()) return Shown(v) + " is not " + FieldKindPhrase(f);
    return CheckResourceName(v.asString(), f.flags);
  } else if (f.type == kFieldScript) {
    if (!v.isString()) return Shown(v) + " is not " + FieldKindPhrase(f);
    const std::string text = v.asString();
    if (text.empty() || !lua_) return "";
    std::string why;
    bool too_long = false;
    if (CompileScriptText(lua_, text, "=script", &why, &too_long)) return "";
    if (too_long)
      return "the script takes longer to compile than a run of a script may take (" +
             std::to_string(ScriptTimeBound()) + " ms): the engine refuses it when the level loads";
    return "the script does not compile: " + why;
  } else {
    // The field's own conversion, on a scratch member: exactly what loading the level accepts.
    const Json::Value taken = f.canonical ? f.canonical(v) : Json::Value();
    ok = !taken.isNull();
    // The engine would keep the default in its place.
    if (ok && f.finite && !JsonNumbersFinite(taken)) {
      const char* what = f.type == kFieldFloat ? " is " : " holds ";
      if (JsonNumbersFinite(v)) return Shown(v) + what + "a number beyond a float's range (about ±3.4e38)";
      return Shown(v) + (f.type == kFieldFloat ? " is not a finite number" : " holds a number that is not finite");
    }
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
  // Per layer, which objects passed every check above: those the engine is then asked to load.
  std::vector<std::vector<char>> passed(layers.size());
  // Where each instance name was first given: the level keeps it for that object only.
  std::unordered_map<std::string, std::pair<Json::ArrayIndex, Json::ArrayIndex>> holders;
  for (Json::ArrayIndex li = 0; li < layers.size(); ++li) {
    const Json::Value& layer = layers[li];
    if (!layer.isObject()) continue;
    const Json::Value& objects = layer["objects"];
    if (!objects.isArray()) continue;
    passed[li].assign(objects.size(), 0);
    // Names are put together only for a problem: most objects have none.
    auto layer_text = [&] { return file + ": " + LayerText(layer, li); };
    for (Json::ArrayIndex oi = 0; oi < objects.size(); ++oi) {
      const Json::Value& obj = objects[oi];
      if (!obj.isObject() || !obj["id"].isInt()) continue;
      const int id = obj["id"].asInt();
      Json::Value parsed;
      const Json::Value* fields = ObjectFields(obj, parsed);
      if (!fields) {
        if (obj["text"].isString())
          out.push_back(ObjectText(layer_text(), oi, id, nullptr) + ": its text is not a JSON object");
        continue;
      }
      auto where = [&] { return ObjectText(layer_text(), oi, id, fields); };
      const ObjectTypeDesc* type = types_.Find(id);
      if (!type) {
        out.push_back(where() + ": no object type has id " + std::to_string(id) +
                      " (znlevelc types lists them)");
        continue;
      }
      const size_t problems = out.size();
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
      const Json::Value& name = (*fields)["name"];
      if (name.isString() && !name.asString().empty()) {
        auto held = holders.emplace(name.asString(), std::make_pair(li, oi));
        if (!held.second) {
          const Json::ArrayIndex hl = held.first->second.first;
          out.push_back(where() + ": object " + std::to_string(held.first->second.second) + " of " +
                        LayerText(layers[hl], hl) +
                        " has this name already, and a level's names are unique");
        }
      }
      passed[li][oi] = out.size() == problems;
    }
  }
  LoadObjects(src, passed, file, out);
  return out;
}

void LevelChecker::LoadObjects(const Json::Value& src, const std::vector<std::vector<char>>& passed,
                               const std::string& file, std::vector<std::string>& out) {
  LevelFileBody body;
  std::string err;
  // A malformed outline is CompileLevel's to refuse.
  if (!ReadLevelSource(src, body, err)) return;
  const Json::Value& layers = src["layers"];
  LoadingEngine engine(types_);
  NamesOnlyCatalog names;
  LoadingScope scope(&engine, &names);
  // As the engine loads the level file: in order, each object in its layer of one level, whose
  // instance names it holds. Nothing more runs: the objects are never added to their layers,
  // so no script of the level runs here.
  Level level(&engine, static_cast<uint32_t>(body.layers.size()), nullptr, nullptr);
  ErrorCapture capture;
  for (uint32_t li = 0; li < body.layers.size(); ++li) {
    const std::vector<LevelObjectRecord>& records = body.layers[li].objects;
    for (uint32_t oi = 0; oi < records.size(); ++oi) {
      if (li >= passed.size() || oi >= passed[li].size() || !passed[li][oi]) continue;
      capture.Mark();
      std::string failure;
      Json::Value parsed;
      const Json::Value& obj = layers[li]["objects"][oi];
      auto where = [&] {
        return ObjectText(file + ": " + LayerText(layers[li], li), oi, records[oi].id, ObjectFields(obj, parsed));
      };
      if (!level.LoadObject(records[oi], kLevelVersion, li, &failure)) {
        std::string said = capture.Said();
        out.push_back(where() + ": the engine drops it when the level loads: " + (said.empty() ? failure : said));
        continue;
      }
      // The engine keeps such a polyline, for its collision too, but never draws its inside.
      auto* fill = dynamic_cast<GOFilledPolyline*>(level.QueuedObjects().back());
      if (fill && fill->IsClosed() && fill->tris.triangles.empty())
        out.push_back(where() + ": the engine cannot fill its outline: two edges cross or overlap (they may "
                                "meet only at points of the outline), or it encloses nothing");
    }
  }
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

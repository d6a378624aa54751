/*
 * Converts a level between its readable JSON source and the binary level file. Compiling runs in
 * two steps: the source is checked and read into a LevelFileBody, and only a complete body is
 * written to the stream. Dumping goes the other way, from stream to body to JSON of the same
 * shape, so a dump can be compiled again. Both directions share the camera key tables. A reader
 * stops at its first problem, puts the reason in the caller's error string and returns false.
 */
#include "tools/levelc/levelsource.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/data/dictionary.h"
#include "engine/data/records.h"
#include "engine/io/stream.h"
#include "engine/level/level_format.h"

namespace Zarnith {

namespace {

// Ties a JSON key to a camera member. ReadCamera and CameraSource both walk these tables, so a row
// added here is read and dumped alike.
struct CameraFloat {
  const char* key;
  float CameraInfo::*member;
};
const CameraFloat kCameraFloats[] = {
    {"x", &CameraInfo::x},           {"y", &CameraInfo::y},
    {"size", &CameraInfo::size},     {"aspect", &CameraInfo::aspect},
    {"fov", &CameraInfo::fov},       {"depth_near", &CameraInfo::depth_near},
    {"depth_far", &CameraInfo::depth_far}, {"z_far", &CameraInfo::z_far},
    {"z_near", &CameraInfo::z_near},
};
struct CameraFlag {
  const char* key;
  bool CameraInfo::*member;
};
const CameraFlag kCameraFlags[] = {{"perspective", &CameraInfo::perspective},
                                   {"pixel_snap", &CameraInfo::pixel_snap}};

// ---- reading the source ------------------------------------------------------------------

// Each getter leaves `out` alone when the member is absent and fails on a wrong type.
class SourceReader {
 public:
  // Keeps a reference to the caller's string, which must outlive the reader. ReadVariables writes
  // its own messages to that same string.
  explicit SourceReader(std::string& err) : err_(err) {}

  // Null passes because a section may be left out: looking up members of a null value gives null
  // again, so the getters then keep the defaults.
  bool Object(const Json::Value& v, const std::string& where) {
    return v.isNull() || v.isObject() || Fail(where, "an object");
  }
  // The engine keeps a camera, a grid or a layer's scale that is not finite, and it spreads
  // into every frame.
  bool Float(const Json::Value& obj, const char* key, float& out, const std::string& where) {
    // The finite test comes after the conversion because a number such as 1e39 is numeric in JSON
    // but infinite as a float. With the key absent, it tests the value `out` already had.
    if (!Member(obj, key, out, where, &Json::Value::isNumeric, &Json::Value::asFloat, "a number")) return false;
    return std::isfinite(out) || Fail(where + "." + key, "a finite number within a float's range");
  }
  bool Int(const Json::Value& obj, const char* key, int32_t& out, const std::string& where) {
    return Member(obj, key, out, where, &Json::Value::isInt, &Json::Value::asInt, "a 32-bit integer");
  }
  bool Bool(const Json::Value& obj, const char* key, bool& out, const std::string& where) {
    return Member(obj, key, out, where, &Json::Value::isBool, &Json::Value::asBool, "true or false");
  }
  bool String(const Json::Value& obj, const char* key, std::string& out,
              const std::string& where) {
    return Member(obj, key, out, where, &Json::Value::isString, &Json::Value::asString, "a string");
  }
  // Returns false in every case, so a check can be written as `condition || Fail(...)`.
  bool Fail(const std::string& where, const char* expected) {
    err_ = where + " must be " + expected;
    return false;
  }

 private:
  // The typed getters differ only in the pair of Json::Value methods they pass: `is` guards the
  // type before `as` converts. T is deduced from both `out` and `as`, so the two must agree
  // exactly.
  template <class T>
  bool Member(const Json::Value& obj, const char* key, T& out, const std::string& where,
              bool (Json::Value::*is)() const, T (Json::Value::*as)() const, const char* expected) {
    // The lookup on a const value adds nothing and yields null for a missing key, so an explicit
    // null counts as absent too. `obj` must be an object or null, which callers establish first.
    const Json::Value& v = obj[key];
    if (v.isNull()) return true;
    if (!(v.*is)()) return Fail(where + "." + key, expected);
    out = (v.*as)();
    return true;
  }

  std::string& err_;
};

bool ReadCamera(SourceReader& r, const Json::Value& v, CameraInfo& c) {
  if (!r.Object(v, "camera")) return false;
  for (const CameraFloat& f : kCameraFloats)
    if (!r.Float(v, f.key, c.*f.member, "camera")) return false;
  for (const CameraFlag& f : kCameraFlags)
    if (!r.Bool(v, f.key, c.*f.member, "camera")) return false;
  return true;
}

bool ReadGrid(SourceReader& r, const Json::Value& v, LevelGrid& g) {
  // The order matters: "origin" may be looked up only once the grid itself is known to be an
  // object or null.
  if (!r.Object(v, "grid") || !r.Object(v["origin"], "grid.origin")) return false;
  return r.Float(v["origin"], "x", g.origin.x, "grid.origin") &&
         r.Float(v["origin"], "y", g.origin.y, "grid.origin") &&
         r.Float(v, "step", g.step, "grid") && r.Int(v, "period", g.period, "grid") &&
         r.Bool(v, "frame_shown", g.frame_shown, "grid");
}

bool ReadVariables(const Json::Value& v, MapDictionary& vars, std::string& err) {
  if (v.isNull()) return true;
  if (!v.isArray()) {
    err = "variables must be an array";
    return false;
  }
  for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
    const std::string where = "variables[" + std::to_string(i) + "]";
    const Json::Value& var = v[i];
    // The value is tested as narrowed to float: 1e39 is finite as a double but not as a float. The
    // type tests before it keep the conversions from meeting a value they cannot convert. Other
    // records are left to SetVariable to judge.
    if (var.isObject() && var["vtype"].isInt() && var["vtype"].asInt() == kVarFloat && var["val"].isNumeric() &&
        !std::isfinite(static_cast<float>(var["val"].asDouble()))) {
      err = where + " must hold a finite number within a float's range";
      return false;
    }
    if (vars.SetVariable(v[i])) continue;
    err = where + " is not a variable record";
    return false;
  }
  return true;
}

// JsonToText's form, from one writer: making a writer for each of tens of thousands of
// objects costs more than writing them.
using ObjectTextWriter = JsonTextWriter;

// An object's fields travel as JSON text. A "text" member is copied as it stands, without being
// parsed, and wins over "fields" when both are present.
bool ReadObject(SourceReader& r, ObjectTextWriter& w, const Json::Value& v,
                const std::string& where, LevelObjectRecord& rec) {
  if (!v.isObject()) return r.Fail(where, "an object");
  // kEndOfObjects is refused as an id because the file stores it in the id's place to close a
  // layer's list; an object carrying it would end the list early.
  if (!v["id"].isInt() || v["id"].asInt() == kEndOfObjects)
    return r.Fail(where + ".id", "a type id (an integer other than -1)");
  rec.id = v["id"].asInt();
  if (v.isMember("text")) return r.String(v, "text", rec.json, where);
  const Json::Value& fields = v["fields"];
  if (!r.Object(fields, where + ".fields")) return false;
  // Missing fields become an empty object, since writing the null itself would give the text
  // "null" instead of "{}".
  rec.json = w.Text(fields.isNull() ? Json::Value(Json::objectValue) : fields);
  return true;
}

bool ReadLayer(SourceReader& r, ObjectTextWriter& w, const Json::Value& v, uint32_t index,
               LevelLayerRecord& layer) {
  std::string where = "layers[" + std::to_string(index) + "]";
  // Set before the "name" getter runs, which leaves it alone when the member is absent: the third
  // layer without a name is called "Layer 2".
  layer.name = "Layer " + std::to_string(index);
  if (!v.isObject()) return r.Fail(where, "an object");
  if (!r.Float(v, "scale", layer.disp_scale, where) || !r.String(v, "name", layer.name, where))
    return false;
  const Json::Value& objects = v["objects"];
  if (!objects.isNull() && !objects.isArray()) return r.Fail(where + ".objects", "an array");
  // Null has size 0 and nothing to iterate, so a layer without "objects" passes through here as an
  // empty one.
  layer.objects.reserve(objects.size());
  Json::ArrayIndex i = 0;
  for (const Json::Value& obj : objects) {
    LevelObjectRecord rec;
    if (!ReadObject(r, w, obj, where + ".objects[" + std::to_string(i++) + "]", rec)) return false;
    layer.objects.push_back(std::move(rec));
  }
  return true;
}

// ---- reading the file --------------------------------------------------------------------

Json::Value CameraSource(const CameraInfo& c) {
  Json::Value out(Json::objectValue);
  for (const CameraFloat& f : kCameraFloats) out[f.key] = c.*f.member;
  for (const CameraFlag& f : kCameraFlags) out[f.key] = c.*f.member;
  return out;
}

Json::Value GridSource(const LevelGrid& g) {
  Json::Value out(Json::objectValue);
  out["origin"]["x"] = g.origin.x;
  out["origin"]["y"] = g.origin.y;
  out["step"] = g.step;
  out["period"] = g.period;
  out["frame_shown"] = g.frame_shown;
  return out;
}

// The reverse of ReadObject. Text that does not parse to an object is kept verbatim under "text",
// so compiling the dump writes the same string again.
Json::Value ObjectSource(const LevelObjectRecord& rec) {
  Json::Value out(Json::objectValue);
  out["id"] = rec.id;
  Json::Value fields;
  if (!JsonFromText(rec.json, fields) || !fields.isObject()) {
    out["text"] = rec.json;
    return out;
  }
  // Older files keep the instance name beside the JSON; newer ones in its "name" field.
  if (!rec.name.empty() && !fields.isMember("name")) fields["name"] = rec.name;
  out["fields"] = fields;
  return out;
}

bool DumpFail(std::string& err, const std::string& why) {
  err = why;
  return false;
}

}  // namespace

// Once the source is known to be an object, `out` loses whatever it held. After a failure it may
// be partly filled and should not be used.
bool ReadLevelSource(const Json::Value& src, LevelFileBody& out, std::string& err) {
  SourceReader r(err);
  if (!src.isObject()) return r.Fail("the level source", "a JSON object");
  out = LevelFileBody();
  if (!ReadCamera(r, src["camera"], out.header.camera) || !ReadGrid(r, src["grid"], out.header.grid) ||
      !r.String(src, "info", out.header.info, "level") ||
      !ReadVariables(src["variables"], out.init_vars, err))
    return false;
  const Json::Value& layers = src["layers"];
  if (!layers.isArray() || layers.empty()) return r.Fail("layers", "an array of one or more");
  // What the engine would refuse to load.
  if (layers.size() > kMaxLayers) {
    err = "layers: " + std::to_string(layers.size()) + ", more than a level holds (" + std::to_string(kMaxLayers) + ")";
    return false;
  }
  // The limit applies to the sum over all layers and is tested before any object is converted.
  // Malformed layers are skipped in the count because ReadLayer refuses them below.
  size_t n_objects = 0;
  for (const Json::Value& layer : layers)
    if (layer.isObject() && layer["objects"].isArray()) n_objects += layer["objects"].size();
  if (n_objects > kMaxObjects) {
    err = "the layers hold " + std::to_string(n_objects) + " objects, more than a level holds (" +
          std::to_string(kMaxObjects) + ")";
    return false;
  }
  out.layers.resize(layers.size());
  ObjectTextWriter w(false);
  for (Json::ArrayIndex i = 0; i < layers.size(); ++i)
    if (!ReadLayer(r, w, layers[i], i, out.layers[i])) return false;
  return true;
}

// The order of writes is the file format and must match what DumpLevel and ReadLevelBody read. An
// object's separate `name` is not written: in this version the name lives in the JSON.
void WriteLevelFile(const LevelFileBody& level, WriteStream* out) {
  out->WriteU32(kLevelType);
  out->WriteU32(kLevelVersion);
  out->WriteU32(static_cast<uint32_t>(level.layers.size()));
  WriteLevelHeader(out, level.header);
  level.init_vars.ToStream(out);
  for (const LevelLayerRecord& layer : level.layers) {
    out->WriteF32(layer.disp_scale);
    out->WriteStr(layer.name);
    for (const LevelObjectRecord& rec : layer.objects) {
      out->WriteI32(rec.id);
      out->WriteStr(rec.json);
    }
    // No object count is stored, so this marker is what ends the list. An empty layer is its
    // scale, its name and the marker.
    out->WriteI32(kEndOfObjects);
  }
}

// Reading finishes before the first write, so a refused source leaves the stream untouched.
bool CompileLevel(const Json::Value& src, WriteStream* out, std::string& err) {
  LevelFileBody level;
  if (!ReadLevelSource(src, level, err)) return false;
  WriteLevelFile(level, out);
  return true;
}

// Reports legal but suspicious sources; a malformed one gets no warnings here, as ReadLevelSource
// refuses it. Objects in "text" form are skipped, since their fields are not parsed.
std::vector<std::string> LevelSourceWarnings(const Json::Value& src) {
  // Collision polylines default to no collision at all.
  struct Expected {
    int id;
    const char* field;
    const char* why;
  };
  static const Expected kExpected[] = {
      {5100, "mask", "a collision polyline without \"mask\" has no collision (mask 0)"},
  };
  std::vector<std::string> out;
  if (!src.isObject() || !src["layers"].isArray()) return out;
  const Json::Value& layers = src["layers"];
  for (Json::ArrayIndex i = 0; i < layers.size(); ++i) {
    // A reference, not a copy of every object: a conditional with a temporary would copy.
    if (!layers[i].isObject()) continue;
    const Json::Value& objects = layers[i]["objects"];
    if (!objects.isArray()) continue;
    Json::ArrayIndex j = 0;
    for (auto it = objects.begin(); it != objects.end(); ++it, ++j) {
      const Json::Value& obj = *it;
      if (!obj.isObject() || !obj["id"].isInt() || obj.isMember("text")) continue;
      const Json::Value& fields = obj["fields"];
      // Only the member's presence counts: an explicit "mask" of 0 gives no warning, while an
      // object with no "fields" at all does.
      for (const Expected& e : kExpected)
        if (obj["id"].asInt() == e.id && !(fields.isObject() && fields.isMember(e.field)))
          out.push_back("layers[" + std::to_string(i) + "].objects[" + std::to_string(j) +
                        "]: " + e.why);
    }
  }
  return out;
}

// `src` is replaced only after the whole body has been read, so a failure leaves it as it was.
// Older supported versions are accepted too, and compiling their dump writes the current version.
bool DumpLevel(ReadStream* in, Json::Value& src, std::string& err) {
  uint32_t type = in->ReadU32();
  if (type != kLevelType) return DumpFail(err, "level type " + std::to_string(type) + ", not 2");
  uint32_t version = in->ReadU32();
  if (version < kOldestLevelVersion || version > kLevelVersion)
    return DumpFail(err, "unsupported version " + std::to_string(version));
  uint32_t n_layers = in->ReadU32();
  if (n_layers == 0) return DumpFail(err, "no layers");
  LevelFileBody body;
  std::string damage = ReadLevelBody(in, version, n_layers, body);
  if (!damage.empty()) return DumpFail(err, "damaged file: " + damage);

  src = Json::Value(Json::objectValue);
  src["info"] = body.header.info;
  src["camera"] = CameraSource(body.header.camera);
  src["grid"] = GridSource(body.header.grid);
  src["variables"] = body.init_vars.Serialize();
  Json::Value& layers = src["layers"] = Json::Value(Json::arrayValue);
  for (const LevelLayerRecord& rec : body.layers) {
    Json::Value layer(Json::objectValue);
    layer["scale"] = rec.disp_scale;
    layer["name"] = rec.name;
    Json::Value& objects = layer["objects"] = Json::Value(Json::arrayValue);
    // `objects` refers into `layer`, so it has to be filled before `layer` is appended, which
    // stores a copy.
    for (const LevelObjectRecord& obj : rec.objects) objects.append(ObjectSource(obj));
    layers.append(layer);
  }
  return true;
}

std::string LevelSourceText(const Json::Value& src) {
  Json::StreamWriterBuilder b;
  b["indentation"] = "  ";
  // Nine significant digits are enough to get any float back exactly: 0.1f is written as
  // 0.100000001 and reads back as the same float.
  b["precision"] = 9;
  b["precisionType"] = "significant";
  // Without this a NaN would be written as null, which the getters take for an absent member,
  // silently giving the default.
  b["useSpecialFloats"] = true;
  std::ostringstream os;
  std::unique_ptr<Json::StreamWriter>(b.newStreamWriter())->write(src, &os);
  os << "\n";
  return os.str();
}

}  // namespace Zarnith

/*
 * Answers JSON requests, one per line of text, against a running engine. Answer parses the text
 * and Handle routes it by "to": to the engine, to a level picked by index, or to HostCommand,
 * which dispatches on "type" to the members below it. A request that cannot be parsed or routed
 * gets JSON null, and the same value reports most bad arguments. Commands that add objects also
 * report which handles Level's static adder callback received. That works through one shared list,
 * which has to be cleared right before the change and read right after it.
 */
#include "tools/edithost/host.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/records.h"
#include "engine/engine/engine.h"
#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "engine/render/obj_writer.h"
#include "engine/render/special_renderers.h"

namespace Zarnith {

namespace {

// Handles the adder callback was given during the current request.
std::vector<int>& SeenByAdder() {
  // One list for the whole process, because RecordAdded is handed nothing but the object.
  // AddObject and EditNodes clear it themselves; handles recorded during other requests stay in it
  // until one of those two runs.
  static std::vector<int> seen;
  return seen;
}

void RecordAdded(GameObject* go) { SeenByAdder().push_back(go->GetHandle()); }

// Passes an object's coloured triangles to the OBJ writer and drops everything else, so any
// object can draw into it; settings and the camera come from the screen renderer, with
// debug drawing off.
class ExportRenderer : public Renderer {
 public:
  // Both pointers are borrowed and must outlive this renderer. The reference may be null, in which
  // case the getters below fall back to fixed values.
  ExportRenderer(ObjWriter* writer, Renderer* reference) : obj_(writer), ref_(reference) {}

  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override {
    obj_.Triangle(a, b, c);
  }
  // Flags read as 0 whatever the screen renderer has set, which is what keeps debug drawing out of
  // the export. Other keys are forwarded.
  uint32_t GetU32(uint32_t key) override {
    return key == kRKeyFlags || !ref_ ? 0 : ref_->GetU32(key);
  }
  float GetF32(uint32_t key) override { return ref_ ? ref_->GetF32(key) : 1.0f; }
  CameraInfo GetCamera() override { return ref_ ? ref_->GetCamera() : CameraInfo(); }

  void DebugPrint(const char*, VIColor) override {}
  void DebugClear() override {}
  void SetCamera(const CameraInfo&) override {}
  ZNBOOL BeginFrame() override { return 1; }
  ZNBOOL EndFrame() override { return 1; }
  void Line(const VertexC&, const VertexC&) override {}
  void DrawMesh(ZNMesh*, const znMatrix44&) override {}
  void SetTexture(uint32_t) override {}
  void TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) override {}
  void SetParticleTexture(uint32_t) override {}
  void ParticleTriangle(const VertexCT&, const VertexCT&, const VertexCT&) override {}
  // Overlay triangles carry the same vertex type as Triangle but are dropped, so they never reach
  // the OBJ output.
  void OverlayTriangle(const VertexC&, const VertexC&, const VertexC&) override {}
  void Flush() override {}
  ZNTexture* LoadResource(const char*, FileSystem*) override { return nullptr; }
  void Resize(uint32_t, uint32_t) override {}
  void SetU32(uint32_t, uint32_t) override {}
  void SetF32(uint32_t, float) override {}

 private:
  WriteObjRenderer obj_;
  Renderer* ref_;
};

// The isObject test has to come first, since JsonCpp rejects a name lookup on a number, string or
// array. A missing coordinate reads as null, which is not numeric, so it fails too. On failure the
// output is left untouched.
bool ReadPoint(const Json::Value& v, znVector2& out) {
  if (!v.isObject() || !v["x"].isNumeric() || !v["y"].isNumeric()) return false;
  out = znVector2(v["x"].asFloat(), v["y"].asFloat());
  return true;
}

// {"x", "y"} and an optional size "r", which travels in the bits of the node's third member.
bool ReadNode(const Json::Value& v, ObjNode& out) {
  // A missing "r" means size 0, while an explicit null or a string makes the node invalid. For a
  // non-object the lookup is skipped and ReadPoint then rejects it.
  znVector2 p;
  const Json::Value& r = v.isObject() ? v.get("r", 0) : Json::Value();
  if (!ReadPoint(v, p) || !r.isNumeric()) return false;
  const float size = r.asFloat();
  out.x = p.x;
  out.y = p.y;
  // Copies the bits instead of converting the value: a size of 1.0 arrives as 0x3F800000, not as
  // the integer 1.
  std::memcpy(&out.flags, &size, sizeof size);
  return true;
}

GameObject* FindObject(Level* level, const Json::Value& request) {
  const Json::Value& handle = request["handle"];
  return handle.isInt() ? level->GetObjectByHandle(handle.asInt()) : nullptr;
}

}  // namespace

// The callback is static on Level, so hosts existing at the same time would share it, and the
// first one destroyed would switch it off for the others.
EditHost::EditHost(Engine* engine) : engine_(engine) { Level::obj_adder_callback = RecordAdded; }

EditHost::~EditHost() { Level::obj_adder_callback = nullptr; }

std::string EditHost::Answer(const std::string& line) {
  Json::Value request;
  if (!JsonFromText(line, request)) return JsonToText(Json::Value());
  return JsonToText(Handle(request));
}

Json::Value EditHost::Handle(const Json::Value& request) {
  if (!request.isObject()) return Json::Value();
  const Json::Value& to = request["to"];
  if (to == "engine") return engine_->QueryInfo(request);
  if (to == "level") {
    Level* level = FindLevel(request);
    return level ? level->QueryInfo(request) : Json::Value();
  }
  if (to == "host") return HostCommand(request);
  return Json::Value();
}

// A missing "level" means the first one. The index is a position in the engine's list, not a
// lasting id, so it may name a different level after a load or unload. With two levels, index 1
// passes the first while counting down to 0 and returns the second; index 2 runs off the end and
// gives null.
Level* EditHost::FindLevel(const Json::Value& request) {
  const Json::Value& index = request.get("level", 0);
  if (!index.isInt() || index.asInt() < 0) return nullptr;
  int i = index.asInt();
  for (Level* level : engine_->GetLevels()->GetLevels())
    if (i-- == 0) return level;
  return nullptr;
}

Json::Value EditHost::HostCommand(const Json::Value& request) {
  const std::string type = request["type"].isString() ? request["type"].asString() : "";
  const Json::Value& path = request["path"];
  if (type == "load_level") return LoadLevel(request);
  if (type == "unload_levels") {
    engine_->UnloadAllLevels();
    return true;
  }
  if (type == "levels") {
    Json::Value out(Json::arrayValue);
    for (Level* level : engine_->GetLevels()->GetLevels()) {
      Json::Value v(Json::objectValue);
      v["source"] = level->GetSource();
      v["name"] = level->GetLevelName();
      v["layers"] = level->GetLayerCount();
      out.append(v);
    }
    return out;
  }
  if (type == "load_so")
    return path.isString() ? Json::Value(engine_->LoadSO(path.asString())) : Json::Value();
  if (type == "unload_libraries") {
    // Refused with false while any level is still loaded, so callers have to unload the levels
    // first.
    if (!engine_->GetLevels()->Empty()) return false;
    engine_->UnloadAllLibraries();
    return true;
  }
  // While this is off nothing fills the list, so "seen" comes back empty from add_object and
  // edit_nodes. A missing or non-boolean "on" changes nothing.
  if (type == "set_adder") {
    if (!request["on"].isBool()) return false;
    Level::obj_adder_callback = request["on"].asBool() ? RecordAdded : nullptr;
    return true;
  }
  if (type == "quit") {
    // Only sets a flag, so this request still gets its answer.
    quit_ = true;
    return true;
  }
  // Everything from here on needs an existing level, so a bad index answers null before the type
  // is even looked at. The path is tested further down because only the last two commands use it.
  Level* level = FindLevel(request);
  if (!level) return Json::Value();
  if (type == "unload_level") {
    engine_->UnloadLevel(level);
    return true;
  }
  if (type == "objects") return ListObjects(level);
  if (type == "add_object") return AddObject(level, request);
  if (type == "nodes") return ObjectNodes(level, request);
  if (type == "edit_nodes") return EditNodes(level, request);
  if (type == "snap") return Snap(level, request);
  if (!path.isString()) return Json::Value();
  if (type == "save") return Save(level, path.asString());
  if (type == "export_obj") return ExportObj(level, path.asString());
  return Json::Value();
}

// A plain load answers with the new level's index, or null on failure. A safe load answers with an
// object holding the error code and that same index. "ltype" is validated in both cases although
// only the safe load passes it on.
Json::Value EditHost::LoadLevel(const Json::Value& request) {
  const Json::Value& path = request["path"];
  const Json::Value& ltype = request.get("ltype", 2);
  if (!path.isString() || !ltype.isUInt()) return Json::Value();
  Level* level = nullptr;
  Engine::LoadError err = Engine::kLoadOk;
  // Only JSON true counts; 1 or "true" selects the plain load.
  const bool safe = request["safe"] == true;
  if (safe)
    level = engine_->LoadLevelSafe(path.asCString(), ltype.asUInt(), err);
  else
    level = engine_->LoadLevel(path.asCString(), nullptr, nullptr);
  Json::Value index;
  // Relies on the engine appending new levels at the end of its list: with two already loaded, the
  // third gets index 2, which FindLevel then accepts.
  if (level) index = static_cast<Json::UInt>(engine_->GetLevels()->GetLevels().size() - 1);
  if (!safe) return index;
  Json::Value out(Json::objectValue);
  out["err"] = static_cast<Json::UInt>(err);
  out["level"] = index;
  return out;
}

Json::Value EditHost::ListObjects(Level* level) {
  Json::Value out(Json::arrayValue);
  for (uint32_t layer = 0; layer < level->GetLayerCount(); ++layer) {
    for (GameObject* go : level->GetLayerObjects(layer)->GetObjects()) {
      Json::Value v(Json::objectValue);
      v["handle"] = go->GetHandle();
      v["id"] = go->GetId();
      v["layer"] = go->GetLayer();
      v["name"] = level->GetObjectName(go);
      v["static"] = go->IsStatic();
      v["data"] = go->SaveJV(false, true);
      out.append(v);
    }
  }
  return out;
}

// The level is not touched until the object has been created and has accepted its data; before
// that, a failure frees the object through the unique_ptr. A missing "data" is passed as an empty
// object, not as null.
Json::Value EditHost::AddObject(Level* level, const Json::Value& request) {
  const Json::Value& id = request["id"];
  const Json::Value& layer = request["layer"];
  if (!id.isInt() || !layer.isUInt()) return Json::Value();
  std::unique_ptr<GameObject> go(engine_->CreateObject(id.asInt()));
  if (!go || !go->LoadJV(request.get("data", Json::Value(Json::objectValue)), false))
    return Json::Value();
  SeenByAdder().clear();
  Json::Value out(Json::objectValue);
  // Ownership leaves the unique_ptr here, so the object must not be used through it afterwards.
  out["added"] = level->AddEditorObject(go.release(), layer.asUInt());
  out["seen"] = Json::Value(Json::arrayValue);
  for (int handle : SeenByAdder()) out["seen"].append(handle);
  return out;
}

// Sizes are not reported, so nodes sent back to edit_nodes as received, without "r", get size 0.
Json::Value EditHost::ObjectNodes(Level* level, const Json::Value& request) {
  GameObject* go = FindObject(level, request);
  if (!go) return Json::Value();
  Json::Value out(Json::objectValue);
  out["options"] = go->GetObjNodesOptions();
  out["nodes"] = Json::Value(Json::arrayValue);
  for (const ObjNode& n : go->GetObjNodes()) {
    Json::Value v(Json::objectValue);
    v["x"] = n.x;
    v["y"] = n.y;
    out["nodes"].append(v);
  }
  return out;
}

// Malformed input answers null before anything changes. Well-formed input gets a full reply, even
// when the selection is out of range and the result is kNodesUnchanged.
Json::Value EditHost::EditNodes(Level* level, const Json::Value& request) {
  GameObject* go = FindObject(level, request);
  const Json::Value& op = request["op"];
  const Json::Value& indices = request.get("sel", Json::Value(Json::arrayValue));
  const Json::Value& points = request.get("nodes", Json::Value(Json::arrayValue));
  if (!go || !op.isUInt() || !indices.isArray() || !points.isArray()) return Json::Value();
  std::vector<ObjNode> nodes(points.size());
  for (Json::ArrayIndex i = 0; i < points.size(); ++i)
    if (!ReadNode(points[i], nodes[i])) return Json::Value();
  // One entry per node the object has before the edit. With three nodes, "sel" [0, 2] gives true,
  // false, true, while [0, 3] clears the inside flag and so cancels the whole edit.
  std::vector<bool> sel(go->GetObjNodes().size(), false);
  bool inside = true;
  for (const Json::Value& i : indices) {
    if (!i.isInt()) return Json::Value();
    if (i.asInt() < 0 || static_cast<size_t>(i.asInt()) >= sel.size())
      inside = false;
    else
      sel[static_cast<size_t>(i.asInt())] = true;
  }
  // A selection naming nodes that do not exist changes nothing. Nor does any operation on an
  // object without nodes, which would otherwise count as having all of them selected.
  const bool editable = inside && !sel.empty();
  // Also drops the valid indices, so the reply of a refused edit shows an empty selection.
  if (!editable) sel.assign(sel.size(), false);
  SeenByAdder().clear();
  const uint32_t result =
      editable ? go->SetObjNodes(nodes, sel, static_cast<NodeOperation>(op.asUInt()))
               : kNodesUnchanged;
  Json::Value out(Json::objectValue);
  out["result"] = result;
  out["sel"] = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < sel.size(); ++i)
    if (sel[i]) out["sel"].append(static_cast<Json::UInt>(i));
  out["seen"] = Json::Value(Json::arrayValue);
  for (int handle : SeenByAdder()) out["seen"].append(handle);
  // The object collapsed, or new objects took its place.
  if (result == kNodesDeleteObject || result == kNodesReplaced) {
    // The reply is complete by now, and SetStatic needs the object alive, so destruction comes
    // last. The pointer must not be used after it.
    engine_->SetStatic(go, false);
    level->DestroyObject(go, true);
  }
  return out;
}

// The point is passed to the level and then read back, so the reply's "x" and "y" are whatever the
// level left in it.
Json::Value EditHost::Snap(Level* level, const Json::Value& request) {
  znVector2 point;
  const Json::Value& layer = request["layer"];
  const Json::Value& mask = request.get("mask", 3);
  if (!ReadPoint(request, point) || !layer.isUInt() || !mask.isUInt()) return Json::Value();
  std::vector<znVector2> extra;
  // A missing "extra" is null and iterates zero times; one malformed point rejects the whole
  // request.
  for (const Json::Value& p : request["extra"]) {
    znVector2 e;
    if (!ReadPoint(p, e)) return Json::Value();
    extra.push_back(e);
  }
  Json::Value out(Json::objectValue);
  out["snapped"] = level->Snap(layer.asUInt(), point, mask.asUInt(), extra);
  out["x"] = point.x;
  out["y"] = point.y;
  return out;
}

bool EditHost::Save(Level* level, const std::string& path) {
  // Straight to disk whichever file system the levels come from.
  FileSystemOS disk;
  std::unique_ptr<WriteStream> s(disk.WriteBinary(path.c_str()));
  if (!s) return false;
  level->Save(s.get());
  // Closed explicitly so that its result becomes the answer; left to the destructor, a failure
  // there would go unreported.
  return s->Close();
}

// Objects that are not hidden draw themselves layer by layer into the writer, and the file is
// written once at the end. The screen renderer is only consulted for settings and the camera.
bool EditHost::ExportObj(Level* level, const std::string& path) {
  ObjWriter writer;
  ExportRenderer r(&writer, engine_->GetRenderer());
  for (uint32_t layer = 0; layer < level->GetLayerCount(); ++layer)
    for (GameObject* go : level->GetLayerObjects(layer)->GetObjects())
      if (!go->IsHidden()) go->Render(&r);
  FileSystemOS disk;
  return writer.Save(path.c_str(), &disk);
}

}  // namespace Zarnith

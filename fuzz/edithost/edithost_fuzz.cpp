// Reads arbitrary bytes as requests of an editing host, one a line, and answers each as the
// host does: to the engine, to a small level of two layers holding a few objects, or to the
// host's own requests (objects, snapping, node editing of its polylines, loading the level
// again). No request may crash, hang or read out of bounds, and what they leave must still
// update and draw. Requests that would write files or load libraries are skipped. The engine
// and the level are built again after a run whose requests may have changed them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/engine/engine.h"
#include "engine/io/filesystem.h"
#include "engine/io/memorystream.h"
#include "engine/level/level.h"
#include "engine/object/factory.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/gopolylines/polyline.h"
#include "tests/support/level_doubles.h"
#include "tests/support/recording_renderer.h"
#include "tools/edithost/host.h"
#include "tools/levelc/levelsource.h"

using namespace Zarnith;

namespace {

const char kLevelSource[] = R"json({
  "info": "fuzz",
  "grid": {"origin": {"x": 0, "y": 0}, "step": 1, "period": 5, "frame_shown": false},
  "variables": [{"name": "lives", "vtype": 1, "val": 3}],
  "layers": [
    {"name": "back", "scale": 0.5, "objects": [
      {"id": 9001, "fields": {"name": "far", "value": 1}}]},
    {"name": "front", "scale": 1, "objects": [
      {"id": 9001, "fields": {"name": "obj", "value": 2}},
      {"id": 9001, "fields": {"name": "obj1", "z": 0.5}},
      {"id": 9001, "fields": {"name": "", "value": 3}},
      {"id": 5100, "fields": {"name": "ground", "mask": 1, "nodes": [
        {"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 5, "y": 0}, "r": 1},
        {"p": {"x": 10, "y": 5}, "r": 2}, {"p": {"x": 15, "y": 5}, "r": 0}]}},
      {"id": 5115, "fields": {"name": "pond", "nodes": [
        {"p": {"x": 0, "y": -5}, "r": 1}, {"p": {"x": 4, "y": -5}, "r": 1},
        {"p": {"x": 4, "y": -1}, "r": 1}, {"p": {"x": 0, "y": -1}, "r": 1},
        {"p": {"x": 0, "y": -5}, "r": 1}]}}]}
  ]})json";

// Requests that only read; anything else may have changed the engine or the level.
const std::set<std::string> kReadOnly = {
    "gvars",    "init_vars",   "st_local", "st_global", "layers",       "grid",
    "get_source", "get_time",  "gen_name", "objects",   "levels",       "snap",
    "list_obj_ids", "describe_obj_id", "savedata", "error_state", "nodes"};

// Host requests that write to disk or load libraries; levels load from memory.
const std::set<std::string> kSkipped = {"load_so", "save", "export_obj"};

const char kLevelPath[] = "fuzz.lvl";

// Holds one level file, in memory; every other name is missing and nothing can be written.
class LevelFiles : public FileSystem {
 public:
  LevelFiles() {
    Json::Value src;
    std::string err;
    if (!JsonFromText(kLevelSource, src) || !CompileLevel(src, &file_, err)) __builtin_trap();
  }
  ReadStream* OpenText(const char* name) override { return OpenBinary(name); }
  ReadStream* OpenBinary(const char* name) override {
    if (std::string(name) != kLevelPath) return nullptr;
    return MemoryStream::FromBuffer(file_.Data().data(), file_.GetSize());
  }
  WriteStream* WriteText(const char*) override { return nullptr; }
  WriteStream* WriteBinary(const char*) override { return nullptr; }
  RawTextWriter* WriteRawText(const char*) override { return nullptr; }
  std::string ResolveRelLink(const char*, const char* rel) override { return rel; }
  bool GetTimeStamp(const char*, int64_t&) override { return false; }
  std::vector<std::string> ListFiles(const char*) override { return {}; }
  bool Delete(const char*) override { return false; }

 private:
  MemoryStream file_;
};

// The polylines, whose nodes the host's node requests edit.
class PolylineFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override {
    if (id == GOPolyline::kTypeId) return new GOPolyline;
    if (id == GOFilledPolyline::kTypeId) return new GOFilledPolyline;
    return nullptr;
  }
  std::vector<int> GetIds() override { return {GOPolyline::kTypeId, GOFilledPolyline::kTypeId}; }
};

struct Session {
  Session() : engine(Info()), renderer(new RecordingRenderer) {
    renderer->f32_values[kRKeyUnitsPerPixel] = 0.1f;  // snapping within 1.5 units
    engine.Assemble(new LevelFiles, renderer, nullptr, nullptr);
    engine.RegisterGOFactory(new ProbeFactory);
    engine.RegisterGOFactory(new PolylineFactory);
    // Handles count from 1 again, so that requests naming an object by handle reach the same
    // object in every session: the polyline "ground" is 5, the filled "pond" 6.
    Level::cur_handle = 0;
    if (!engine.LoadLevel(kLevelPath, nullptr, nullptr)) __builtin_trap();
    host.reset(new EditHost(&engine));
  }

  static EngineInitInfo Info() {
    EngineInitInfo info;
    info.use_package = false;
    info.no_sound = true;
    info.pause_unrendered = false;
    return info;
  }

  Engine engine;
  RecordingRenderer* renderer;  // owned by the engine
  std::unique_ptr<EditHost> host;  // goes before the engine
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed at exit: its probes log into a static that may be gone by then.
  static Session* session = nullptr;
  static bool changed = true;
  if (changed) {
    delete session;
    session = new Session;
    changed = false;
  }
  ProbeLog().clear();
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + start, end - start);
    start = end + 1;
    Json::Value request;
    if (JsonFromText(line, request) && request.isObject()) {
      const Json::Value& type = request["type"];
      const std::string name = type.isString() ? type.asString() : "";
      if (request["to"] == "host" && kSkipped.count(name)) continue;
      if (!kReadOnly.count(name)) changed = true;
    }
    session->host->Answer(line);
  }
  // What the requests left must still run and draw.
  if (changed) {
    for (Level* level : session->engine.GetLevels()->GetLevels()) {
      level->Update(1.0f / 60);
      level->Render();
    }
    session->renderer->Clear();
  }
  return 0;
}

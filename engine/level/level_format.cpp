/*
 * Turns the bytes of a level file into records and writes the header back out. ReadLevelBody
 * drives a load: it checks the layer count, then reads the header, the initial variables and layer
 * after layer, each ending at a closing record. Fields carry no tags, so reader and writer must
 * agree on order and width, and the version decides which fields are present. Numbers that are not
 * finite are replaced as they arrive and noted in kept_defaults, while structural damage ends the
 * load with a message.
 */
#include "engine/level/level_format.h"

#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/data/records.h"
#include "engine/data/streamend.h"
#include "engine/io/stream.h"

namespace Zarnith {

// Fields that an older version lacks stay as h already has them, so the caller hands in a header
// holding the wanted defaults. Nothing here tests for a failed read; ReadLevelBody asks the stream
// once the header is done.
void ReadLevelHeader(ReadStream* s, uint32_t version, LevelHeader& h) {
  CameraInfo& c = h.camera;
  c.x = s->ReadF32();
  c.y = s->ReadF32();
  c.size = s->ReadF32();
  c.aspect = s->ReadF32();
  c.fov = s->ReadF32();
  c.depth_near = s->ReadF32();
  c.depth_far = s->ReadF32();
  c.z_far = s->ReadF32();
  c.z_near = s->ReadF32();
  c.perspective = s->ReadU8() != 0;
  if (version >= 10) c.pixel_snap = s->ReadU8() != 0;
  h.info = s->ReadStr();
  if (version == 6) return;
  LevelGrid& g = h.grid;
  g.origin.x = s->ReadF32();
  g.origin.y = s->ReadF32();
  g.step = s->ReadF32();
  // The negated comparison also catches NaN, for which >= is false. Positive infinity passes and
  // is left to KeepFiniteHeader.
  if (!(g.step >= 1.0f)) g.step = 1.0f;
  g.period = s->ReadI32();
  g.frame_shown = s->ReadU8() != 0;
}

// Writes the newest layout, without version tests. A field added here needs a read at the same
// place in ReadLevelHeader, behind a version check, or every later field shifts.
void WriteLevelHeader(WriteStream* s, const LevelHeader& h) {
  const CameraInfo& c = h.camera;
  s->WriteF32(c.x);
  s->WriteF32(c.y);
  s->WriteF32(c.size);
  s->WriteF32(c.aspect);
  s->WriteF32(c.fov);
  s->WriteF32(c.depth_near);
  s->WriteF32(c.depth_far);
  s->WriteF32(c.z_far);
  s->WriteF32(c.z_near);
  s->WriteU8(c.perspective ? 1 : 0);
  s->WriteU8(c.pixel_snap ? 1 : 0);
  s->WriteStr(h.info);
  s->WriteF32(h.grid.origin.x);
  s->WriteF32(h.grid.origin.y);
  s->WriteF32(h.grid.step);
  s->WriteI32(h.grid.period);
  s->WriteU8(h.grid.frame_shown ? 1 : 0);
}

namespace {

// The next record of a layer; false when the stream ends first (a damaged file). A record with
// id kEndOfObjects closes the layer.
bool ReadLevelObject(ReadStream* s, uint32_t version, LevelObjectRecord& rec) {
  if (StreamExhausted(s)) return false;
  rec.id = s->ReadI32();
  // The caller reuses one record and moves its strings out, so both are emptied before each read.
  // From version 9 on the name then stays empty.
  rec.name.clear();
  rec.json.clear();
  if (rec.id == kEndOfObjects) return true;
  if (version <= 8) rec.name = s->ReadStr();
  rec.json = s->ReadStr();
  return true;
}

// A level that did not come through the compiler may hold anything: a camera or scale that is
// no number would spread into every view and box computed from it.
void KeepFinite(float& value, float fallback, const std::string& what, std::vector<std::string>& told) {
  if (std::isfinite(value)) return;
  char number[16];
  // The text is made before value is overwritten, so the message shows what the file held, such as
  // inf or nan.
  snprintf(number, sizeof number, "%g", value);
  told.push_back("Level file: " + what + " is not finite (" + number + "); it keeps its default");
  value = fallback;
}

// A number variable goes to every level's scripts and objects, which read 0 for one never set.
void KeepFiniteVariables(MapDictionary& vars, std::vector<std::string>& told) {
  constexpr size_t kNameShown = 64;
  for (const Json::Value& var : vars.Serialize()) {
    if (var["vtype"].asUInt() != kVarFloat) continue;
    float value = var["val"].asFloat();
    if (std::isfinite(value)) continue;
    const std::string name = var["name"].asString();
    KeepFinite(value, 0.0f, "variable \"" + Printable(name, kNameShown) + "\"", told);
    // KeepFinite changed only the local copy, so the 0 must be stored back under the same name.
    // Printable shapes the name for the message alone.
    vars.SetVariable(name.c_str(), value);
  }
}

void KeepFiniteHeader(LevelHeader& h, std::vector<std::string>& told) {
  const CameraInfo d;
  CameraInfo& c = h.camera;
  // Each row refers straight into h, so KeepFinite repairs the header in place. A new float in the
  // header needs a row here to be checked.
  const struct {
    float& value;
    float fallback;
    const char* what;
  } numbers[] = {{c.x, d.x, "camera x"},
                 {c.y, d.y, "camera y"},
                 {c.size, d.size, "camera size"},
                 {c.aspect, d.aspect, "camera aspect"},
                 {c.fov, d.fov, "camera fov"},
                 {c.depth_near, d.depth_near, "camera depth_near"},
                 {c.depth_far, d.depth_far, "camera depth_far"},
                 {c.z_far, d.z_far, "camera z_far"},
                 {c.z_near, d.z_near, "camera z_near"},
                 {h.grid.origin.x, 0, "grid origin x"},
                 {h.grid.step, 1, "grid step"},
                 {h.grid.origin.y, 0, "grid origin y"}};
  for (const auto& n : numbers) KeepFinite(n.value, n.fallback, n.what, told);
}

}  // namespace

std::string ReadLevelBody(ReadStream* s, uint32_t version, uint32_t n_layers,
                          LevelFileBody& body) {
  // What is damaged, with the stream's own reason when it has one.
  auto damaged = [s](std::string what) {
    if (s->Failure()) what += std::string(" (") + s->Failure() + ")";
    return what;
  };
  if (n_layers > kMaxLayers)
    return std::to_string(n_layers) + " layers, more than a level holds (" + std::to_string(kMaxLayers) + ")";
  ReadLevelHeader(s, version, body.header);
  if (s->Failure()) return damaged("the header is cut short");
  // Cleared here, and the layers below, so that a reused body does not mix in an earlier load.
  body.kept_defaults.clear();
  KeepFiniteHeader(body.header, body.kept_defaults);
  if (!body.init_vars.FromStream(s)) return damaged("the initial variables are damaged");
  KeepFiniteVariables(body.init_vars, body.kept_defaults);
  body.layers.clear();
  size_t n_objects = 0;
  for (uint32_t i = 0; i < n_layers; ++i) {
    if (StreamExhausted(s)) return damaged("layer " + std::to_string(i) + " is missing");
    body.layers.emplace_back();
    LevelLayerRecord& layer = body.layers.back();
    layer.disp_scale = s->ReadF32();
    KeepFinite(layer.disp_scale, 1.0f, "layer " + std::to_string(i) + " scale", body.kept_defaults);
    layer.name = version >= 8 ? s->ReadStr() : "Layer " + std::to_string(i);
    LevelObjectRecord rec;
    for (;;) {
      if (!ReadLevelObject(s, version, rec))
        return damaged("layer " + std::to_string(i) + " is cut short");
      if (rec.id == kEndOfObjects) break;
      // The count runs on across layers. With the increment first, object number kMaxObjects is
      // still taken and the next one is refused.
      if (++n_objects > kMaxObjects)
        return "more than " + std::to_string(kMaxObjects) + " objects, the most a level holds";
      layer.objects.push_back(std::move(rec));
    }
  }
  if (s->Failure()) return damaged("layer " + std::to_string(n_layers - 1) + " is cut short");
  return "";
}

}  // namespace Zarnith

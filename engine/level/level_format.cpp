#include "engine/level/level_format.h"

#include "engine/data/streamend.h"
#include "engine/io/stream.h"

namespace Zarnith {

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
  if (!(g.step >= 1.0f)) g.step = 1.0f;
  g.period = s->ReadI32();
  g.frame_shown = s->ReadU8() != 0;
}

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
  rec.name.clear();
  rec.json.clear();
  if (rec.id == kEndOfObjects) return true;
  if (version <= 8) rec.name = s->ReadStr();
  rec.json = s->ReadStr();
  return true;
}

}  // namespace

std::string ReadLevelBody(ReadStream* s, uint32_t version, uint32_t n_layers,
                          LevelFileBody& body) {
  // What is damaged, with the stream's own reason when it has one.
  auto damaged = [s](std::string what) {
    if (s->Failure()) what += std::string(" (") + s->Failure() + ")";
    return what;
  };
  ReadLevelHeader(s, version, body.header);
  if (s->Failure()) return damaged("the header is cut short");
  if (!body.init_vars.FromStream(s)) return damaged("the initial variables are damaged");
  body.layers.clear();
  for (uint32_t i = 0; i < n_layers; ++i) {
    if (StreamExhausted(s)) return damaged("layer " + std::to_string(i) + " is missing");
    body.layers.emplace_back();
    LevelLayerRecord& layer = body.layers.back();
    layer.disp_scale = s->ReadF32();
    layer.name = version >= 8 ? s->ReadStr() : "Layer " + std::to_string(i);
    LevelObjectRecord rec;
    for (;;) {
      if (!ReadLevelObject(s, version, rec))
        return damaged("layer " + std::to_string(i) + " is cut short");
      if (rec.id == kEndOfObjects) break;
      layer.objects.push_back(std::move(rec));
    }
  }
  if (s->Failure()) return damaged("layer " + std::to_string(n_layers - 1) + " is cut short");
  return "";
}

}  // namespace Zarnith

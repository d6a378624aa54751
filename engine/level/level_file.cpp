#include <cstdio>
#include <memory>

#include "engine/core/check.h"
#include "engine/data/streamend.h"
#include "engine/io/stream.h"
#include "engine/level/level.h"
#include "engine/level/level_format.h"
#include "engine/object/engineinterface.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {

// The smallest a layer can be in either encoding (display scale and end mark), which bounds
// the layer count a file of a given size can honestly hold.
constexpr uint32_t kMinLayerBytes = 4;

void ReadCamera(ReadStream* s, uint32_t version, CameraInfo& c) {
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
  if (version == kLevelVersion) c.pixel_snap = s->ReadU8() != 0;
}

void WriteCamera(WriteStream* s, const CameraInfo& c) {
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
}

}  // namespace

void Level::ReadCameraInfo(ReadStream* s) {
  camera_.x = s->ReadF32();
  camera_.y = s->ReadF32();
  camera_.size = s->ReadF32();
}

Level* Level::Create(IEngine* engine, ReadStream* s, uint32_t type, IDictionary* global_state,
                     IDictionary* local_state) {
  if (type != kLevelType) {
    fprintf(stderr, "Unsupported level type: %u\n", type);
    return nullptr;
  }
  uint32_t version = s->ReadU32();
  ZN_CHECK_MSG(version <= kLevelVersion, "ver <= 10");
  if (version < kOldestLevelVersion) {
    fprintf(stderr, "Version < 6 is not supported\n");
    return nullptr;
  }
  uint32_t n_layers = s->ReadU32();
  ZN_CHECK_MSG(n_layers > 0, "n_layers > 0");
  if (n_layers > s->GetSize() / kMinLayerBytes) {
    fprintf(stderr, "Damaged level file: %u layers\n", n_layers);
    return nullptr;
  }
  std::unique_ptr<Level> level(new Level(engine, n_layers, global_state, local_state));
  ReadCamera(s, version, level->camera_);
  level->initial_camera_ = level->camera_;
  level->level_info_ = s->ReadStr();
  if (version != 6) {
    Grid& g = level->grid_;
    g.origin.x = s->ReadF32();
    g.origin.y = s->ReadF32();
    g.step = s->ReadF32();
    if (!(g.step >= 1.0f)) g.step = 1.0f;
    g.period = s->ReadI32();
    g.frame_shown = s->ReadU8() != 0;
  }
  if (!level->init_vars_.FromStream(s)) {
    fprintf(stderr, "Damaged level file: initial variables\n");
    return nullptr;
  }
  level->AssignGVars();
  level->ReadLayers(s, version);
  if (level->read_failed_) {
    fprintf(stderr, "Damaged level file: truncated object list\n");
    return nullptr;
  }
  level->ProcessAddedList();
  level->SaveObjectsState();
  return level.release();
}

void Level::ReadLayers(ReadStream* s, uint32_t version) {
  for (uint32_t i = 0; i < n_layers_ && !read_failed_; ++i) {
    LayerData& d = layers_descr_[i];
    d.disp_scale = s->ReadF32();
    d.name = version >= 8 ? s->ReadStr() : "Layer " + std::to_string(i);
    read_failed_ = !ReadObjects(s, version, i);
  }
}

bool Level::ReadObjects(ReadStream* s, uint32_t version, uint32_t layer) {
  for (;;) {
    if (StreamExhausted(s)) return false;
    int id = s->ReadI32();
    if (id == -1) return true;
    std::string name = version <= 8 ? s->ReadStr() : std::string();
    std::string json = s->ReadStr();
    GameObject* go = engine_ ? engine_->CreateObject(id) : nullptr;
    if (!go) {
      fprintf(stderr, "Cannot create object with id=%d\n", id);
      continue;
    }
    go->level = this;
    go->layer = static_cast<int>(layer);
    if (!go->Load(json.c_str(), false)) {
      fprintf(stderr, "Cannot load data for id=%d, data=%s\n", id, json.substr(0, 100).c_str());
      // Loading may have registered the object's name already.
      ForgetName(go);
      delete go;
      continue;
    }
    go->static_flag = true;
    if (version <= 8) go->AssignField("name", Json::Value(name));
    AddObject(go, layer, -1);
  }
}

void Level::Save(WriteStream* s) {
  s->WriteU32(kLevelType);
  s->WriteU32(kLevelVersion);
  s->WriteU32(n_layers_);
  WriteCamera(s, initial_camera_);
  s->WriteStr(level_info_);
  s->WriteF32(grid_.origin.x);
  s->WriteF32(grid_.origin.y);
  s->WriteF32(grid_.step);
  s->WriteI32(grid_.period);
  s->WriteU8(grid_.frame_shown ? 1 : 0);
  init_vars_.ToStream(s);
  for (uint32_t i = 0; i < n_layers_; ++i) {
    s->WriteF32(layers_descr_[i].disp_scale);
    s->WriteStr(layers_descr_[i].name);
    for (GameObject* go : layers_[i].objects->GetObjects()) {
      if (!go->IsStatic()) continue;
      s->WriteI32(go->GetId());
      s->WriteStr(go->Save(false, true));
    }
    s->WriteI32(-1);
  }
}

}  // namespace Zarnith

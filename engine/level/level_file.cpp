/*
 * Turns a level file into a Level and writes one back. Create parses the whole body before
 * building anything, then passes each object record to LoadObject, which creates, loads and queues
 * the object. ProcessAddedList links the queued objects, and SaveObjectsState takes the snapshot
 * last, with all of them in their layers. Save writes the level type first, while Create expects
 * its caller to have read it.
 */
#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/check.h"
#include "engine/io/stream.h"
#include "engine/level/level.h"
#include "engine/level/engine_services.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {
void Refuse(std::string* failure, const std::string& printed, const std::string& reason) {
  if (failure)
    *failure = reason;
  else
    fprintf(stderr, "%s\n", printed.c_str());
}
}  // namespace

Level* Level::Create(IEngineServices* engine, ReadStream* s, uint32_t type, IDictionary* global_state,
                     IDictionary* local_state, std::string* failure) {
  if (type != kLevelType) {
    Refuse(failure, "Unsupported level type: " + std::to_string(type),
           "unsupported level type " + std::to_string(type));
    return nullptr;
  }
  uint32_t version = s->ReadU32();
  uint32_t n_layers = version >= kOldestLevelVersion ? s->ReadU32() : 0;
  std::string damage;
  // Tested before the version, because values read past the end of the stream mean nothing.
  if (s->Failure())
    damage = "the file ends before its layers";
  else if (version > kLevelVersion)
    damage = "version " + std::to_string(version) + " (versions 6 to 10 are read)";
  // An empty damage string means no fault so far: version 5 gets this message, while version 11
  // has its damage set above and is reported below.
  if (damage.empty() && version < kOldestLevelVersion) {
    Refuse(failure, "Version < 6 is not supported", "version " + std::to_string(version) +
                                                        " is not supported (versions 6 to 10 are read)");
    return nullptr;
  }
  if (damage.empty() && n_layers == 0) damage = "no layers";
  // The whole file is read before anything is built: a damaged one leaves nothing behind,
  // not even in the engine's variables.
  LevelFileBody body;
  if (damage.empty()) damage = ReadLevelBody(s, version, n_layers, body);
  if (!damage.empty()) {
    Refuse(failure, "Damaged level file: " + damage, "damaged file: " + damage);
    return nullptr;
  }
  for (const std::string& line : body.kept_defaults) fprintf(stderr, "%s\n", line.c_str());
  Level* level = new Level(engine, n_layers, global_state, local_state);
  level->camera_ = level->initial_camera_ = body.header.camera;
  level->level_info_ = body.header.info;
  level->grid_ = body.header.grid;
  level->init_vars_ = std::move(body.init_vars);
  level->AssignGVars();
  for (uint32_t i = 0; i < n_layers; ++i) {
    LevelLayerRecord& layer = body.layers[i];
    level->layers_descr_[i] = LayerData{layer.disp_scale, std::move(layer.name)};
    // The result is ignored on purpose: a refused object is reported and dropped, and the rest of
    // the level still loads.
    for (const LevelObjectRecord& rec : layer.objects) level->LoadObject(rec, version, i);
  }
  level->ProcessAddedList();
  level->SaveObjectsState();
  return level;
}

bool Level::LoadObject(const LevelObjectRecord& rec, uint32_t version, uint32_t layer,
                       std::string* failure) {
  ZN_CHECK_MSG(layer < n_layers_, "layer < n_layers");
  GameObject* go = engine_ ? engine_->CreateObject(rec.id) : nullptr;
  if (!go) {
    Refuse(failure, "Cannot create object with id=" + std::to_string(rec.id),
           "no object type has id " + std::to_string(rec.id));
    return false;
  }
  // In the level before loading, so that loading code reaches it; names register then.
  go->level = this;
  go->layer = static_cast<int>(layer);
  if (!go->Load(rec.json.c_str(), false)) {
    Refuse(failure,
           "Cannot load data for id=" + std::to_string(rec.id) + ", data=" + rec.json.substr(0, 100),
           "its data does not load");
    // Loading may already have registered the name, and the registries must not keep a pointer to
    // a deleted object. There is no handle to release yet.
    ForgetName(go);
    delete go;
    return false;
  }
  // Makes ReleaseHandle refuse to destroy the object and lets Save write it.
  go->static_flag = true;
  // Up to version 8 the name comes from the record; for later versions the one Load left in the
  // object stands.
  if (version <= 8) go->AssignField("name", Json::Value(rec.name));
  AddObject(go, layer, -1);
  return true;
}

void Level::Save(WriteStream* s) {
  s->WriteU32(kLevelType);
  s->WriteU32(kLevelVersion);
  s->WriteU32(n_layers_);
  // Writes the initial camera, not camera_, so moving the view does not change the saved file.
  WriteLevelHeader(s, LevelHeader{initial_camera_, level_info_, grid_});
  init_vars_.ToStream(s);
  for (uint32_t i = 0; i < n_layers_; ++i) {
    s->WriteF32(layers_descr_[i].disp_scale);
    s->WriteStr(layers_descr_[i].name);
    for (GameObject* go : layers_[i].objects->GetObjects()) {
      if (!go->IsStatic()) continue;
      s->WriteI32(go->GetId());
      s->WriteStr(go->Save(false, true));
    }
    // No object count is written, so this mark ends each layer's list, even an empty one.
    s->WriteI32(kEndOfObjects);
  }
}

}  // namespace Zarnith

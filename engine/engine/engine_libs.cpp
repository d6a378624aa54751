// Object libraries loaded at run time, and the level loader of the editing host.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/engine/engine.h"
#include "engine/engine/level_factory.h"
#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/level/level_format.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {

using GetIdFn = int (*)(int);
using CreateObjectFn = GameObject* (*)(int);

// A library opened and asked for its ids, not yet registered.
struct OpenedLibrary {
  void* handle = nullptr;
  GetIdFn get_id = nullptr;
  CreateObjectFn create = nullptr;
  std::vector<int> ids;
};

// The loader hands back the library already loaded under a path, so a replacement is opened
// from a private copy while the old one is still in use. Empty when no copy could be made.
std::string PrivateCopy(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/zn_objlib_XXXXXX";
  int fd = mkstemp(&name[0]);
  if (fd < 0) return std::string();
  close(fd);
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  if (!out) {
    unlink(name.c_str());
    return std::string();
  }
  return name;
}

// An object of a library being replaced, as it is to be re-created.
struct RecordedObject {
  int id;
  std::string json;
  std::string name;
  Level* level;
  uint32_t layer;
  bool static_flag;
};

}  // namespace

GameObject* Engine::CreateLibraryObject(int id, bool& provided) {
  auto it = library_ids_.find(id);
  provided = it != library_ids_.end();
  return provided ? libraries_.at(it->second).create(id) : nullptr;
}

uint32_t Engine::LoadSO(const std::string& path) {
  auto old = libraries_.find(path);
  const bool reload = old != libraries_.end();
  std::string copy = reload ? PrivateCopy(path) : std::string();
  if (reload && copy.empty()) return 1;
  OpenedLibrary lib;
  lib.handle = dlopen(reload ? copy.c_str() : path.c_str(), RTLD_NOW);
  if (reload) unlink(copy.c_str());
  if (!lib.handle) return 1;
  // The new library is checked in full before anything of the old one is touched, so a
  // failed replacement leaves the old library and its objects as they were.
  lib.get_id = reinterpret_cast<GetIdFn>(dlsym(lib.handle, "GetId"));
  lib.create = reinterpret_cast<CreateObjectFn>(dlsym(lib.handle, "CreateObject"));
  if (!lib.get_id || !lib.create) {
    dlclose(lib.handle);
    return 2;
  }
  int count = lib.get_id(-1);
  if (count < 1) {
    dlclose(lib.handle);
    return 3;
  }
  std::set<int> seen;
  for (int i = 0; i < count; ++i) {
    int id = lib.get_id(i);
    auto owner = library_ids_.find(id);
    if (owner != library_ids_.end() && owner->second != path) {
      fprintf(stderr, "Object id %d conflicts with %s", id, owner->second.c_str());
      dlclose(lib.handle);
      return 4;
    }
    if (seen.insert(id).second) lib.ids.push_back(id);
  }

  std::vector<RecordedObject> recorded;
  if (reload) {
    const std::set<int> old_ids(old->second.ids.begin(), old->second.ids.end());
    for (Level* level : levels_->GetLevels()) {
      // Objects still queued join their layers first, so none of the old library's is missed.
      level->ProcessAddedList();
      for (uint32_t layer = 0; layer < level->GetLayerCount(); ++layer) {
        // Destruction is queued, so the layer's list stays intact while it is walked.
        for (GameObject* go : level->GetLayerObjects(layer)->GetObjects()) {
          if (!old_ids.count(go->GetId())) continue;
          recorded.push_back({go->GetId(), go->Save(true, false), level->GetObjectName(go), level,
                              layer, go->IsStatic()});
          SetStatic(go, false);
          level->DestroyObject(go, false);
        }
      }
      level->ProcessLists();
    }
    for (int id : old->second.ids) {
      library_ids_.erase(id);
      // The field accessors live in the library that is about to go.
      GameObject::ClearMetadata(id);
    }
    dlclose(old->second.handle);
    libraries_.erase(old);
  }

  ObjectLibrary& record = libraries_[path];
  record.path = path;
  record.ids = lib.ids;
  record.handle = lib.handle;
  record.create = lib.create;
  for (int id : record.ids) library_ids_[id] = path;

  for (const RecordedObject& r : recorded) {
    if (!library_ids_.count(r.id)) {
      fprintf(stderr, "Discarded object with id=%d (no longer provided by %s)\n", r.id,
              path.c_str());
      continue;
    }
    GameObject* go = record.create(r.id);
    if (!go) {
      fprintf(stderr, "createObject returned nullptr for id=%d. Object discarded.\n", r.id);
      continue;
    }
    if (!go->Load(r.json.c_str(), true)) {
      fprintf(stderr, "Loading data failed for id=%d. Object discarded.\n", r.id);
      delete go;
      continue;
    }
    if (r.name.empty())
      r.level->AddObject(go, r.layer, -1);
    else
      r.level->AddNamedObject(go, r.name, r.layer);
    SetStatic(go, r.static_flag);
  }
  for (Level* level : levels_->GetLevels()) level->ProcessLists();
  return 0;
}

void Engine::UnloadAllLibraries() {
  ZN_CHECK(levels_->Empty());
  for (auto& entry : libraries_) {
    for (int id : entry.second.ids) GameObject::ClearMetadata(id);
    dlclose(entry.second.handle);
  }
  libraries_.clear();
  library_ids_.clear();
}

Level* Engine::LoadLevelSafe(const char* path, uint32_t type, LoadError& err) {
  uint32_t file_type = 0;
  load_failure_.clear();
  std::unique_ptr<ReadStream> s = OpenLevelFile(path, file_type);
  if (!s) {
    load_failure_ = "no such file";
    err = kLoadCannotOpen;
    return nullptr;
  }
  Level* level = file_type == type || s->Failure()
                     ? ReadLevel(s.get(), file_type, nullptr, nullptr)
                     : nullptr;
  if (!level) {
    if (load_failure_.empty()) load_failure_ = "level type " + std::to_string(file_type) + " is not the one asked for";
    err = kLoadWrongType;
    return nullptr;
  }
  positions_[level] = levels_->Add(level);
  err = kLoadOk;
  ZN_LOG("ENGINE", "Loaded level (safe mode) '%s' (%p)", path, static_cast<void*>(level));
  return level;
}

}  // namespace Zarnith

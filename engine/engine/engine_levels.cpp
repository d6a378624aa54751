/*
 * Brings levels into the engine, names them and takes them out again, and creates objects by id. A
 * load opens the file, reads its type, lets the level code or a registered factory build the
 * level, then enters it in the collection and runs its first update. The collection, the
 * positions, the name table, the focus and the error state all refer to a level by pointer, so
 * unloading clears it from each before the level is deleted.
 */
#include <cstdio>
#include <memory>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/engine/engine.h"
#include "engine/engine/level_factory.h"
#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/level/level_format.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {
// Level types read by the level itself.
bool IsBuiltInType(uint32_t type) { return type == 0 || type == kLevelType; }
}  // namespace

// Leaves the type untouched when the file cannot be opened. A file too short to hold a type still
// comes back as a stream, and ReadLevel finds the failure.
std::unique_ptr<ReadStream> Engine::OpenLevelFile(const char* path, uint32_t& type) {
  // The program's levels are binary.
  std::unique_ptr<ReadStream> s(info_.binary_levels ? fs_->OpenBinary(path) : fs_->OpenText(path));
  if (s) type = s->ReadU32();
  return s;
}

Level* Engine::ReadLevel(ReadStream* s, uint32_t type, IDictionary* global_state,
                         IDictionary* local_state) {
  // Checked before the type is used, because a failed read gives no meaningful type to choose a
  // reader by.
  if (s->Failure()) {
    load_failure_ = "damaged file: the file ends before its level type";
    return nullptr;
  }
  if (IsBuiltInType(type)) return Level::Create(this, s, type, global_state, local_state, &load_failure_);
  // Factories are asked in the order of registration and the first level built wins; a null answer
  // passes the type on to the next one.
  for (LevelFactory* f : level_factories_)
    if (Level* level = f->Create(type, s, this)) return level;
  load_failure_ = "unsupported level type " + std::to_string(type);
  return nullptr;
}

Level* Engine::LoadLevel(const char* path, IDictionary* global_state, IDictionary* local_state) {
  uint32_t type = 0;
  load_failure_.clear();
  std::unique_ptr<ReadStream> s = OpenLevelFile(path, type);
  if (!s) {
    load_failure_ = "no such file";
    return nullptr;
  }
  Level* level = ReadLevel(s.get(), type, global_state, local_state);
  s.reset();
  if (!level) return nullptr;
  // The position is what UnloadLevel needs to take the level out of the collection, and Process
  // looks the focus level up here before asking its state.
  positions_[level] = levels_->Add(level);
  ZN_LOG("ENGINE", "Loaded level '%s' (%p)", path, static_cast<void*>(level));
  level->SetSource(path);
  // The first update comes before the suspension below, so a level loaded while all are suspended
  // has still run one step. A level already in a state other than 0 is not updated.
  if (level->GetState() == 0) level->Update(kStep);
  if (levels_->IsAllSuspended()) level->SetSuspended(true);
  return level;
}

Level* Engine::LoadLevelNamed(const char* path, const char* name, IDictionary* global_state,
                              IDictionary* local_state) {
  ZN_CHECK(name && *name);
  Level* level = LoadLevel(path, global_state, local_state);
  if (!level) return nullptr;
  // A name clash shows only after the level has been loaded and updated, so the level is unloaded
  // again and the caller gets null.
  if (SetLevelName(level, name)) return level;
  load_failure_ = std::string("name conflict: another level is named ") + name;
  UnloadLevel(level);
  return nullptr;
}

// Renaming from "a" to "b" drops the entry "a" and adds "b"; if "b" is taken, false comes back
// with nothing changed. An empty name removes the entry without adding one, so several levels can
// be unnamed.
bool Engine::SetLevelName(Level* level, const char* name) {
  const std::string& current = level->GetLevelName();
  // Without this early answer a level given its present name would clash with its own entry.
  if (current == name) return true;
  if (named_levels_.count(name)) return false;
  if (!current.empty()) named_levels_.erase(current);
  if (*name) named_levels_[name] = level;
  level->SetLevelName(name);
  return true;
}

Level* Engine::GetNamedLevel(const char* name) {
  auto it = named_levels_.find(name);
  return it == named_levels_.end() ? nullptr : it->second;
}

void Engine::UnloadLevel(Level* level) {
  auto it = positions_.find(level);
  ZN_CHECK_MSG(it != positions_.end(), "level is loaded");
  levels_->Exclude(it->second);
  positions_.erase(it);
  const std::string& name = level->GetLevelName();
  if (!name.empty()) named_levels_.erase(name);
  if (focus_ == level) focus_ = nullptr;
  // The error stays for the host to read, but must not point at a level that is gone.
  if (error_.level == level) error_.level = nullptr;
  // Comes last, since the name read above belongs to the level.
  delete level;
}

// Unlike UnloadLevel, which keeps the error and drops only its level, this clears the error state
// as well.
void Engine::UnloadAllLevels() {
  ClearErrorState();
  levels_->DeleteAll();
  positions_.clear();
  focus_ = nullptr;
  named_levels_.clear();
}

void Engine::SortLevels() { levels_->Sort(); }

void Engine::RegisterGOFactory(GameObjectFactory* factory) {
  for (GameObjectFactory* f : go_factories_) ZN_CHECK(f != factory);
  go_factories_.push_back(factory);
}

void Engine::RegisterLevelFactory(LevelFactory* factory) {
  for (LevelFactory* f : level_factories_) ZN_CHECK(f != factory);
  level_factories_.push_back(factory);
}

GameObject* Engine::CreateObject(int id) {
  bool provided = false;
  GameObject* from_library = CreateLibraryObject(id, provided);
  // Libraries go before factories: an id that a library provides is settled by it, even when its
  // create function returns null.
  if (provided) return from_library;
  for (GameObjectFactory* f : go_factories_)
    if (GameObject* go = f->CreateObject(id)) return go;
  return nullptr;
}

GameObject* Engine::GetObjectByHandle(int handle) {
  // The collection pointer is null until the engine is assembled.
  if (!levels_) return nullptr;
  for (Level* level : levels_->GetLevels())
    if (GameObject* go = level->GetObjectByHandle(handle)) return go;
  return nullptr;
}

void Engine::SetStatic(GameObject* go, bool b) { go->static_flag = b; }
void Engine::SetHidden(GameObject* go, bool b) { go->hidden = b; }

}  // namespace Zarnith

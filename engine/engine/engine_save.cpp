/*
 * Stores the save data in one file through a secured container and reads it back, hands out its
 * dictionaries, and keeps the engine's error state. Saving and loading open the container with the
 * same tag. A load that fails at any stage leaves reset save data, while a failed save reports it
 * and returns false.
 */
#include <cstdio>
#include <memory>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/engine/engine.h"
#include "engine/io/filesystem.h"
#include "engine/io/memorystream.h"

namespace Zarnith {

namespace {
// Writes the save data in its container; false when any of it did not reach the file.
bool WriteSave(FileSystem* fs, SaveData* data) {
  WriteStream* file = fs->WriteBinary(Engine::kSaveFile);
  if (!file) return false;
  // The container closes the file when finished; abandoned, it discards it, so the
  // previous save stays.
  std::unique_ptr<SecureWriter> container(SecureWriter::Open(file, Engine::kSaveTag));
  bool stored = false;
  if (container) {
    data->Save(container.get());
    stored = container->Finish();
  } else {
    // With no container to discard the file, it is done here, before the file is deleted.
    file->Discard();
  }
  // The container works on the file, so it must go first.
  container.reset();
  delete file;
  return stored;
}
}  // namespace

IDictionary* Engine::GetSaveVars() { return save_data_ ? &save_data_->GetDict() : nullptr; }

IDictionary* Engine::GetLevelSaveVars(uint32_t level) {
  return save_data_ ? save_data_->GetLevelDict(level) : nullptr;
}

void Engine::ResetSaveData() {
  if (save_data_) save_data_->Reset();
}

bool Engine::SaveGame() {
  if (WriteSave(fs_, save_data_)) return true;
  EngineMessage("SaveGame() failed\n");
  return false;
}

// A missing file, a container that does not open and data that does not load all end in a reset,
// so nothing half read stays behind.
bool Engine::LoadGame() {
  std::unique_ptr<ReadStream> file(fs_->OpenBinary(kSaveFile));
  std::unique_ptr<SecureReader> container;
  if (file) container.reset(SecureReader::Open(file.get(), kSaveTag));
  if (container && save_data_->Load(container.get())) return true;
  save_data_->Reset();
  return false;
}

void Engine::SetErrorState(int32_t code, Level* level, int32_t obj_handle, const char* message,
                           const char* event) {
  ZN_CHECK(message && event);
  // The first error wins: after code 3, a later code 5 is ignored until ClearErrorState sets the
  // code back to 0.
  if (error_.code != 0) return;
  error_.code = code;
  error_.level = level;
  error_.obj_handle = obj_handle;
  error_.message = message;
  error_.event = event;
}

void Engine::ClearErrorState() {
  error_.code = 0;
  error_.obj_handle = -1;
  error_.message.clear();
  error_.level = nullptr;
}

// The level pointer is left out, as it means nothing to a host; DescribeErrorState adds the
// level's source instead.
Json::Value Engine::ErrorState::_serialize() const {
  Json::Value v(Json::objectValue);
  v["code"] = code;
  v["obj_handle"] = obj_handle;
  v["message"] = message;
  v["event"] = event;
  return v;
}

}  // namespace Zarnith

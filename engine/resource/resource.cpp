#include "engine/resource/resource.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/core/message.h"
#include "engine/io/filesystem.h"
#include "engine/resource/font.h"
#include "engine/resource/mesh.h"

namespace Zarnith {

namespace {

const char* const kCatalogue = "data/resources.txt";
const char* const kFallbackFiles[kResClassCount] = {
    "$internaldata/fallback/sample.wav", "$internaldata/fallback/stream.ogg",
    "$internaldata/fallback/tex.png",    "$internaldata/fallback/font.xml",
    "$internaldata/fallback/mesh.znm",   "$internaldata/fallback/amesh.zna",
    "$internaldata/fallback/wire.znw",
};

// Records of a catalogue are reserved up front only this far; a larger count grows as the
// records are actually read, so a lying count cannot allocate gigabytes.
constexpr uint32_t kCatalogueReserve = 1u << 16;

ResourceManager* g_instance = nullptr;

void DestroyInstance() {
  // A library may end the process from the middle of a frame (Xlib does when the display goes
  // away): what is still in use then is left to the operating system, not reported as a leak.
  if (g_instance)
    for (uint32_t i = 0; i < g_instance->GetResCount(); ++i)
      if (g_instance->GetEntry(i).users_cnt > 0) return;
  delete g_instance;
  g_instance = nullptr;
}

// Geometry resources are read from the file's bytes so that a malformed file fails the load
// instead of stopping the program.
template <class T>
ZNResource* LoadGeometry(FileSystem* fs, const char* name) {
  std::unique_ptr<ReadStream> s(fs ? fs->OpenBinary(name) : nullptr);
  return s ? T::Create(s.get()) : nullptr;
}

void Install(ResourceManager* manager) {
  g_instance = manager;
  // Registered at first use, so it runs before the destructors of every static that was
  // ready by then (the logger among them), which freed resources may still use.
  static const bool registered = std::atexit(DestroyInstance) == 0;
  (void)registered;
}

}  // namespace

ResID::operator uint32_t() const { return ResourceManager::GetInstance().GetResId(name.c_str(), res_class); }

ResourceManager& ResourceManager::GetInstance() {
  if (!g_instance) Install(new ResourceManager());
  return *g_instance;
}

void ResourceManager::ResetInstanceForTests() {
  // The old manager stays the instance while it is destroyed: resources it frees give their
  // own users back to it.
  delete g_instance;
  Install(new ResourceManager());
}

ResourceManager::ResourceManager() {
  for (uint32_t& id : fallback_id_) id = kNoResId;
}

ResourceManager::~ResourceManager() {
  UnloadFallbacks();
  SetLockResources(false);
  for (uint32_t i = 0; i < res_count_; ++i) ZN_CHECK(entries_[i].users_cnt == 0);
}

bool ResourceManager::Init(FileSystem* fs, IEngine* engine) {
  ZN_CHECK(res_count_ == 0);
  fs_ = fs;
  engine_ = engine;
  std::string damage = ReadCatalogue();
  if (!damage.empty()) {
    fprintf(stderr, "Damaged %s: %s\n", kCatalogue, damage.c_str());
    entries_.clear();
    descriptors_.clear();
    cache_.clear();
    res_count_ = 0;
    return false;
  }
  for (uint32_t c = 0; c < kResClassCount; ++c) fallback_id_[c] = GetResId(kFallbackFiles[c], ZNResourceClass(c));
  return true;
}

std::string ResourceManager::ReadCatalogue() {
  std::unique_ptr<ReadStream> s(fs_ ? fs_->OpenText(kCatalogue) : nullptr);
  if (!s) {
    fprintf(stderr, "Warning: data/resources.txt doesn't exist\n");
    return std::string();
  }
  uint32_t count = s->ReadU32();
  if (s->Failure()) return std::string("the record count: ") + s->Failure();
  entries_.reserve(std::min(count, kCatalogueReserve));
  descriptors_.reserve(std::min(count, kCatalogueReserve));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t num = s->ReadU32();
    ZNResourceDescriptor d;
    d.name = s->ReadStr();
    d.res_class = s->ReadU32();
    std::string record = "record " + std::to_string(i) + " of " + std::to_string(count);
    if (s->Failure()) return record + ": " + s->Failure();
    if (num != i) return record + " has the index " + std::to_string(num);
    if (d.res_class >= kResClassCount)
      return record + " (" + d.name + ") has the unknown class " + std::to_string(d.res_class);
    cache_[d] = i;  // a repeated pair keeps the later index
    descriptors_.push_back(std::move(d));
    entries_.emplace_back();
  }
  res_count_ = count;
  return std::string();
}

void ResourceManager::SetLoader(ZNResourceClass res_class, IResourceLoader* loader) {
  ZN_CHECK(res_class < kResClassCount);
  loaders_[res_class] = loader;
}

bool ResourceManager::CanLoad(ZNResourceClass res_class) const {
  switch (res_class) {
    case ZNRESCLASS_SOUND_SAMPLE:
    case ZNRESCLASS_SOUND_STREAM:
    case ZNRESCLASS_TEXTURE:
      return loaders_[res_class] != nullptr;
    default:
      return res_class < kResClassCount;
  }
}

uint32_t ResourceManager::GetResId(const char* name, ZNResourceClass res_class) {
  ZN_LOG("RESMGR", "Query resource %s (class %d)", name, int(res_class));
  ZNResourceDescriptor d{name, res_class};
  auto it = cache_.find(d);
  if (it != cache_.end()) {
    ZN_LOG("RESMGR", "Returning id = %u from cache", it->second);
    return it->second;
  }
  if (data_names_only_ && !IsInData(name, res_class)) {
    if (!data_names_only_->refused_) data_names_only_->first_refused_ = name;
    data_names_only_->refused_ = true;
    return kNoResId;
  }
  uint32_t id = res_count_;
  entries_.emplace_back();
  descriptors_.push_back(d);
  cache_[d] = id;
  ZN_LOG("RESMGR", "Added to cache, id = %u", id);
  ++res_count_;
  return id;
}

ResourceManager::NameFault ResourceManager::FaultOfName(const char* name) {
  if (name[0] == '*') return NameFault::kPlayerFolder;
  // "$" names the data root, which plain names are relative to as well.
  const char* path = name[0] == '$' ? name + 1 : name;
  if (path[0] == '/' || path[0] == '\\') return NameFault::kAbsolute;
  for (const char* part = path; *part;) {
    const size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') return NameFault::kClimbsOut;
    part += length;
    if (*part) ++part;
  }
  return NameFault::kNone;
}

bool ResourceManager::IsInData(const char* name, ZNResourceClass res_class) {
  if (cache_.count(ZNResourceDescriptor{name, res_class})) return true;
  const char* path = name[0] == '$' ? name + 1 : name;
  if (!*path || FaultOfName(name) != NameFault::kNone) return false;
  std::unique_ptr<ReadStream> file(fs_ ? fs_->OpenBinary(name) : nullptr);
  return file != nullptr;
}

ResourceManager::DataNamesOnly::DataNamesOnly() : outer_(GetInstance().data_names_only_) {
  GetInstance().data_names_only_ = this;
}

ResourceManager::DataNamesOnly::~DataNamesOnly() { GetInstance().data_names_only_ = outer_; }

const char* ResourceManager::DataNamesOnly::Refused() const {
  return refused_ ? first_refused_.c_str() : nullptr;
}

std::string ResourceManager::GetResName(uint32_t res_id) const {
  ZN_CHECK(res_id < res_count_);
  return descriptors_[res_id].name;
}

const ResourceEntry& ResourceManager::GetEntry(uint32_t res_id) const {
  ZN_CHECK(res_id < res_count_);
  return entries_[res_id];
}

ZNResource* ResourceManager::Load(uint32_t res_id) {
  // A copy: loading may register further ids (a mesh's textures) and move the vectors.
  const ZNResourceDescriptor d = descriptors_[res_id];
  const char* name = d.name.c_str();
  switch (d.res_class) {
    case ZNRESCLASS_SOUND_SAMPLE:
    case ZNRESCLASS_SOUND_STREAM:
    case ZNRESCLASS_TEXTURE: {
      IResourceLoader* loader = loaders_[d.res_class];
      return loader ? loader->LoadResource(name, ZNResourceClass(d.res_class), fs_) : nullptr;
    }
    case ZNRESCLASS_FONT:
      return ZNFont::Create(name, fs_);
    case ZNRESCLASS_MESH:
      return LoadGeometry<ZNMesh>(fs_, name);
    case ZNRESCLASS_ANIMMESH:
      return LoadGeometry<ZNAnimMesh>(fs_, name);
    case ZNRESCLASS_WIRE:
      return LoadGeometry<ZNWire>(fs_, name);
    default:
      ZN_FAIL("!\"unknown resource class\"");
  }
}

bool ResourceManager::ReadTimeStamp(uint32_t res_id) {
  int64_t stamp = 0;
  if (!fs_ || !fs_->GetTimeStamp(descriptors_[res_id].name.c_str(), stamp)) return false;
  entries_[res_id].time_stamp = stamp;
  return true;
}

void ResourceManager::Destroy(uint32_t res_id, const char* log_format) {
  ZNResource* obj = entries_[res_id].obj;
  if (log_format) ZN_LOG("RESMGR", log_format, res_id, static_cast<void*>(obj));
  entries_[res_id].obj = nullptr;
  entries_[res_id].state = ResourceEntry::kNotLoaded;
  delete obj;  // may give back users of other resources
}

bool ResourceManager::AddUser(uint32_t res_id) {
  ZN_CHECK(res_id < res_count_);
  if (entries_[res_id].state == ResourceEntry::kNotLoaded) {
    ZNResource* obj = Load(res_id);
    ZN_LOG("RESMGR", "Loading resource with id = %u, result = %p", res_id, static_cast<void*>(obj));
    ResourceEntry& e = entries_[res_id];
    e.obj = obj;
    if (obj) {
      e.state = ResourceEntry::kLoaded;
      ReadTimeStamp(res_id);
    } else {
      EngineMessage("Failed to load resource %u (%s)\n", res_id, descriptors_[res_id].name.c_str());
      e.state = ResourceEntry::kFailed;
    }
  }
  ResourceEntry& e = entries_[res_id];
  ++e.users_cnt;
  ZN_LOG("RESMGR", "Added user for res id %u, users count: %u", res_id, e.users_cnt);
  return true;
}

void ResourceManager::RemoveUser(uint32_t res_id) {
  ZN_CHECK(res_id < res_count_);
  ResourceEntry& e = entries_[res_id];
  ZN_CHECK(e.users_cnt > 0);
  --e.users_cnt;
  ZN_LOG("RESMGR", "Removed user for res id %u, users count: %u", res_id, e.users_cnt);
  if (e.users_cnt == 0 && !lock_ && e.state == ResourceEntry::kLoaded)
    Destroy(res_id, "Destroying resource with id = %u (%p)");
}

ZNResource* ResourceManager::Query(uint32_t res_id, ZNResourceClass res_class) {
  if (res_id == kNoResId && res_class != ZNRESCLASS_INVALID) return FallBack(res_class);
  if (res_id >= res_count_) {
    EngineMessage("error: queried res_id=%u, res_count=%u\n", res_id, res_count_);
    return FallBack(res_class);
  }
  const ResourceEntry& e = entries_[res_id];
  if (e.state == ResourceEntry::kFailed)
    return FallBackFor(ZNResourceClass(descriptors_[res_id].res_class), res_id);
  ZN_CHECK(e.obj != nullptr);
  return e.obj;
}

ZNResource* ResourceManager::FallBack(ZNResourceClass res_class) { return FallBackFor(res_class, kNoResId); }

ZNResource* ResourceManager::FallBackFor(ZNResourceClass res_class, uint32_t failed_id) {
  ZN_CHECK_MSG(res_class != ZNRESCLASS_INVALID, "res_class != ZNRESCLASS_INVALID");
  ZN_CHECK(res_class < kResClassCount);
  uint32_t id = fallback_id_[res_class];
  if (!fallback_used_[res_class]) {
    // Registered here when Init never ran, so a manager without catalogue still answers.
    if (id == kNoResId) id = fallback_id_[res_class] = GetResId(kFallbackFiles[res_class], res_class);
    AddUser(id);
    fallback_used_[res_class] = true;
  }
  if (entries_[id].obj) return entries_[id].obj;
  // Drawing and playing rely on an answer; without one the program cannot go on.
  if (failed_id < res_count_)
    StopOnDamagedData("Resource %s could not be loaded, nor its fallback %s",
                      descriptors_[failed_id].name.c_str(), descriptors_[id].name.c_str());
  StopOnDamagedData("Fallback resource %s could not be loaded", descriptors_[id].name.c_str());
}

bool ResourceManager::IsValidForQuery(uint32_t res_id) const {
  return res_id < res_count_ && entries_[res_id].state == ResourceEntry::kLoaded;
}

void ResourceManager::SetLockResources(bool lock) {
  lock_ = lock;
  if (lock) return;
  for (uint32_t i = 0; i < res_count_; ++i)
    if (entries_[i].users_cnt == 0 && entries_[i].state == ResourceEntry::kLoaded)
      Destroy(i, "Destroying resource (at unlock) with id = %u (%p)");
}

void ResourceManager::UnloadFallbacks() {
  if (lock_) SetLockResources(false);
  for (uint32_t c = 0; c < kResClassCount; ++c) {
    if (!fallback_used_[c]) continue;
    RemoveUser(fallback_id_[c]);
    fallback_used_[c] = false;
  }
}

void ResourceManager::Invalidate(uint32_t res_id) {
  ZN_CHECK(res_id < res_count_);
  ZN_CHECK(entries_[res_id].state == ResourceEntry::kLoaded);
  ZN_LOG("RESMGR", "Invalidating id = %u", res_id);
  Destroy(res_id, nullptr);
  entries_[res_id].state = ResourceEntry::kFailed;
}

void ResourceManager::Reload(uint32_t res_id) {
  ZN_CHECK(res_id < res_count_);
  if (entries_[res_id].obj) Destroy(res_id, nullptr);
  ZNResource* obj = ReadTimeStamp(res_id) ? Load(res_id) : nullptr;
  entries_[res_id].obj = obj;
  entries_[res_id].state = obj ? ResourceEntry::kLoaded : ResourceEntry::kFailed;
  if (obj) ZN_LOG("RESMGR", "Reloaded id = %u, new object = %p", res_id, static_cast<void*>(obj));
}

void ResourceManager::Refresh() {
  for (uint32_t i = 0; i < res_count_; ++i) {
    const ResourceEntry& e = entries_[i];
    if (e.state == ResourceEntry::kFailed) {
      if (e.users_cnt == 0)
        entries_[i].state = ResourceEntry::kNotLoaded;
      else
        Reload(i);
    } else if (e.state == ResourceEntry::kLoaded) {
      int64_t stamp = 0;
      if (!fs_ || !fs_->GetTimeStamp(descriptors_[i].name.c_str(), stamp))
        Invalidate(i);
      else if (stamp != e.time_stamp)
        Reload(i);
    }
  }
}

ReadStream* ResourceManager::CreateTextStream(const char* name) { return fs_ ? fs_->OpenText(name) : nullptr; }

ReadStream* ResourceManager::CreateBinaryStream(const char* name) { return fs_ ? fs_->OpenBinary(name) : nullptr; }

ZNMesh* ResourceManager::GetMesh(uint32_t res_id) {
  return dynamic_cast<ZNMesh*>(Query(res_id, ZNRESCLASS_MESH));
}

}  // namespace Zarnith

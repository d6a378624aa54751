#include "engine/resource/resource.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/core/message.h"
#include "engine/io/filesystem.h"
#include "engine/io/package.h"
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

// Whether PlainName(name) is the name itself, without making it.
bool IsPlain(const char* name) {
  const char* part = name[0] == '$' ? name + 1 : name;
  if (!*part) return true;
  for (;;) {
    const size_t length = std::strcspn(part, "/\\");
    if (length == 0 || (length == 1 && part[0] == '.')) return false;
    part += length;
    if (!*part) return true;
    if (*part++ == '\\') return false;
  }
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The class the data build gives a file by its name (tools/content/catalogue.cmake), which a
// file the catalogue does not list has; ZNRESCLASS_INVALID for a file that is no resource.
ZNResourceClass ClassOfFileName(const std::string& name) {
  const char* const pictures[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga"};
  for (const char* ext : pictures) {
    if (EndsWith(name, ext)) return ZNRESCLASS_TEXTURE;
    // A picture's description beside it.
    if (EndsWith(name, (std::string(ext) + ".xml").c_str())) return ZNRESCLASS_INVALID;
  }
  const struct {
    const char* ext;
    ZNResourceClass res_class;
  } by_ext[] = {{".wav", ZNRESCLASS_SOUND_SAMPLE}, {".mp3", ZNRESCLASS_SOUND_SAMPLE},
                {".ogg", ZNRESCLASS_SOUND_STREAM}, {".xml", ZNRESCLASS_FONT},
                {".znm", ZNRESCLASS_MESH},         {".zna", ZNRESCLASS_ANIMMESH},
                {".znw", ZNRESCLASS_WIRE}};
  for (const auto& e : by_ext)
    if (EndsWith(name, e.ext)) return e.res_class;
  return ZNRESCLASS_INVALID;
}

// Whether a resource of class `has` serves where one of `wanted` is asked for: an animated
// mesh reads as a mesh. Music is streamed, never a sound played whole: made one, a few minutes
// of it would take tens of megabytes and most of a second.
bool Serves(uint32_t has, uint32_t wanted) {
  return has == wanted || (has == ZNRESCLASS_ANIMMESH && wanted == ZNRESCLASS_MESH);
}

// What a class holds, as the names of the data go: music apart from the sounds played whole.
std::string KindName(uint32_t res_class) {
  return res_class == ZNRESCLASS_SOUND_STREAM ? "music" : ResourceManager::KindOf(res_class);
}

// A name in a message, quoted and cut short: a script may have made it long.
std::string Shown(const std::string& name) {
  return "\"" + (name.size() <= 64 ? name : name.substr(0, 64) + "...") + "\"";
}

// Why the name's shape keeps it from the game's data, or "": its faults, then its spelling as
// the data writes it (plainly, from the data root, without "$").
std::string WhyNotDataSpelling(const char* name) {
  if (const char* fault = ResourceManager::FaultText(ResourceManager::FaultOfName(name)))
    return Shown(name) + " " + fault;
  if (name[0] != '$' && IsPlain(name)) return std::string();
  std::string plain = ResourceManager::PlainName(name);
  if (!plain.empty() && plain[0] == '$') plain.erase(0, 1);
  return Shown(name) + " is not written plainly: the game's data knows it as " + Shown(plain);
}

// The data folder, as names of the game's data begin.
constexpr const char kDataFolder[] = "data/";

// Whether the name, read from the folder the program runs in, is a regular file: never
// opened, so that a device, a pipe or a folder holds nothing up.
bool IsRegularFile(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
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
    catalogued_ = 0;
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
  catalogued_ = count;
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
  if (data_names_only_) {
    std::string why = WhyNotInData(name, res_class);
    if (!why.empty()) {
      if (!data_names_only_->refused_) data_names_only_->first_refused_ = std::move(why);
      data_names_only_->refused_ = true;
      return kNoResId;
    }
  }
  ZNResourceDescriptor d{IsPlain(name) ? std::string(name) : PlainName(name), res_class};
  auto it = cache_.find(d);
  if (it != cache_.end()) {
    ZN_LOG("RESMGR", "Returning id = %u from cache", it->second);
    return it->second;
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

const char* ResourceManager::FaultText(NameFault fault) {
  switch (fault) {
    case NameFault::kPlayerFolder: return "names a file of the player's folder, not of the game's data";
    case NameFault::kAbsolute: return "is an absolute path; resources are named by their path in the game's data";
    case NameFault::kClimbsOut: return "climbs out of the game's data (\"..\")";
    case NameFault::kNone: break;
  }
  return nullptr;
}

std::string ResourceManager::PlainName(const std::string& name) {
  const size_t root = !name.empty() && name[0] == '$' ? 1 : 0;
  std::string plain = name.substr(0, root);
  for (size_t begin = root; begin <= name.size();) {
    size_t end = name.find_first_of("/\\", begin);
    if (end == std::string::npos) end = name.size();
    const bool dot = end - begin == 1 && name[begin] == '.';
    if (end > begin && !dot) {
      if (plain.size() > root) plain += '/';
      plain.append(name, begin, end - begin);
    }
    begin = end + 1;
  }
  return plain;
}

const char* ResourceManager::KindOf(uint32_t res_class) {
  switch (res_class) {
    case ZNRESCLASS_SOUND_SAMPLE:
    case ZNRESCLASS_SOUND_STREAM: return "a sound";
    case ZNRESCLASS_TEXTURE: return "a picture";
    case ZNRESCLASS_FONT: return "a font";
    case ZNRESCLASS_MESH: return "a mesh";
    case ZNRESCLASS_ANIMMESH: return "an animated mesh";
    case ZNRESCLASS_WIRE: return "a wire drawing";
    default: return "a resource";
  }
}

ZNResourceClass ResourceManager::CataloguedClass(const std::string& name) const {
  for (uint32_t c = 0; c < kResClassCount; ++c) {
    auto it = cache_.find(ZNResourceDescriptor{name, c});
    if (it != cache_.end() && it->second < catalogued_) return ZNResourceClass(c);
  }
  return ZNRESCLASS_INVALID;
}

std::string ResourceManager::WhyNotInData(const char* name, ZNResourceClass res_class) {
  std::string why = WhyNotDataSpelling(name);
  if (!why.empty()) return why;
  const ZNResourceClass catalogued = CataloguedClass(name);
  const ZNResourceClass kind = catalogued != ZNRESCLASS_INVALID ? catalogued : ClassOfFileName(name);
  // "a sound" -> "sound"
  const std::string wanted = KindName(res_class), bare = wanted.substr(wanted.find(' ') + 1);
  const std::string missing = "no " + bare + " " + Shown(name) + " in the data";
  if (kind == ZNRESCLASS_INVALID) return missing;
  if (!Serves(kind, res_class)) return Shown(name) + " is " + KindName(kind) + ", not " + wanted;
  bool found;
  if (dynamic_cast<FileSystemPackage*>(fs_)) {
    found = catalogued != ZNRESCLASS_INVALID;
  } else if (dynamic_cast<FileSystemOS*>(fs_)) {
    found = WhyNotDataFile(name, fs_).empty();
  } else {
    found = cache_.count(ZNResourceDescriptor{name, res_class}) != 0 || catalogued != ZNRESCLASS_INVALID;
    if (!found && fs_) found = std::unique_ptr<ReadStream>(fs_->OpenBinary(name)) != nullptr;
  }
  return found ? std::string() : missing;
}

std::string ResourceManager::WhyNotDataFile(const char* name, FileSystem* fs) {
  std::string why = WhyNotDataSpelling(name);
  if (!why.empty()) return why;
  if (std::strncmp(name, kDataFolder, sizeof kDataFolder - 1) != 0)
    return Shown(name) + " lies outside the game's data folder (\"" + kDataFolder + "\")";
  bool found;
  if (dynamic_cast<FileSystemOS*>(fs))
    found = IsRegularFile(name);
  else
    found = fs && std::unique_ptr<ReadStream>(fs->OpenBinary(name)) != nullptr;
  return found ? std::string() : Shown(name) + " names no file of the game's data";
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

#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarnith {

class FileSystem;
class ReadStream;
class IEngine;
class ZNMesh;

enum ZNResourceClass : uint32_t {
  ZNRESCLASS_SOUND_SAMPLE = 0,
  ZNRESCLASS_SOUND_STREAM = 1,
  ZNRESCLASS_TEXTURE = 2,
  ZNRESCLASS_FONT = 3,
  ZNRESCLASS_MESH = 4,
  ZNRESCLASS_ANIMMESH = 5,
  ZNRESCLASS_WIRE = 6,
  ZNRESCLASS_INVALID = 7,
};

constexpr uint32_t kResClassCount = 7;
// The id of "no resource"; queries with it answer the fallback of the class asked for.
constexpr uint32_t kNoResId = 0xFFFFFFFFu;

// Base of every loaded resource. The manager owns it while it is loaded.
class ZNResource {
 public:
  virtual ~ZNResource() = default;
  virtual ZNResourceClass GetResourceType() const = 0;
};

struct ZNResourceDescriptor {
  std::string name;
  uint32_t res_class = ZNRESCLASS_INVALID;

  bool operator<(const ZNResourceDescriptor& o) const {
    int c = name.compare(o.name);
    return c != 0 ? c < 0 : res_class < o.res_class;
  }
};

// A resource named by path and class; converts to the manager's id at every use, so a static
// ResID may be defined before the manager exists.
struct ResID {
  std::string name;
  ZNResourceClass res_class;

  ResID(const char* n, ZNResourceClass c) : name(n), res_class(c) {}
  operator uint32_t() const;
};

// Builds the resources of a class the manager cannot read itself: textures (the renderer)
// and sounds (the sound engine). Null means the load failed.
class IResourceLoader {
 public:
  virtual ~IResourceLoader() = default;
  virtual ZNResource* LoadResource(const char* name, ZNResourceClass res_class, FileSystem* fs) = 0;
};

struct ResourceEntry {
  enum State : uint32_t { kNotLoaded = 0, kLoaded = 1, kFailed = 2 };
  uint32_t users_cnt = 0;
  uint32_t state = kNotLoaded;
  int64_t time_stamp = 0;
  ZNResource* obj = nullptr;
};

// The process-wide catalogue of resources: (name, class) pairs map to ids for the whole run;
// the first user loads a resource and the last one destroys it unless resources are locked.
// Failed loads and bad ids are answered with the fallback resource of the class.
class ResourceManager {
 public:
  static ResourceManager& GetInstance();
  // Destroys the process-wide manager and starts a fresh one. Only tests call this.
  static void ResetInstanceForTests();

  ResourceManager();
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // Reads the catalogue "data/resources.txt" and registers the fallbacks. Once per run. A
  // damaged catalogue is reported in one line and leaves the manager empty: false.
  bool Init(FileSystem* fs, IEngine* engine);
  // Textures and sounds are made by these; meshes, wires and fonts by the manager itself.
  // The loader is not owned; clearing it (null) makes loads of that class fail.
  void SetLoader(ZNResourceClass res_class, IResourceLoader* loader);
  // Whether resources of the class can be made: always for the classes the manager makes itself.
  bool CanLoad(ZNResourceClass res_class) const;

  // The id of the resource; a name not written plainly (PlainName) is known by its plain form.
  uint32_t GetResId(const char* name, ZNResourceClass res_class);
  // What in a name's shape alone keeps it from naming a file of the game's data, whatever the
  // data holds: a file of the player's folder ("*"), an absolute path, or a part ".." that
  // climbs out. The level compiler refuses such names with the same rule.
  enum class NameFault { kNone, kPlayerFolder, kAbsolute, kClimbsOut };
  static NameFault FaultOfName(const char* name);
  // What is said of a name with the fault, after the name: "climbs out of the game's data
  // (\"..\")"; null for none.
  static const char* FaultText(NameFault fault);
  // The one spelling the game's data knows a name by, which the level compiler asks for: its
  // parts ('/' and '\' separate them) without the empty ones and ".", joined by '/'; a leading
  // "$" (the data root) stays. "./data//a.png" is "data/a.png".
  static std::string PlainName(const std::string& name);
  // What kind of resource the class holds: "a sound", "a picture", ...
  static const char* KindOf(uint32_t res_class);

  // Why a name a script gives does not name a resource of the class in the game's data ("" when
  // it does). The name must be written as the data writes it, from the data root: plainly
  // (PlainName) and without "$". Its kind is the catalogue's, or the one the data build gives
  // its file name, and must be the class's (an animated mesh serves as a mesh; music, which is
  // streamed, is no sound to play whole). With the package the name must be in the catalogue, spelt as there; read
  // from a folder (-realfs) it must be a regular file under the data folder ("data/"); with
  // another file system a file that opens or a name known already does. Keeps nothing.
  std::string WhyNotInData(const char* name, ZNResourceClass res_class);
  // Why a name (a level's path a script gives) does not name a file of the game's data folder
  // in `fs` ("" when it does): written plainly without "$", under "data/", and a file of the
  // package or, read from a folder, a regular file, looked at before anything is opened (a
  // device or a pipe would hold the program).
  static std::string WhyNotDataFile(const char* name, FileSystem* fs);

  // While one lives, GetResId keeps no name that WhyNotInData refuses: it answers kNoResId and
  // counts it. Names from scripts are asked under one, so that what the engine keeps because
  // of scripts stays within what the data holds.
  class DataNamesOnly {
   public:
    DataNamesOnly();
    ~DataNamesOnly();
    DataNamesOnly(const DataNamesOnly&) = delete;
    DataNamesOnly& operator=(const DataNamesOnly&) = delete;
    // Why the first name refused meanwhile was, or null.
    const char* Refused() const;

   private:
    friend class ResourceManager;
    DataNamesOnly* outer_;
    bool refused_ = false;
    std::string first_refused_;
  };
  std::string GetResName(uint32_t res_id) const;
  bool AddUser(uint32_t res_id);
  void RemoveUser(uint32_t res_id);
  ZNResource* Query(uint32_t res_id, ZNResourceClass res_class);
  ZNResource* FallBack(ZNResourceClass res_class);
  bool IsValidForQuery(uint32_t res_id) const;

  void SetLockResources(bool lock);
  bool IsLocked() const { return lock_; }
  void UnloadFallbacks();

  void Invalidate(uint32_t res_id);
  void Reload(uint32_t res_id);
  void Refresh();

  // Open a file through the manager's file system; null when it cannot be opened.
  ReadStream* CreateTextStream(const char* name);
  ReadStream* CreateBinaryStream(const char* name);

  // The mesh of the id, or null when the id names another kind of resource.
  ZNMesh* GetMesh(uint32_t res_id);

  uint32_t GetResCount() const { return res_count_; }
  const ResourceEntry& GetEntry(uint32_t res_id) const;
  FileSystem* GetFileSystem() const { return fs_; }
  IEngine* GetEngine() const { return engine_; }

 private:
  ZNResource* Load(uint32_t res_id);
  // The fallback of the class, answering for failed_id (kNoResId: for no particular one). A
  // fallback that does not load stops the program, naming both.
  ZNResource* FallBackFor(ZNResourceClass res_class, uint32_t failed_id);
  bool ReadTimeStamp(uint32_t res_id);
  void Destroy(uint32_t res_id, const char* log_format);
  // "" when read (or missing), else what is damaged.
  std::string ReadCatalogue();
  // The class the catalogue gives the name, or ZNRESCLASS_INVALID.
  ZNResourceClass CataloguedClass(const std::string& name) const;

  FileSystem* fs_ = nullptr;
  IEngine* engine_ = nullptr;
  uint32_t res_count_ = 0;
  // The ids below this one are the catalogue's.
  uint32_t catalogued_ = 0;
  bool lock_ = false;
  std::vector<ResourceEntry> entries_;
  std::vector<ZNResourceDescriptor> descriptors_;
  std::map<ZNResourceDescriptor, uint32_t> cache_;
  uint32_t fallback_id_[kResClassCount] = {};
  bool fallback_used_[kResClassCount] = {};
  IResourceLoader* loaders_[kResClassCount] = {};
  DataNamesOnly* data_names_only_ = nullptr;
};

}  // namespace Zarnith

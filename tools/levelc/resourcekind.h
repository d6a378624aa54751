#pragma once
// Whether a data file is of the kind a resource field needs, decided by loading it as the
// engine would: through a resource manager with the game's catalogue and the engine's own
// loaders (pictures, sounds, meshes, fonts), over the game's data in a folder.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Zarnith {

class ResourceManager;
class SoundEngine;
class IResourceLoader;
class FileSystem;

class ResourceKinds {
 public:
  // data_root: the folder that holds the game's data as the engine reads it with -realfs.
  explicit ResourceKinds(const std::string& data_root);
  ~ResourceKinds();
  ResourceKinds(const ResourceKinds&) = delete;
  ResourceKinds& operator=(const ResourceKinds&) = delete;

  // "" when the named file loads as a resource of the class; else what is wrong, such as
  // "\"a.wav\" is a sound, not a picture".
  std::string Check(const std::string& name, uint32_t res_class);

 private:
  bool Loads(const std::string& name, uint32_t res_class);

  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<IResourceLoader> pictures_;
  std::unique_ptr<SoundEngine> sound_engine_;
  std::unique_ptr<IResourceLoader> sounds_;
  std::unique_ptr<ResourceManager> manager_;
  std::map<std::pair<std::string, uint32_t>, std::string> verdicts_;
};

}  // namespace Zarnith

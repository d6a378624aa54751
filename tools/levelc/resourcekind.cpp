#include "tools/levelc/resourcekind.h"

#include <sys/stat.h>

#include "engine/data/records.h"
#include "engine/glrender/texture_gl.h"
#include "engine/io/filesystem.h"
#include "engine/io/osstreams.h"
#include "engine/resource/resource.h"
#include "engine/sound/sound_fmod.h"
#include "tools/levelc/quietstderr.h"

namespace Zarnith {

namespace {

// The game's data in a folder, as the engine reads it with -realfs from that folder: plain
// names and "$" names lie under it; nothing is written.
class FolderFileSystem : public FileSystem {
 public:
  explicit FolderFileSystem(const std::string& root) : root_(root) {}
  ReadStream* OpenText(const char* name) override {
    return Readable(name) ? ReadStreamOSText::Open(Path(name)) : nullptr;
  }
  ReadStream* OpenBinary(const char* name) override {
    return Readable(name) ? ReadStreamOSBinary::Open(Path(name)) : nullptr;
  }
  WriteStream* WriteText(const char*) override { return nullptr; }
  WriteStream* WriteBinary(const char*) override { return nullptr; }
  RawTextWriter* WriteRawText(const char*) override { return nullptr; }
  std::string ResolveRelLink(const char* base, const char* rel) override {
    return ExtractPathFromFullName(base) + rel;
  }
  bool GetTimeStamp(const char* name, int64_t& out) override {
    struct stat st;
    if (!Readable(name) || stat(Path(name).c_str(), &st) != 0) return false;
    out = static_cast<int64_t>(st.st_mtime);
    return true;
  }
  std::vector<std::string> ListFiles(const char*) override { return {}; }
  bool Delete(const char*) override { return false; }

 private:
  // The player's folder is no part of the game's data.
  static bool Readable(const char* name) { return name && name[0] != '*'; }
  std::string Path(const char* name) const { return root_ + "/" + (name[0] == '$' ? name + 1 : name); }

  std::string root_;
};

// Pictures as the screen renderer decodes them, without a graphics context to upload to.
class PictureLoader : public IResourceLoader {
 public:
  explicit PictureLoader(FileSystem* files) : files_(files) {}
  ZNResource* LoadResource(const char* name, ZNResourceClass, FileSystem*) override {
    return ZNTextureAP::Load(name, files_, false);
  }

 private:
  FileSystem* files_;
};

const char* KindOf(uint32_t res_class) { return ResourceManager::KindOf(res_class); }

// The order in which a file that fails its field's class is tried as the others: an animated
// mesh also reads as a mesh, so it comes first.
const uint32_t kTriedAs[] = {ZNRESCLASS_TEXTURE, ZNRESCLASS_ANIMMESH, ZNRESCLASS_MESH,
                             ZNRESCLASS_WIRE,    ZNRESCLASS_FONT,     ZNRESCLASS_SOUND_SAMPLE};

}  // namespace

ResourceKinds::ResourceKinds(const std::string& data_root)
    : files_(new FolderFileSystem(data_root)), pictures_(new PictureLoader(files_.get())) {
  QuietStderr quiet;  // a data folder without a catalogue is warned about
  manager_.reset(new ResourceManager());
  manager_->Init(files_.get(), nullptr);
  manager_->SetLoader(ZNRESCLASS_TEXTURE, pictures_.get());
  // The sound engine reads through one process-wide file system: with another engine running,
  // sounds are taken on trust.
  if (!pFileSystem) sound_engine_.reset(SoundEngineFMOD::Create(files_.get(), MixOutput::Manual));
  if (sound_engine_) {
    sounds_.reset(new SoundResourceLoader(sound_engine_.get()));
    manager_->SetLoader(ZNRESCLASS_SOUND_SAMPLE, sounds_.get());
    manager_->SetLoader(ZNRESCLASS_SOUND_STREAM, sounds_.get());
  }
}

ResourceKinds::~ResourceKinds() {
  QuietStderr quiet;
  // The manager's fallbacks may hold sounds of the engine.
  manager_.reset();
}

bool ResourceKinds::Loads(const std::string& name, uint32_t res_class) {
  // Fonts and meshes take their pictures from the process-wide manager, which has no loader
  // for them in the compiler.
  ResourceManager& shared = ResourceManager::GetInstance();
  const bool lend = !shared.CanLoad(ZNRESCLASS_TEXTURE);
  if (lend) shared.SetLoader(ZNRESCLASS_TEXTURE, pictures_.get());
  QuietStderr quiet;
  const uint32_t id = manager_->GetResId(name.c_str(), ZNResourceClass(res_class));
  manager_->AddUser(id);
  const bool loaded = manager_->GetEntry(id).state == ResourceEntry::kLoaded;
  manager_->RemoveUser(id);
  if (lend) shared.SetLoader(ZNRESCLASS_TEXTURE, nullptr);
  return loaded;
}

std::string ResourceKinds::Check(const std::string& name, uint32_t res_class) {
  auto key = std::make_pair(name, res_class);
  auto known = verdicts_.find(key);
  if (known != verdicts_.end()) return known->second;
  std::string& verdict = verdicts_[key];
  if (!manager_->CanLoad(ZNResourceClass(res_class)) || Loads(name, res_class)) return verdict;
  const std::string quoted = JsonToText(Json::Value(name));
  for (uint32_t other : kTriedAs) {
    if (std::string(KindOf(other)) == KindOf(res_class) || !manager_->CanLoad(ZNResourceClass(other)) ||
        !Loads(name, other))
      continue;
    return verdict = quoted + " is " + KindOf(other) + ", not " + KindOf(res_class);
  }
  return verdict = quoted + " is not " + KindOf(res_class) + ", nor any other kind of file the engine loads";
}

}  // namespace Zarnith

/*
 * Gives the resource tests their fixture: a scratch folder with a minimal fallback set, a reset
 * process-wide manager and one fake loader for sounds and textures. A test writes its own files
 * next and then calls InitManager. TearDown destroys the manager before the folder goes.
 */
#include "tests/engine/resource/resource_fakes.h"


#include <filesystem>
#include <fstream>

namespace Zarnith {

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::path p(path);
  // A bare name such as "s.wav" has no parent path, so there is no folder to make.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The file only has to open, its content is not read; a name that does not open leaves the count
// unchanged.
ZNResource* FakeLoader::LoadResource(const char* name, ZNResourceClass res_class, FileSystem* fs) {
  std::unique_ptr<ReadStream> s(fs->OpenBinary(name));
  if (!s) return nullptr;
  ++loads;
  if (res_class == ZNRESCLASS_TEXTURE) return new FakeTexture(texture_w, texture_h);
  return new TrackedResource(res_class, &alive, name);
}

void ResourceTest::SetUp() {
  // Comes first, so that the relative paths below land in the scratch folder.
  dir.emplace();
  ResourceManager::ResetInstanceForTests();
  for (ZNResourceClass c : {ZNRESCLASS_SOUND_SAMPLE, ZNRESCLASS_SOUND_STREAM, ZNRESCLASS_TEXTURE})
    mgr().SetLoader(c, &loader);
  const std::string fb = "internaldata/fallback/";
  WriteFile(fb + "sample.wav", "RIFF");
  WriteFile(fb + "stream.ogg", "OggS");
  WriteFile(fb + "tex.png", "png");
  WriteFile(fb + "font.xml",
            "<fontMetrics file=\"tex.png\"><character key=\"65\"><x>0</x><y>0</y><width>8</width>"
            "<height>8</height></character></fontMetrics>");
  WriteFile(fb + "mesh.znm", "0 0 0");
  WriteFile(fb + "amesh.zna", "0 0 0 0 1 1");
  WriteFile(fb + "wire.znw", "2050818048 0 0");
}

void ResourceTest::InitManager() { mgr().Init(&fs, nullptr); }

void ResourceTest::TearDown() {
  // Destroys the manager (checking that every user was given back) while the files and the
  // loader still exist.
  ResourceManager::ResetInstanceForTests();
  dir.reset();
}

}  // namespace Zarnith

/*
 * Opens the built package once per suite and puts a hidden window's renderer and a sound engine
 * beside the resource manager, then lists the package's records with their classes. The static
 * members are shared by the suite's tests, while the ids in `used` belong to a single test. Tests
 * take resources through Use, and TearDown gives them back while the loaders still exist.
 */
#include "tests/data/package_fixture.h"

#include "engine/io/stream.h"

namespace Zarnith {

SDL_Window* PackageTest::window = nullptr;
std::unique_ptr<FileSystemPackage> PackageTest::fs;
std::unique_ptr<RendererAP> PackageTest::renderer;
std::unique_ptr<SoundEngineFMOD> PackageTest::sound;
std::unique_ptr<SoundResourceLoader> PackageTest::sound_loader;
std::vector<PackageTest::Entry> PackageTest::catalogue;

void PackageTest::SetUpTestSuite() {
  const std::string package = std::string(ZN_TEST_BINARY_DIR) + "/data.bin";
  fs = FileSystemPackage::TryOpen(package.c_str(), kPackageSeed);
  ASSERT_TRUE(fs && fs->InitSucceeded()) << package;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window = SDL_CreateWindow("data test", 0, 0, kWindow, kWindow, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ResourceManager::ResetInstanceForTests();
  renderer.reset(RendererAP::Create(window, false, 0, 0, 0, false));
  sound.reset(SoundEngineFMOD::Create(fs.get(), MixOutput::Manual));
  ASSERT_TRUE(sound);
  sound_loader = std::make_unique<SoundResourceLoader>(sound.get());
  ResourceManager& mgr = ResourceManager::GetInstance();
  mgr.SetLoader(ZNRESCLASS_SOUND_SAMPLE, sound_loader.get());
  mgr.SetLoader(ZNRESCLASS_SOUND_STREAM, sound_loader.get());
  mgr.Init(fs.get(), nullptr);
  // Ids run in catalogue order, so entry k describes resource id k. The class stays 0 until the
  // second pass fills it in.
  for (uint32_t id = 0; id < mgr.GetResCount(); ++id) {
    std::string name = mgr.GetResName(id);
    if (name.rfind("$internaldata/", 0) == 0) break;  // the fallbacks follow the catalogue
    catalogue.push_back({name, 0});
  }
  // The class of each record, read back from the catalogue itself.
  std::unique_ptr<ReadStream> s(fs->OpenText("data/resources.txt"));
  ASSERT_TRUE(s);
  uint32_t count = s->ReadU32();
  ASSERT_EQ(count, catalogue.size());
  for (Entry& e : catalogue) {
    // The id and name are read only to move the stream on to the class.
    s->ReadU32();
    s->ReadStr();
    e.res_class = s->ReadU32();
  }
}

void PackageTest::TearDownTestSuite() {
  // The manager was given raw pointers to the sound loader and the package, so it goes before
  // either is destroyed.
  ResourceManager::ResetInstanceForTests();
  sound_loader.reset();
  sound.reset();
  renderer.reset();
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  fs.reset();
  catalogue.clear();
}

void PackageTest::TearDown() {
  // An id is listed once per Use call, so a resource taken twice is released twice.
  for (uint32_t id : used) ResourceManager::GetInstance().RemoveUser(id);
  used.clear();
}

uint32_t PackageTest::Use(const std::string& name, ZNResourceClass c) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  uint32_t id = mgr.GetResId(name.c_str(), c);
  mgr.AddUser(id);
  used.push_back(id);
  return id;
}

}  // namespace Zarnith

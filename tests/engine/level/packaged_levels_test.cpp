#include <cstdlib>
#include <memory>

#include "engine/io/package.h"
#include "engine/core/system.h"
#include "engine/script/computation.h"
#include "engine/script/script.h"
#include "tests/engine/level/level_fixture.h"
#include "testbed/Zarnith/gamefamilies.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

// The factories the program registers, in its order: the engine's own, then the families.
std::vector<std::unique_ptr<GameObjectFactory>> RealFactories() {
  std::vector<std::unique_ptr<GameObjectFactory>> f;
  f.emplace_back(new GOFactoryCore);
  for (const ObjectFamily& family : MakeGameFamilies()) f.emplace_back(family.factory);
  return f;
}

// Every level the data build puts in the package loads through the package with the real
// factories: no object the level names is unknown or fails to load.
TEST(PackagedLevels, LoadWithTheRealFactories) {
  const std::string bin = std::getenv("ZN_BINARY_DIR");
  std::vector<PackFile> files;
  ASSERT_EQ(ReadManifest(bin + "/data.manifest", files), "");
  std::unique_ptr<FileSystemPackage> opened = FileSystemPackage::TryOpen((bin + "/data.bin").c_str(), kPackageSeed);
  ASSERT_TRUE(opened);
  FileSystemPackage& pkg = *opened;
  std::vector<std::unique_ptr<GameObjectFactory>> factories = RealFactories();
  FakeEngine engine;
  for (auto& f : factories) engine.factories.push_back(f.get());
  GameObject::engine = &engine;
  // Scripted objects compile their scripts as they load.
  InstallLuaApi();
  System::Init(nullptr);
  int levels = 0;
  for (const PackFile& f : files) {
    const std::string& n = f.name;
    if (n.rfind("data/levels/", 0) != 0 || n.size() < 4 || n.substr(n.size() - 4) != ".lev")
      continue;
    ++levels;
    std::unique_ptr<ReadStream> s(pkg.OpenBinary(("$" + n).c_str()));
    ASSERT_TRUE(s) << n;
    uint32_t type = s->ReadU32();
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Level> level(Level::Create(&engine, s.get(), type, nullptr, nullptr));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(level) << n << ": " << err;
    EXPECT_EQ(err.find("Cannot create object"), std::string::npos) << n << ": " << err;
    EXPECT_EQ(err.find("Cannot load data"), std::string::npos) << n << ": " << err;
  }
  GameObject::engine = nullptr;
  System::ShutDown();
  EXPECT_GT(levels, 0);
}

}  // namespace
}  // namespace Zarnith

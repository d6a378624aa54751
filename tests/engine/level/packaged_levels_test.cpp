#include <cstdlib>
#include <memory>

#include "engine/io/package.h"
#include "tests/engine/level/level_fixture.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

// The factories of the object families; each family adds its own as it joins the engine.
std::vector<std::unique_ptr<GameObjectFactory>> RealFactories() { return {}; }

// Every level the data build puts in the package loads through the package with the real
// factories: no object the level names is unknown or fails to load.
TEST(PackagedLevels, LoadWithTheRealFactories) {
  const std::string bin = std::getenv("ZN_BINARY_DIR");
  std::vector<PackFile> files;
  ASSERT_EQ(ReadManifest(bin + "/data.manifest", files), "");
  FileSystemPackage pkg((bin + "/data.bin").c_str(), kPackageSeed);
  std::vector<std::unique_ptr<GameObjectFactory>> factories = RealFactories();
  FakeEngine engine;
  for (auto& f : factories) engine.factories.push_back(f.get());
  GameObject::engine = &engine;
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
  EXPECT_GT(levels, 0);
}

}  // namespace
}  // namespace Zarnith

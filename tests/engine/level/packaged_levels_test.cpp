#include <cstdlib>
#include <memory>

#include "engine/core/system.h"
#include "engine/data/records.h"
#include "engine/io/package.h"
#include "engine/level/level_format.h"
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

// What a level file holds: its objects per layer and how many carry an instance name.
struct Held {
  std::vector<size_t> objects;
  size_t named = 0;
};

Held FileHolds(FileSystemPackage& pkg, const std::string& name) {
  Held held;
  std::unique_ptr<ReadStream> s(pkg.OpenBinary(("$" + name).c_str()));
  if (!s) return held;
  s->ReadU32();
  const uint32_t version = s->ReadU32();
  const uint32_t n_layers = s->ReadU32();
  LevelFileBody body;
  EXPECT_EQ(ReadLevelBody(s.get(), version, n_layers, body), "") << name;
  for (const LevelLayerRecord& layer : body.layers) {
    held.objects.push_back(layer.objects.size());
    for (const LevelObjectRecord& rec : layer.objects) {
      Json::Value fields;
      if (JsonFromText(rec.json, fields) && fields["name"].isString() && !fields["name"].asString().empty())
        ++held.named;
    }
  }
  return held;
}

// What a loaded level holds of its file, counted the same way (objects made at run time
// are not static): a name the level took away is not counted.
Held LevelHolds(Level& level) {
  Held held;
  for (uint32_t i = 0; i < level.GetLayerCount(); ++i) {
    held.objects.push_back(0);
    for (GameObject* go : level.GetLayerObjects(i)->GetObjects()) {
      if (!go->IsStatic()) continue;
      ++held.objects.back();
      if (!go->GetName().empty() && level.GetNamedObject(go->GetName().c_str()) == go) ++held.named;
    }
  }
  return held;
}

// Every level the data build puts in the package loads whole through the package with the
// real factories: no object the level names is unknown or fails to load, and no object loses
// its instance name to another.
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
    ASSERT_TRUE(level) << n << ": " << err;
    for (const char* dropped : {"Cannot create object", "Cannot load data", "InitStatic failed",
                                "Failed to assign field", "Json parsing failure"})
      EXPECT_EQ(err.find(dropped), std::string::npos) << n << ": " << err;
    const Held file = FileHolds(pkg, n), loaded = LevelHolds(*level);
    EXPECT_EQ(loaded.objects, file.objects) << n << ": objects per layer";
    EXPECT_EQ(loaded.named, file.named) << n << ": named objects";
  }
  GameObject::engine = nullptr;
  System::ShutDown();
  EXPECT_GT(levels, 0);
}

}  // namespace
}  // namespace Zarnith

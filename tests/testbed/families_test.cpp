#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/script/computation.h"
#include "objects/hex/module.h"
#include "testbed/Zarnith/shell.h"
#include "testbed/gyrogameobjects/factory.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/welmiogameobjects/savedata.h"
#include "testbed/zidu/factory.h"
#include "tests/engine/engine/engine_doubles.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

TEST(Families, EveryRegisteredIdIsMadeByItsOwnFamily) {
  TestEngine t;
  RegisterFamilies(t.engine.get());
  std::unique_ptr<GameObjectFactory> factories[] = {
      std::make_unique<GOFactoryCore>(), std::make_unique<GOFactoryWelmio>(),
      std::make_unique<GOFactoryGyro>(), std::make_unique<GOZiduFactory>(),
      std::make_unique<GOFHex>()};
  std::set<int> seen;
  for (auto& f : factories) {
    for (int id : f->GetIds()) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(seen.insert(id).second) << "id offered twice";
      std::unique_ptr<GameObject> go(t.engine->CreateObject(id));
      ASSERT_NE(go, nullptr);
      EXPECT_EQ(go->GetId(), id);
    }
  }
  EXPECT_TRUE(seen.count(700) && seen.count(1200));
  EXPECT_EQ(t.engine->CreateObject(-1), nullptr);
}

TEST(Families, PlatformerSaveStartsWithThreeLives) {
  ScratchDir scratch;
  EngineInitInfo info;
  info.use_package = false;
  info.save_data = new WelmioSaveData;
  Engine engine(info);
  engine.Assemble(new FileSystemOS, new FlakyRenderer, new KeyInput, new SoundEngineNone);
  MapDictionary& d = engine.GetSaveData()->GetDict();
  d.SetVariable("n_lives", 1);
  d.SetVariable("stars", 4);
  EXPECT_FALSE(engine.LoadGame());
  EXPECT_EQ(d.GetVariableI("n_lives"), WelmioSaveData::kStartLives);
  EXPECT_FALSE(d.IsDefined("stars"));
  d.SetVariable("n_lives", 1);
  engine.SaveGame();
  engine.GetSaveData()->Reset();
  EXPECT_TRUE(engine.LoadGame());
  EXPECT_EQ(d.GetVariableI("n_lives"), 1);
}

}  // namespace
}  // namespace Zarnith

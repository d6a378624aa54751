#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <vector>

#include "engine/script/computation.h"
#include "objects/hex/module.h"
#include "testbed/Zarnith/shell.h"
#include "testbed/basicgameobjects/hudtrail.h"
#include "testbed/basicgameobjects/sparkles.h"
#include "testbed/go_characters/enemies.h"
#include "testbed/go_characters/explosion.h"
#include "testbed/gopolylines/polylinebase.h"
#include "testbed/gyrogameobjects/factory.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/gamelogic/savedata.h"
#include "testbed/zidu/factory.h"
#include "tests/engine/engine/engine_doubles.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

// The engine's and every family's factory, in the order the program registers them.
std::vector<std::unique_ptr<GameObjectFactory>> AllFactories() {
  std::vector<std::unique_ptr<GameObjectFactory>> all;
  all.push_back(std::make_unique<GOFactoryCore>());
  all.push_back(std::make_unique<GOFactoryWelmio>());
  all.push_back(std::make_unique<GOFactoryGyro>());
  all.push_back(std::make_unique<GOZiduFactory>());
  all.push_back(std::make_unique<GOFHex>());
  return all;
}

TEST(Families, EveryRegisteredIdIsMadeByItsOwnFamily) {
  TestEngine t;
  RegisterFamilies(t.engine.get());
  auto factories = AllFactories();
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

// Each family's factory offers exactly its own table, makes every id of it, and leaves the ids
// of other families and the ids of objects made only by code to others.
TEST(Families, EachFactoryOffersExactlyItsTable) {
  const struct {
    const char* family;
    std::unique_ptr<GameObjectFactory> factory;
    std::vector<int> ids;
    std::vector<int> foreign;
  } cases[] = {
      {"platformer", std::make_unique<GOFactoryWelmio>(),
       {10, 30, 31, 32, 50, 51, 200, 201, 202, 205, 208, 215, 216, 220, 500,
        503, 504, 505, 508, 509, 510, 511, 512, 514, 754, 5100, 5110, 5115, 5124},
       {20, 21, 502, 13, 5000, 213, 214, 52, 758, 700, 1200, 40001, 0, -1}},
      {"gyro", std::make_unique<GOFactoryGyro>(),
       {13, 39, 52, 214, 750, 751, 752, 753, 755, 756, 757, 758, 759, 800, 1215, 1216},
       {10, 21, 213, 502, 754, 5000, 5100, 5110, 700, 1200, 40001, 0, -1}},
      {"zidu", std::make_unique<GOZiduFactory>(), {40001}, {10, 13, 52, 504, 700, 1200, 5100, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_EQ(c.factory->GetIds(), c.ids);
    for (int id : c.ids) {
      std::unique_ptr<GameObject> go(c.factory->CreateObject(id));
      ASSERT_NE(go, nullptr) << id;
      EXPECT_EQ(go->GetId(), id);
    }
    for (int id : c.foreign) {
      std::unique_ptr<GameObject> go(c.factory->CreateObject(id));
      EXPECT_EQ(go, nullptr) << id;
    }
  }
}

// The field registry is keyed by type id, so two classes under one id would mix their fields:
// no id may name two classes, whether a factory makes them or only code does.
TEST(Families, NoIdNamesTwoClasses) {
  auto factories = AllFactories();
  std::map<int, std::type_index> classes;
  auto claim = [&](int id, std::type_index cls) {
    auto [it, fresh] = classes.emplace(id, cls);
    EXPECT_TRUE(fresh || it->second == cls)
        << "id " << id << " names " << it->second.name() << " and " << cls.name();
  };
  for (auto& f : factories) {
    for (int id : f->GetIds()) {
      std::unique_ptr<GameObject> go(f->CreateObject(id));
      ASSERT_NE(go, nullptr) << id;
      claim(id, typeid(*go));
    }
  }
  // Made only by code.
  claim(GOSparkles::kTypeId, typeid(GOSparkles));
  claim(GOHUDTrail::kTypeId, typeid(GOHUDTrail));
  claim(GOPolylineBase::kTypeId, typeid(GOPolylineBase));
  claim(GOExplosion::kTypeId, typeid(GOExplosion));
  claim(GOSampleCharacter::kTypeId, typeid(GOSampleCharacter));
  EXPECT_TRUE(classes.count(20) && classes.count(30));
}

// A family states each default once, in its field table; an object that a script or an editor
// makes without a level record must start as a load from an empty record leaves it.
TEST(Families, AnObjectFromTheFactoryStartsWithItsFieldDefaults) {
  TestEngine t;
  for (auto& f : AllFactories()) {
    for (int id : f->GetIds()) {
      std::unique_ptr<GameObject> made(f->CreateObject(id));
      made->Describe();
      const FieldList* fields = GetObjectFields(id);
      ASSERT_NE(fields, nullptr) << id;
      for (const FieldDescr& field : *fields) {
        if (field.type == kFieldResource) continue;  // resolved on load
        EXPECT_EQ(made->GetField(&field), field.canonical(field.initval))
            << "type " << id << " field " << field.name;
      }
    }
  }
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

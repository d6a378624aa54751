/*
 * Checks the engine's services around levels: loading by type and by name, refusing damaged files,
 * making objects through factories, unloading, and releasing what the engine owns. Most tests
 * write a small level file into the working directory, load it through a TestEngine and then
 * inspect the engine's collection, names, focus and error state. A refused load returns null and
 * leaves its reason in GetLoadFailure, while stderr stays empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/io/package.h"
#include "engine/script/computation.h"
#include "tests/engine/engine/engine_doubles.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;

TEST(LevelServices, SetLevelNameRules) {
  TestEngine t;
  WriteLevelFile("empty.lev", {});
  // The same file loaded twice gives two separate levels, which the steps below refer to by index.
  Level* levels[2] = {t.engine->LoadLevel("empty.lev", nullptr, nullptr),
                      t.engine->LoadLevel("empty.lev", nullptr, nullptr)};
  struct Step {
    int level;
    const char* name;
    bool result;
    // Afterwards: which level (index, -1 none) "x" and "y" name.
    int x, y;
  };
  // The rows run in order on the same two levels, and each starts from the names the row before it
  // left. Level 1 is refused "x" in the third row but gets it in the sixth, because the fifth
  // renamed level 0 to "y".
  const Step steps[] = {
      {0, "", true, -1, -1},   // unnamed level, empty name: nothing changes
      {0, "x", true, 0, -1},
      {1, "x", false, 0, -1},  // held by another level
      {0, "x", true, 0, -1},   // its own name again
      {0, "y", true, -1, 0},   // renamed: "x" is free again
      {1, "x", true, 1, 0},
      {0, "", true, 1, -1},    // empty name drops the level's name
  };
  auto named = [&](int i) { return i < 0 ? nullptr : levels[i]; };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.level) + " <- '" + s.name + "'");
    EXPECT_EQ(t.engine->SetLevelName(levels[s.level], s.name), s.result);
    EXPECT_EQ(t.engine->GetNamedLevel("x"), named(s.x));
    EXPECT_EQ(t.engine->GetNamedLevel("y"), named(s.y));
  }
  EXPECT_EQ(levels[0]->GetLevelName(), "");
  // An empty name is not a key: looking it up finds nothing, even though level 0 is unnamed by
  // now.
  EXPECT_EQ(t.engine->GetNamedLevel(""), nullptr);
}

TEST(LevelServices, NameClashLeavesTheCollectionAsItWas) {
  TestEngine t;
  WriteLevelFile("empty.lev", {});
  // The first level must survive the failed second load: the collection keeps one entry, and the
  // name still leads to it.
  Level* first = t.engine->LoadLevelNamed("empty.lev", "main", nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.engine->LoadLevelNamed("empty.lev", "main", nullptr, nullptr), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the caller tells, with the file
  EXPECT_EQ(t.engine->GetLoadFailure(), "name conflict: another level is named main");
  ASSERT_EQ(t.engine->GetLevels()->GetLevels().size(), 1u);
  EXPECT_EQ(t.engine->GetLevels()->GetLevels().front(), first);
  EXPECT_EQ(t.engine->GetNamedLevel("main"), first);
}

// A level file cut anywhere, read through either file system, is refused in the engine's own
// words: no check fails, nothing is left loaded.
TEST(LevelServices, EveryCutOfALevelFileIsRefusedThroughEitherFileSystem) {
  // Two objects, so that cuts fall inside an object, between objects and before the end marker.
  // The engine makes this type itself, so no factory has to be registered.
  WriteLevelFile("whole.lev", {{GOComputation::kTypeId, "{\"name\":\"a\"}"},
                               {GOComputation::kTypeId, "{}"}});
  std::ifstream in("whole.lev", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<PackFile> cuts;
  // The upper bound is included: cut 0 is an empty file and the last one is the whole file, which
  // must load and so shows that the others fail because of the cut.
  for (size_t n = 0; n <= whole.size(); ++n) {
    // Each entry pairs a path on disk with a name inside the package, so both engines below read
    // the same bytes.
    cuts.push_back({"cut/" + std::to_string(n) + ".lev", "cut" + std::to_string(n) + ".lev"});
    std::ofstream(cuts.back().path, std::ios::binary) << whole.substr(0, n);
  }
  ASSERT_EQ(WritePackage("cuts.bin", cuts, kPackMultiplier, kPackageSeed), "");
  std::unique_ptr<FileSystemPackage> package = FileSystemPackage::TryOpen("cuts.bin", kPackageSeed);
  ASSERT_TRUE(package);
  TestEngine directory;
  // The engine takes over the file system it is given, hence release().
  TestEngine packaged(true, package.release());
  for (TestEngine* t : {&directory, &packaged}) {
    const bool in_package = t == &packaged;
    for (size_t n = 0; n <= whole.size(); ++n) {
      SCOPED_TRACE((in_package ? "package, " : "directory, ") + std::to_string(n) + " bytes");
      const std::string& path = in_package ? cuts[n].name : cuts[n].path;
      ::testing::internal::CaptureStderr();
      Level* level = t->engine->LoadLevel(path.c_str(), nullptr, nullptr);
      // The capture has to end before the branch below, because GoogleTest allows one stderr
      // capture at a time and the next round starts another.
      std::string err = ::testing::internal::GetCapturedStderr();
      if (n == whole.size()) {
        EXPECT_NE(level, nullptr) << err;
        continue;
      }
      EXPECT_EQ(level, nullptr);
      EXPECT_EQ(err, "");
      EXPECT_THAT(t->engine->GetLoadFailure(), ::testing::StartsWith("damaged file: "));
    }
    // Of all the loads only the whole file added a level, so no refused one was left behind.
    EXPECT_EQ(t->engine->GetLevels()->GetLevels().size(), 1u);
  }
}

// Knows level type 5 alone. Returning null for another type tells the engine that this factory
// cannot make it, and the load fails as unsupported unless some factory can.
class TypeFiveLevels : public LevelFactory {
 public:
  Level* Create(uint32_t type, ReadStream*, Engine* engine) override {
    return type == 5 ? new Level(engine, 1, nullptr, nullptr) : nullptr;
  }
};

TEST(LevelServices, LevelTypesGoToTheFactories) {
  TestEngine t;
  t.engine->RegisterLevelFactory(new TypeFiveLevels);
  WriteLevelFile("five.lev", {}, 5);
  WriteLevelFile("one.lev", {}, 1);
  Level* five = t.engine->LoadLevel("five.lev", nullptr, nullptr);
  ASSERT_NE(five, nullptr);
  // The factory builds the level without its path, so the source has to be filled in by the
  // engine.
  EXPECT_EQ(five->GetSource(), "five.lev");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.engine->LoadLevel("one.lev", nullptr, nullptr), nullptr);
  EXPECT_EQ(t.engine->GetLoadFailure(), "unsupported level type 1");
  EXPECT_EQ(t.engine->LoadLevel("missing.lev", nullptr, nullptr), nullptr);
  EXPECT_EQ(t.engine->GetLoadFailure(), "no such file");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(LevelServices, LoadedLevelGetsItsDictionariesAndOneUpdate) {
  TestEngine t;
  t.engine->RegisterGOFactory(new EnderFactory);
  Json::Value never;
  // With 0 the object does not end its level, as its update count is already 1 after the first
  // update.
  never["after"] = 0;
  WriteEnderLevel("e.lev", never);
  MapDictionary global_state, local_state;
  global_state.SetVariable("g", 1);
  local_state.SetVariable("l", 2);
  Level* level = t.engine->LoadLevel("e.lev", &global_state, &local_state);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetGlobalState().GetVariableI("g"), 1);
  // Both dictionaries were handed over by pointer, and each must arrive in its own state: "g" in
  // the global one, "l" in the local one.
  EXPECT_EQ(level->GetLocalState().GetVariableI("l"), 2);
  // The level's first snapshot already holds them.
  level->GetLocalState().Clear();
  // Going back to the snapshot restores "l" after the Clear above, which works only if the
  // snapshot was taken after the dictionaries were set.
  ASSERT_TRUE(level->LoadObjectsState());
  EXPECT_EQ(level->GetLocalState().GetVariableI("l"), 2);
  auto* ender = static_cast<Ender*>(level->GetLayerObjects(0)->GetObjects().front());
  EXPECT_EQ(ender->updates, 1);
  EXPECT_EQ(t.engine->GetObjectByHandle(ender->GetHandle()), ender);

  t.engine->SetFocusLevel(level);
  // Unloading the focus level must also clear the focus, or the engine would keep a pointer to a
  // destroyed level.
  t.engine->UnloadLevel(level);
  EXPECT_EQ(t.engine->GetFocusLevel(), nullptr);
  EXPECT_TRUE(t.engine->GetLevels()->Empty());
}

// Makes objects of one type id, remembering which factory made them.
class TaggedFactory : public GameObjectFactory {
 public:
  TaggedFactory(std::set<int> ids, std::string tag) : ids_(std::move(ids)), tag_(std::move(tag)) {}
  GameObject* CreateObject(int id) override {
    // Null passes the question on to the next factory.
    if (!ids_.count(id)) return nullptr;
    // An Ender is made whatever id was asked for; the tag alone shows which factory answered.
    auto* e = new Ender;
    e->tag = tag_;
    return e;
  }

 private:
  std::set<int> ids_;
  std::string tag_;
};

TEST(LevelServices, ObjectsComeFromTheFirstFactoryThatKnowsTheId) {
  TestEngine t;
  // Id 1 is known to both factories and goes to the one registered first. Id 2 is known only to
  // the second, and 3 to neither. Id 700 is claimed here too, yet the engine's own factory wins.
  t.engine->RegisterGOFactory(new TaggedFactory({1, 700}, "first"));
  t.engine->RegisterGOFactory(new TaggedFactory({1, 2}, "second"));
  // "core": the engine's own scripted object, whose factory is asked before any other.
  const std::pair<int, const char*> cases[] = {
      {1, "first"}, {2, "second"}, {3, nullptr}, {700, "core"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // CreateObject hands the object to the caller, so the test has to destroy it.
    std::unique_ptr<GameObject> go(t.engine->CreateObject(c.first));
    if (!c.second) {
      EXPECT_EQ(go, nullptr);
      continue;
    }
    ASSERT_NE(go, nullptr);
    // This case must be told apart first: the engine's own object is not an Ender, and the
    // static_cast in the other branch would be undefined for it.
    if (std::string(c.second) == "core")
      EXPECT_NE(dynamic_cast<GOComputation*>(go.get()), nullptr);
    else
      EXPECT_EQ(static_cast<Ender*>(go.get())->tag, c.second);
  }
}

// However far creation got, destroying the engine releases what it owns and nothing else.
TEST(LevelServices, PartlyBuiltEnginesCanBeDestroyed) {
  // Save data whose destructor sets a flag, so the test can tell whether the engine destroyed it.
  struct Tracked : SaveData {
    explicit Tracked(bool* gone) : gone(gone) {}
    ~Tracked() override { *gone = true; }
    bool* gone;
  };
  // Stage 0 only constructs the engine, stage 1 assembles it with a file system and nothing else,
  // and stage 2 leaves out just the sound engine.
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE(stage);
    bool gone = false;
    EngineInitInfo info;
    info.save_data = new Tracked(&gone);
    auto* e = new Engine(info);
    if (stage == 1) e->Assemble(new FileSystemOS, nullptr, nullptr, nullptr);
    if (stage == 2) e->Assemble(new FileSystemOS, new FlakyRenderer, new KeyInput, nullptr);
    delete e;
    // The record's save data is the engine's once it is assembled.
    EXPECT_EQ(gone, stage > 0);
    // The engine was never assembled here, so the save data still belongs to the test. Deleting it
    // in the other stages would free it twice.
    if (stage == 0) delete info.save_data;
  }
}

TEST(LevelServices, UnloadAllClearsLevelsNamesAndTheErrorState) {
  TestEngine t;
  WriteLevelFile("empty.lev", {});
  Level* level = t.engine->LoadLevelNamed("empty.lev", "main", nullptr, nullptr);
  t.engine->SetFocusLevel(level);
  t.engine->SetErrorState(1, level, 4, "boom", "on_notify");
  t.engine->UnloadAllLevels();
  EXPECT_TRUE(t.engine->GetLevels()->Empty());
  EXPECT_EQ(t.engine->GetNamedLevel("main"), nullptr);
  EXPECT_EQ(t.engine->GetFocusLevel(), nullptr);
  const Engine::ErrorState& e = t.engine->GetErrorState();
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.obj_handle, -1);
  EXPECT_EQ(e.message, "");
  EXPECT_EQ(e.level, nullptr);
  // The event is the one field checked here that keeps its value; code, handle, message and level
  // return to their empty state.
  EXPECT_EQ(e.event, "on_notify");
}

// The error outlives its level; a level loaded later, perhaps where the old one was in
// memory, is not named as the error's.
TEST(LevelServices, UnloadedLevelLeavesTheErrorWithoutALevel) {
  TestEngine t;
  WriteLevelFile("empty.lev", {});
  Level* level = t.engine->LoadLevel("empty.lev", nullptr, nullptr);
  t.engine->SetErrorState(1, level, 4, "boom", "update");
  t.engine->UnloadLevel(level);
  EXPECT_EQ(t.engine->GetErrorState().level, nullptr);
  t.engine->LoadLevel("empty.lev", nullptr, nullptr);
  Json::Value request(Json::objectValue);
  request["type"] = "error_state";
  Json::Value answer = t.engine->QueryInfo(request);
  // The code and message are still answered, while the level's source is left out because the
  // error no longer has a level.
  EXPECT_EQ(answer["code"], 1);
  EXPECT_EQ(answer["message"], "boom");
  EXPECT_FALSE(answer.isMember("level_source"));
}

TEST(LevelServices, LevelsLoadedWhileAllAreHeldStartHeld) {
  TestEngine t;
  WriteLevelFile("empty.lev", {});
  // The collection is still empty, so the hold has to be remembered by the collection and applied
  // to a level added later.
  t.engine->GetLevels()->SuspendAll(true);
  EXPECT_TRUE(t.engine->LoadLevel("empty.lev", nullptr, nullptr)->IsSuspended());
}

}  // namespace
}  // namespace Zarnith

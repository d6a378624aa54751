#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <functional>

#include "engine/resource/font.h"
#include "engine/resource/mesh.h"
#include "engine/resource/use.h"
#include "tests/engine/resource/resource_fakes.h"

namespace Zarnith {
namespace {

using State = ResourceEntry::State;

TEST_F(ResourceTest, IdsArePerNameAndClass) {
  WriteFile("data/resources.txt", "2\n0 \"data/a.png\" 2\n1 \"data/b.znm\" 4\n");
  InitManager();
  struct Case {
    const char* name;
    ZNResourceClass cls;
    uint32_t id;
  } cases[] = {
      {"data/a.png", ZNRESCLASS_TEXTURE, 0},  // from the catalogue
      {"data/b.znm", ZNRESCLASS_MESH, 1},
      {"data/b.znm", ZNRESCLASS_ANIMMESH, 9},  // 2..8: the fallbacks
      {"data/b.znm", ZNRESCLASS_ANIMMESH, 9},  // asked again: same id
      {"data/none.png", ZNRESCLASS_TEXTURE, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mgr().GetResId(c.name, c.cls), c.id) << c.name << " class " << c.cls;
    EXPECT_EQ(mgr().GetResName(c.id), c.name);
  }
  EXPECT_EQ(mgr().GetResId("$internaldata/fallback/wire.znw", ZNRESCLASS_WIRE), 8u);
  EXPECT_EQ(uint32_t(ResID("data/a.png", ZNRESCLASS_TEXTURE)), 0u);
}

// Names that scripts give are kept only when the data has them: catalogued, known already or a
// file of the data; a name from outside the data (the player's folder, an absolute path, one
// climbing out) never is, whether or not such a file exists.
TEST_F(ResourceTest, NamesFromScriptsAreKeptOnlyFromTheData) {
  WriteFile("data/resources.txt", "1\n0 \"data/a.png\" 2\n");
  WriteFile("data/sound/b.wav", "RIFF");
  WriteFile("outside.wav", "RIFF");
  WriteFile("profile.dat", "x");
  InitManager();
  const uint32_t known = mgr().GetResId("data/elsewhere.png", ZNRESCLASS_TEXTURE);
  struct Case {
    const char* name;
    ZNResourceClass cls;
    bool in_data;
  } cases[] = {
      {"data/a.png", ZNRESCLASS_TEXTURE, true},          // catalogued
      {"data/elsewhere.png", ZNRESCLASS_TEXTURE, true},  // known already
      {"data/sound/b.wav", ZNRESCLASS_SOUND_SAMPLE, true},
      {"$data/sound/b.wav", ZNRESCLASS_SOUND_SAMPLE, true},
      {"data/sound/none.wav", ZNRESCLASS_SOUND_SAMPLE, false},
      {"*profile.dat", ZNRESCLASS_SOUND_SAMPLE, false},
      {"data/../outside.wav", ZNRESCLASS_SOUND_SAMPLE, false},
      {"", ZNRESCLASS_TEXTURE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t count = mgr().GetResCount();
    EXPECT_EQ(mgr().IsInData(c.name, c.cls), c.in_data);
    ResourceManager::DataNamesOnly scope;
    const uint32_t id = mgr().GetResId(c.name, c.cls);
    EXPECT_EQ(id != kNoResId, c.in_data);
    EXPECT_EQ(scope.Refused() != nullptr, !c.in_data);
    if (!c.in_data) EXPECT_EQ(mgr().GetResCount(), count);
  }
  const std::string absolute = std::filesystem::absolute("outside.wav").string();
  EXPECT_FALSE(mgr().IsInData(absolute.c_str(), ZNRESCLASS_SOUND_SAMPLE));
  // Outside a scope every name gets its id, as the level files' names do.
  EXPECT_NE(mgr().GetResId("data/sound/none.wav", ZNRESCLASS_SOUND_SAMPLE), kNoResId);
  EXPECT_EQ(mgr().GetResId("data/elsewhere.png", ZNRESCLASS_TEXTURE), known);
}

TEST_F(ResourceTest, MissingFileGivesFallbackAndStillCountsTheUser) {
  InitManager();
  for (ZNResourceClass c : {ZNRESCLASS_SOUND_SAMPLE, ZNRESCLASS_TEXTURE, ZNRESCLASS_FONT, ZNRESCLASS_MESH,
                            ZNRESCLASS_ANIMMESH, ZNRESCLASS_WIRE}) {
    uint32_t id = mgr().GetResId("nowhere/missing", c);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(mgr().AddUser(id));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to load resource " + std::to_string(id) + " (nowhere/missing)"), std::string::npos);
    EXPECT_EQ(mgr().GetEntry(id).users_cnt, 1u);
    EXPECT_EQ(mgr().GetEntry(id).state, State::kFailed);
    EXPECT_FALSE(mgr().IsValidForQuery(id));
    ZNResource* res = mgr().Query(id, c);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res, mgr().FallBack(c));
    mgr().RemoveUser(id);
    EXPECT_EQ(mgr().GetEntry(id).state, State::kFailed) << "a failed entry stays failed";
  }
}

TEST_F(ResourceTest, NoneAndOutOfRangeIdsGiveTheFallbackTakenOnce) {
  InitManager();
  uint32_t fallback = mgr().GetResId("$internaldata/fallback/tex.png", ZNRESCLASS_TEXTURE);
  ZNResource* first = mgr().Query(kNoResId, ZNRESCLASS_TEXTURE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetResourceType(), ZNRESCLASS_TEXTURE);
  EXPECT_EQ(mgr().Query(kNoResId, ZNRESCLASS_TEXTURE), first);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mgr().Query(5000, ZNRESCLASS_TEXTURE), first);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("error: queried res_id=5000"), std::string::npos);
  EXPECT_EQ(mgr().GetEntry(fallback).users_cnt, 1u);
  EXPECT_EQ(loader.loads, 1);
}

// Textures and sounds can be made only while their loader is set; the rest always.
TEST_F(ResourceTest, CanLoadFollowsTheLoaders) {
  for (uint32_t c = 0; c < kResClassCount; ++c) EXPECT_TRUE(mgr().CanLoad(ZNResourceClass(c))) << c;
  mgr().SetLoader(ZNRESCLASS_TEXTURE, nullptr);
  EXPECT_FALSE(mgr().CanLoad(ZNRESCLASS_TEXTURE));
  EXPECT_TRUE(mgr().CanLoad(ZNRESCLASS_SOUND_SAMPLE));
  EXPECT_TRUE(mgr().CanLoad(ZNRESCLASS_MESH));
}

TEST_F(ResourceTest, LastUserDestroysUnlessLocked) {
  WriteFile("s.wav", "RIFF");
  InitManager();
  uint32_t id = mgr().GetResId("s.wav", ZNRESCLASS_SOUND_SAMPLE);
  struct Step {
    bool lock;
    bool alive_after_drop;
  } steps[] = {{false, false}, {true, true}};
  for (const Step& s : steps) {
    mgr().SetLockResources(s.lock);
    mgr().AddUser(id);
    mgr().AddUser(id);
    mgr().RemoveUser(id);
    EXPECT_TRUE(mgr().IsValidForQuery(id));
    mgr().RemoveUser(id);
    EXPECT_EQ(mgr().IsValidForQuery(id), s.alive_after_drop) << "locked: " << s.lock;
    EXPECT_EQ(loader.alive.count("s.wav"), s.alive_after_drop ? 1u : 0u);
  }
  // Taken again while locked: no new load.
  int loads = loader.loads;
  mgr().AddUser(id);
  mgr().RemoveUser(id);
  EXPECT_EQ(loader.loads, loads);
  mgr().SetLockResources(false);
  EXPECT_FALSE(mgr().IsValidForQuery(id));
  EXPECT_EQ(loader.alive.count("s.wav"), 0u);
}

TEST_F(ResourceTest, RefreshFollowsTheFiles) {
  WriteFile("a.wav", "RIFF");
  WriteFile("b.wav", "RIFF");
  InitManager();
  uint32_t a = mgr().GetResId("a.wav", ZNRESCLASS_SOUND_SAMPLE);
  uint32_t b = mgr().GetResId("b.wav", ZNRESCLASS_SOUND_SAMPLE);
  uint32_t late = mgr().GetResId("late.wav", ZNRESCLASS_SOUND_SAMPLE);
  uint32_t gone = mgr().GetResId("gone.wav", ZNRESCLASS_SOUND_SAMPLE);
  for (uint32_t id : {a, b, late, gone}) mgr().AddUser(id);
  mgr().RemoveUser(gone);  // failed and unused: refreshed back to "not loaded"
  struct utimbuf later = {1000, 1000};
  ASSERT_EQ(utime("a.wav", &later), 0);  // changed: reloaded
  ASSERT_EQ(unlink("b.wav"), 0);         // gone: invalidated
  WriteFile("late.wav", "RIFF");         // appeared while failed and used: loaded
  int loads = loader.loads;
  mgr().Refresh();
  EXPECT_EQ(loader.loads, loads + 2);
  EXPECT_EQ(mgr().GetEntry(a).state, State::kLoaded);
  EXPECT_EQ(mgr().GetEntry(a).time_stamp, 1000);
  EXPECT_EQ(mgr().GetEntry(b).state, State::kFailed);
  EXPECT_EQ(mgr().Query(b, ZNRESCLASS_SOUND_SAMPLE), mgr().FallBack(ZNRESCLASS_SOUND_SAMPLE));
  EXPECT_EQ(mgr().GetEntry(late).state, State::kLoaded);
  EXPECT_EQ(mgr().GetEntry(gone).state, State::kNotLoaded);
  for (uint32_t id : {a, b, late}) mgr().RemoveUser(id);
}

TEST_F(ResourceTest, MeshesAndFontsHoldTheirTextures) {
  WriteFile("m/quad.znm", "3 0 0 0 1 0 0 0 1 0 1 0 0 2 \"m/t1.png\" 1 0 0 1 0 2 0 \"m/t2.png\" 1 0 0 1 0 2 0");
  WriteFile("m/t1.png", "png");
  WriteFile("m/t2.png", "png");
  WriteFile("f/font.xml", "<fontMetrics file=\"atlas.png\"></fontMetrics>");
  WriteFile("f/atlas.png", "png");
  InitManager();
  struct Case {
    const char* name;
    ZNResourceClass cls;
    std::vector<const char*> textures;
  } cases[] = {
      {"m/quad.znm", ZNRESCLASS_MESH, {"m/t1.png", "m/t2.png"}},
      {"f/font.xml", ZNRESCLASS_FONT, {"f/atlas.png"}},  // relative to the font's folder
  };
  for (const Case& c : cases) {
    uint32_t id = mgr().GetResId(c.name, c.cls);
    mgr().AddUser(id);
    ASSERT_TRUE(mgr().IsValidForQuery(id)) << c.name;
    for (const char* t : c.textures) EXPECT_TRUE(mgr().IsValidForQuery(mgr().GetResId(t, ZNRESCLASS_TEXTURE))) << t;
    mgr().RemoveUser(id);
    for (const char* t : c.textures) EXPECT_FALSE(mgr().IsValidForQuery(mgr().GetResId(t, ZNRESCLASS_TEXTURE))) << t;
  }
}

TEST_F(ResourceTest, UseHelpersTakeAUser) {
  InitManager();
  uint32_t tex = UseTexture("nowhere.png");
  EXPECT_EQ(mgr().GetEntry(tex).users_cnt, 1u);
  mgr().RemoveUser(tex);
  uint32_t id = 0;
  ZNMesh* mesh = UseMesh("$internaldata/fallback/mesh.znm", id);
  EXPECT_EQ(mesh, mgr().GetMesh(id));
  EXPECT_EQ(mgr().GetEntry(id).users_cnt, 1u);
  mgr().RemoveUser(id);
  ZNAnimMesh* amesh = UseAnimMesh("$internaldata/fallback/amesh.zna", id);
  EXPECT_EQ(mgr().GetMesh(id), amesh);
  mgr().RemoveUser(id);
}

TEST_F(ResourceTest, DamagedCatalogueIsRefusedInOneLineAndLeavesNothing) {
  WriteFile("data/resources.txt", "2\n0 \"a.png\" 2\n5 \"b.png\" 2\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mgr().Init(&fs, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Damaged data/resources.txt: record 1 of 2 has the index 5\n");
  EXPECT_EQ(mgr().GetResCount(), 0u);
}

// The last resort: a resource that failed and a fallback that fails too.
TEST_F(ResourceTest, DamagedFallbackOfADamagedResourceStopsNamingBoth) {
  WriteFile("internaldata/fallback/mesh.znm", "1 x");
  WriteFile("data/m.znm", "7");
  InitManager();
  uint32_t id = mgr().GetResId("data/m.znm", ZNRESCLASS_MESH);
  EXPECT_EXIT(
      {
        mgr().AddUser(id);
        mgr().Query(id, ZNRESCLASS_MESH);
      },
      testing::ExitedWithCode(1),
      "Resource data/m.znm could not be loaded, nor its fallback \\$internaldata/fallback/mesh.znm\n");
  EXPECT_EXIT(mgr().FallBack(ZNRESCLASS_MESH), testing::ExitedWithCode(1),
              "Fallback resource \\$internaldata/fallback/mesh.znm could not be loaded\n");
}

// Xlib ends the process with exit() when the display goes away, in the middle of a frame.
TEST_F(ResourceTest, ExitWhileResourcesAreInUseEndsQuietly) {
  InitManager();
  const uint32_t id = mgr().GetResId("$internaldata/fallback/mesh.znm", ZNRESCLASS_MESH);
  EXPECT_EXIT(
      {
        mgr().AddUser(id);
        mgr().Query(id, ZNRESCLASS_MESH);
        exit(3);
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(ResourceTest, BrokenInvariantsStopTheProgram) {
  InitManager();
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"AddUser out of range", [&] { mgr().AddUser(100); }, "res_id < res_count"},
      {"RemoveUser without users", [&] { mgr().RemoveUser(0); }, "users_cnt > 0"},
      {"GetResName out of range", [&] { mgr().GetResName(100); }, "res_id < res_count"},
      {"query before AddUser", [&] { mgr().Query(0, ZNRESCLASS_SOUND_SAMPLE); }, "obj != nullptr"},
      {"second Init", [&] { mgr().Init(&fs, nullptr); }, "res_count_ == 0"},
  };
  for (const Case& c : cases) EXPECT_DEATH(c.run(), c.message) << c.what;
}

}  // namespace
}  // namespace Zarnith

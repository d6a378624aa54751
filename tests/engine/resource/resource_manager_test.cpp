/*
 * Checks the resource manager through the shared fixture: how names become ids, which names
 * scripts may use, how user counts load and destroy resources, and what stands in for one that
 * fails. The usual path is to write files, call InitManager, get an id with GetResId, load it with
 * AddUser, look at it through Query or GetEntry and give it back with RemoveUser. Users have to
 * balance by the end of a test, because TearDown destroys the manager and that checks them.
 * Failures that end the program are run in a child process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <functional>

#include "engine/io/package.h"
#include "engine/resource/font.h"
#include "engine/resource/mesh.h"
#include "engine/resource/use.h"
#include "tests/engine/resource/resource_fakes.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

using State = ResourceEntry::State;

TEST_F(ResourceTest, IdsArePerNameAndClass) {
  // The first number is the record count; each record is then an index, a quoted name and a class
  // number, here 2 for the texture and 4 for the mesh.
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
  // The order of the rows matters, because an unknown pair gets the next free id when it is first
  // asked for: after the catalogue's 0 and 1 and the seven fallbacks, the first new pair gets 9
  // and the next 10.
  for (const Case& c : cases) {
    EXPECT_EQ(mgr().GetResId(c.name, c.cls), c.id) << c.name << " class " << c.cls;
    EXPECT_EQ(mgr().GetResName(c.id), c.name);
  }
  // The wire fallback is the last of the seven, so with two catalogue records before them its id
  // is 1 + 7 = 8.
  EXPECT_EQ(mgr().GetResId("$internaldata/fallback/wire.znw", ZNRESCLASS_WIRE), 8u);
  EXPECT_EQ(uint32_t(ResID("data/a.png", ZNRESCLASS_TEXTURE)), 0u);
}

// The one spelling a name has: the parts without empty ones and ".", a "$" root kept. A name
// given otherwise is the resource of its plain form.
TEST_F(ResourceTest, NamesAreKnownByTheirPlainForm) {
  const struct {
    const char* name;
    const char* plain;
  } cases[] = {
      {"data/a.png", "data/a.png"},      {"./data/a.png", "data/a.png"},   {"data//a.png", "data/a.png"},
      {"data/./a.png", "data/a.png"},    {"data\\a.png", "data/a.png"},    {"data/a.png/", "data/a.png"},
      {"$data/a.png", "$data/a.png"},    {"$./data/a.png", "$data/a.png"}, {"data/../a.png", "data/../a.png"},
      {"", ""},
  };
  InitManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResourceManager::PlainName(c.name), c.plain);
    // Rows two to six must find the entry that the first row made, and "$./data/a.png" that of
    // "$data/a.png"; a spelling taken literally would show up here as a second id.
    const uint32_t id = mgr().GetResId(c.name, ZNRESCLASS_TEXTURE);
    EXPECT_EQ(id, mgr().GetResId(c.plain, ZNRESCLASS_TEXTURE));
    EXPECT_EQ(mgr().GetResName(id), c.plain);
  }
}

// Names that scripts give are kept only when they are the data's, spelt as the data spells
// them and of the kind asked for: read from a folder, regular files under "data/" only,
// whether catalogued or known already; a name that is not is refused with the reason, and
// nothing is opened to find out (a pipe would hold the program).
TEST_F(ResourceTest, NamesFromScriptsAreKeptOnlyFromTheData) {
  // The second record has no file behind it: when reading from a folder, being in the catalogue is
  // not enough for a name to be kept.
  WriteFile("data/resources.txt", "2\n0 \"data/a.png\" 2\n1 \"data/gone.wav\" 0\n");
  WriteFile("data/a.png", "png");
  WriteFile("data/sound/b.wav", "RIFF");
  WriteFile("data/music.ogg", "OggS");
  WriteFile("data/stdlib.lua", "x = 1");
  WriteFile("outside.wav", "RIFF");
  WriteFile("profile.dat", "x");
  std::filesystem::create_directories("data/folder.wav");
  ASSERT_EQ(mkfifo("data/pipe.wav", 0600), 0);
  InitManager();
  // Asked for outside a DataNamesOnly scope, so the name gets an entry although there is no file.
  // The row for it below shows that a known name is still refused.
  mgr().GetResId("data/elsewhere.png", ZNRESCLASS_TEXTURE);  // known, but no file
  // The length of this path depends on where the scratch folder is. The message quotes at most 64
  // characters of it and then adds "...", so the expected text is built by the same rule.
  const std::string absolute = std::filesystem::absolute("data/sound/b.wav").string();
  struct Case {
    std::string name;
    ZNResourceClass cls;
    std::string why;  // "" when it is kept
  } cases[] = {
      {"data/a.png", ZNRESCLASS_TEXTURE, ""},  // catalogued
      {"data/sound/b.wav", ZNRESCLASS_SOUND_SAMPLE, ""},
      {"data/music.ogg", ZNRESCLASS_SOUND_STREAM, ""},
      {"data/music.ogg", ZNRESCLASS_SOUND_SAMPLE, "\"data/music.ogg\" is music, not a sound"},
      {"data/sound/b.wav", ZNRESCLASS_SOUND_STREAM, "\"data/sound/b.wav\" is a sound, not music"},
      {"data/music/none.ogg", ZNRESCLASS_SOUND_STREAM, "no music \"data/music/none.ogg\" in the data"},
      {"data/a.png", ZNRESCLASS_SOUND_SAMPLE, "\"data/a.png\" is a picture, not a sound"},
      {"data/sound/b.wav", ZNRESCLASS_TEXTURE, "\"data/sound/b.wav\" is a sound, not a picture"},
      {"data/stdlib.lua", ZNRESCLASS_SOUND_SAMPLE, "no sound \"data/stdlib.lua\" in the data"},
      {"data/resources.txt", ZNRESCLASS_SOUND_SAMPLE, "no sound \"data/resources.txt\" in the data"},
      {"data/gone.wav", ZNRESCLASS_SOUND_SAMPLE, "no sound \"data/gone.wav\" in the data"},
      {"data/elsewhere.png", ZNRESCLASS_TEXTURE, "no picture \"data/elsewhere.png\" in the data"},
      {"data/folder.wav", ZNRESCLASS_SOUND_SAMPLE, "no sound \"data/folder.wav\" in the data"},
      {"data/pipe.wav", ZNRESCLASS_SOUND_SAMPLE, "no sound \"data/pipe.wav\" in the data"},
      {"outside.wav", ZNRESCLASS_SOUND_SAMPLE, "no sound \"outside.wav\" in the data"},
      {"", ZNRESCLASS_TEXTURE, "no picture \"\" in the data"},
      {"data/./sound/b.wav", ZNRESCLASS_SOUND_SAMPLE,
       "\"data/./sound/b.wav\" is not written plainly: the game's data knows it as \"data/sound/b.wav\""},
      {"data//sound/b.wav", ZNRESCLASS_SOUND_SAMPLE,
       "\"data//sound/b.wav\" is not written plainly: the game's data knows it as \"data/sound/b.wav\""},
      {"$data/sound/b.wav", ZNRESCLASS_SOUND_SAMPLE,
       "\"$data/sound/b.wav\" is not written plainly: the game's data knows it as \"data/sound/b.wav\""},
      {"*profile.dat", ZNRESCLASS_SOUND_SAMPLE,
       "\"*profile.dat\" names a file of the player's folder, not of the game's data"},
      {"data/../outside.wav", ZNRESCLASS_SOUND_SAMPLE, "\"data/../outside.wav\" climbs out of the game's data (\"..\")"},
      {absolute, ZNRESCLASS_SOUND_SAMPLE,
       "\"" + absolute.substr(0, 64) + (absolute.size() > 64 ? "..." : "") +
           "\" is an absolute path; resources are named by their path in the game's data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t count = mgr().GetResCount();
    EXPECT_EQ(mgr().WhyNotInData(c.name.c_str(), c.cls), c.why);
    // While this object lives, GetResId answers kNoResId for a name that is not the data's, and
    // Refused() holds the reason, or null if nothing was refused. It lives for one pass of the
    // loop, so one row's refusal does not reach the next.
    ResourceManager::DataNamesOnly scope;
    const uint32_t id = mgr().GetResId(c.name.c_str(), c.cls);
    EXPECT_EQ(id != kNoResId, c.why.empty());
    EXPECT_EQ(scope.Refused() ? scope.Refused() : "", c.why);
    // A refused name must leave no entry behind, so the count taken before the call still holds. A
    // kept name may add one, which is why the check is made for refusals only.
    if (!c.why.empty()) {
      EXPECT_EQ(mgr().GetResCount(), count);
    }
  }
  // Outside a scope every name gets its id, as the level files' names do.
  EXPECT_NE(mgr().GetResId("data/sound/none.wav", ZNRESCLASS_SOUND_SAMPLE), kNoResId);
}

// From the package, a name counts only as the catalogue spells it: the package itself finds a
// file whatever the case of its letters.
TEST_F(ResourceTest, NamesFromScriptsInThePackageAreTheCatalogues) {
  // Lists b.wav alone, while the package below also holds c.wav. That difference is what the last
  // row tests.
  WriteFile("files/resources.txt", "1\n0 \"data/sound/b.wav\" 0\n");
  WriteFile("files/b.wav", "RIFF");
  WriteFile("files/c.wav", "RIFF");
  // Each pair is the name inside the package and the file on disk it is filled from; an empty
  // result means the package was written.
  ASSERT_EQ(WritePackage("data.bin",
                         {{"data/resources.txt", "files/resources.txt"},
                          {"data/sound/b.wav", "files/b.wav"},
                          {"data/sound/c.wav", "files/c.wav"}},
                         kPackMultiplier, kPackageSeed),
            "");
  std::unique_ptr<FileSystemPackage> package = FileSystemPackage::TryOpen("data.bin", kPackageSeed);
  ASSERT_TRUE(package);
  ResourceManager::ResetInstanceForTests();
  mgr().Init(package.get(), nullptr);
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"data/sound/b.wav", ""},
      {"DATA/Sound/B.wav", "no sound \"DATA/Sound/B.wav\" in the data"},
      {"data/sound/c.wav", "no sound \"data/sound/c.wav\" in the data"},  // packaged, not catalogued
  };
  for (const auto& c : cases) EXPECT_EQ(mgr().WhyNotInData(c.name, ZNRESCLASS_SOUND_SAMPLE), c.why) << c.name;
  // The manager was given a bare pointer to the package, which the unique_ptr frees when this body
  // ends. TearDown runs only after that, so the manager has to be destroyed here.
  ResourceManager::ResetInstanceForTests();
}

// Level paths that scripts give: files of the data folder only, found without opening anything
// that is not a regular file.
TEST_F(ResourceTest, DataFilesAreRegularFilesUnderTheDataFolder) {
  WriteFile("data/levels/a.lev", "lev");
  WriteFile("outside.lev", "lev");
  std::filesystem::create_directories("data/levels/folder.lev");
  ASSERT_EQ(mkfifo("data/levels/pipe.lev", 0600), 0);
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"data/levels/a.lev", ""},
      {"data/levels/none.lev", "\"data/levels/none.lev\" names no file of the game's data"},
      {"data/levels/folder.lev", "\"data/levels/folder.lev\" names no file of the game's data"},
      {"data/levels/pipe.lev", "\"data/levels/pipe.lev\" names no file of the game's data"},
      {"outside.lev", "\"outside.lev\" lies outside the game's data folder (\"data/\")"},
      {"/dev/stdin", "\"/dev/stdin\" is an absolute path; resources are named by their path in the game's data"},
      {"*../../etc/passwd", "\"*../../etc/passwd\" names a file of the player's folder, not of the game's data"},
      {"data/../outside.lev", "\"data/../outside.lev\" climbs out of the game's data (\"..\")"},
      {"data//levels/a.lev",
       "\"data//levels/a.lev\" is not written plainly: the game's data knows it as \"data/levels/a.lev\""},
  };
  // WhyNotDataFile is static and is handed its file system, so this test needs no InitManager.
  for (const auto& c : cases) EXPECT_EQ(ResourceManager::WhyNotDataFile(c.name, &fs), c.why) << c.name;
  // With no file system even a file that exists is reported as absent, in the same words as a
  // missing one.
  EXPECT_EQ(ResourceManager::WhyNotDataFile("data/levels/a.lev", nullptr),
            "\"data/levels/a.lev\" names no file of the game's data");
}

TEST_F(ResourceTest, MissingFileGivesFallbackAndStillCountsTheUser) {
  InitManager();
  for (ZNResourceClass c : {ZNRESCLASS_SOUND_SAMPLE, ZNRESCLASS_TEXTURE, ZNRESCLASS_FONT, ZNRESCLASS_MESH,
                            ZNRESCLASS_ANIMMESH, ZNRESCLASS_WIRE}) {
    // Ids are per name and class, so the one missing name gives a fresh entry on each pass.
    uint32_t id = mgr().GetResId("nowhere/missing", c);
    testing::internal::CaptureStderr();
    // The result is true although the load fails: the user is counted all the same, and the caller
    // owes a RemoveUser just as after a load that worked.
    EXPECT_TRUE(mgr().AddUser(id));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to load resource " + std::to_string(id) + " (nowhere/missing)"), std::string::npos);
    EXPECT_EQ(mgr().GetEntry(id).users_cnt, 1u);
    EXPECT_EQ(mgr().GetEntry(id).state, State::kFailed);
    EXPECT_FALSE(mgr().IsValidForQuery(id));
    // The entry holds no resource of its own, so the query hands out the shared fallback of the
    // class. That lets callers draw or play something without checking for null.
    ZNResource* res = mgr().Query(id, c);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res, mgr().FallBack(c));
    mgr().RemoveUser(id);
    EXPECT_EQ(mgr().GetEntry(id).state, State::kFailed) << "a failed entry stays failed";
  }
}

TEST_F(ResourceTest, NoneAndOutOfRangeIdsGiveTheFallbackTakenOnce) {
  InitManager();
  // The fallbacks get their ids during Init, so this only looks the id up and does not load
  // anything.
  uint32_t fallback = mgr().GetResId("$internaldata/fallback/tex.png", ZNRESCLASS_TEXTURE);
  ZNResource* first = mgr().Query(kNoResId, ZNRESCLASS_TEXTURE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetResourceType(), ZNRESCLASS_TEXTURE);
  EXPECT_EQ(mgr().Query(kNoResId, ZNRESCLASS_TEXTURE), first);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mgr().Query(5000, ZNRESCLASS_TEXTURE), first);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("error: queried res_id=5000"), std::string::npos);
  // Three queries went to the fallback, yet it has one user and was loaded once: the manager takes
  // its user at the first need and keeps it. A user taken for each query would give 3 here.
  EXPECT_EQ(mgr().GetEntry(fallback).users_cnt, 1u);
  EXPECT_EQ(loader.loads, 1);
}

// Textures and sounds can be made only while their loader is set; the rest always.
TEST_F(ResourceTest, CanLoadFollowsTheLoaders) {
  // SetUp set a loader for the two sound classes and for textures; the other classes pass without
  // one.
  for (uint32_t c = 0; c < kResClassCount; ++c) EXPECT_TRUE(mgr().CanLoad(ZNResourceClass(c))) << c;
  // Clearing a loader affects its own class alone, so sounds, served by the same object, can still
  // be loaded.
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
  // In each step the count goes 1, 2, 1, 0. The resource must outlast the drop to 1 in both; at 0
  // it is destroyed in the first step and kept in the second, where the lock is set.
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
  // Lifting the lock destroys what it alone kept: the count is already 0, so no later RemoveUser
  // would come to do it.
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
  // Neither this file nor gone.wav exists yet, so the AddUser calls below leave both entries
  // failed.
  uint32_t late = mgr().GetResId("late.wav", ZNRESCLASS_SOUND_SAMPLE);
  uint32_t gone = mgr().GetResId("gone.wav", ZNRESCLASS_SOUND_SAMPLE);
  for (uint32_t id : {a, b, late, gone}) mgr().AddUser(id);
  mgr().RemoveUser(gone);  // failed and unused: refreshed back to "not loaded"
  // Both times are 1000 seconds after the epoch, far older than the stamp the new file was given.
  // The reload must therefore follow from a stamp that differs, not from one that is newer.
  struct utimbuf later = {1000, 1000};
  ASSERT_EQ(utime("a.wav", &later), 0);  // changed: reloaded
  ASSERT_EQ(unlink("b.wav"), 0);         // gone: invalidated
  WriteFile("late.wav", "RIFF");         // appeared while failed and used: loaded
  int loads = loader.loads;
  mgr().Refresh();
  // The two loads are a.wav, whose stamp changed, and late.wav, which now exists. The missing
  // b.wav cannot be opened, so the fake loader does not count it, and gone.wav has no user to load
  // it for.
  EXPECT_EQ(loader.loads, loads + 2);
  EXPECT_EQ(mgr().GetEntry(a).state, State::kLoaded);
  EXPECT_EQ(mgr().GetEntry(a).time_stamp, 1000);
  EXPECT_EQ(mgr().GetEntry(b).state, State::kFailed);
  // Stays below the check of the load count, because FallBack may load the sample fallback through
  // the same loader and raise the count.
  EXPECT_EQ(mgr().Query(b, ZNRESCLASS_SOUND_SAMPLE), mgr().FallBack(ZNRESCLASS_SOUND_SAMPLE));
  EXPECT_EQ(mgr().GetEntry(late).state, State::kLoaded);
  EXPECT_EQ(mgr().GetEntry(gone).state, State::kNotLoaded);
  // The user of b.wav is still counted although its entry failed, so it is given back too. The one
  // of gone.wav was returned before the refresh.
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
    // Only the mesh or font is given a user by the test; its textures get theirs through it.
    uint32_t id = mgr().GetResId(c.name, c.cls);
    mgr().AddUser(id);
    ASSERT_TRUE(mgr().IsValidForQuery(id)) << c.name;
    // GetResId takes no user, so a texture found loaded here is held by its owner and not by this
    // check.
    for (const char* t : c.textures) EXPECT_TRUE(mgr().IsValidForQuery(mgr().GetResId(t, ZNRESCLASS_TEXTURE))) << t;
    mgr().RemoveUser(id);
    // Dropping the owner's last user destroys it, and with it goes the only user of each texture.
    // A texture still loaded here would mean that the owner kept its user.
    for (const char* t : c.textures) EXPECT_FALSE(mgr().IsValidForQuery(mgr().GetResId(t, ZNRESCLASS_TEXTURE))) << t;
  }
}

TEST_F(ResourceTest, UseHelpersTakeAUser) {
  InitManager();
  // The file does not exist, but the helper still returns an id with one user on it, which has to
  // be given back.
  uint32_t tex = UseTexture("nowhere.png");
  EXPECT_EQ(mgr().GetEntry(tex).users_cnt, 1u);
  mgr().RemoveUser(tex);
  uint32_t id = 0;
  // Returns the mesh and writes its id into the second argument; the id is what RemoveUser needs
  // later.
  ZNMesh* mesh = UseMesh("$internaldata/fallback/mesh.znm", id);
  EXPECT_EQ(mesh, mgr().GetMesh(id));
  EXPECT_EQ(mgr().GetEntry(id).users_cnt, 1u);
  mgr().RemoveUser(id);
  ZNAnimMesh* amesh = UseAnimMesh("$internaldata/fallback/amesh.zna", id);
  // GetMesh also takes the id of an animated mesh and gives the same object that UseAnimMesh
  // returned.
  EXPECT_EQ(mgr().GetMesh(id), amesh);
  mgr().RemoveUser(id);
}

TEST_F(ResourceTest, DamagedCatalogueIsRefusedInOneLineAndLeavesNothing) {
  // Records are counted from 0 and each must carry its own position as its index, so the second
  // one should have 1 and its 5 is refused.
  WriteFile("data/resources.txt", "2\n0 \"a.png\" 2\n5 \"b.png\" 2\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mgr().Init(&fs, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Damaged data/resources.txt: record 1 of 2 has the index 5\n");
  // The first record was good, but it goes as well: a failed Init leaves no part of the catalogue
  // behind.
  EXPECT_EQ(mgr().GetResCount(), 0u);
}

// The last resort: a resource that failed and a fallback that fails too.
TEST_F(ResourceTest, DamagedFallbackOfADamagedResourceStopsNamingBoth) {
  // Replaces the good fallback that SetUp wrote, before any mesh is loaded from it.
  WriteFile("internaldata/fallback/mesh.znm", "1 x");
  WriteFile("data/m.znm", "7");
  InitManager();
  uint32_t id = mgr().GetResId("data/m.znm", ZNRESCLASS_MESH);
  // The statement runs in a child process, so the user it adds never reaches this process and
  // needs no RemoveUser.
  EXPECT_EXIT(
      {
        mgr().AddUser(id);
        mgr().Query(id, ZNRESCLASS_MESH);
      },
      testing::ExitedWithCode(1),
      "Resource data/m.znm could not be loaded, nor its fallback \\$internaldata/fallback/mesh.znm\n");
  // Asked for directly, the fallback is the only resource to blame, so the message names it alone.
  // The dollar sign is escaped because the expected text is a regular expression.
  EXPECT_EXIT(mgr().FallBack(ZNRESCLASS_MESH), testing::ExitedWithCode(1),
              "Fallback resource \\$internaldata/fallback/mesh.znm could not be loaded\n");
}

// Xlib ends the process with exit() when the display goes away, in the middle of a frame.
TEST_F(ResourceTest, ExitWhileResourcesAreInUseEndsQuietly) {
  InitManager();
  const uint32_t id = mgr().GetResId("$internaldata/fallback/mesh.znm", ZNRESCLASS_MESH);
  // The child leaves through exit() with the mesh still in use, so the shutdown code runs with a
  // user outstanding. A check that aborted there would end the child with a signal instead of code
  // 3.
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
  // No catalogue was written, so the table holds just the fallbacks: 0 is a valid id that nobody
  // uses yet, and 100 lies beyond the end.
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
  // Each row dies in its own child process, so no row changes the manager for the next. The
  // expected text is the failed condition itself, so rewording a check means changing its row.
  for (const Case& c : cases) EXPECT_DEATH(c.run(), c.message) << c.what;
}

}  // namespace
}  // namespace Zarnith

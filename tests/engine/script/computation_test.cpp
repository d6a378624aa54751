#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/object/goresource.h"
#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Each chunk counts in a global and writes what it saw into level variables.
std::string CountingScripts(bool persistent) {
  Json::Value json(Json::objectValue);
  json["on_initgo"] = "y = 5";
  json["script"] = "x = (x or 0) + 1 setvi('x', x) setvi('y', y or -1)";
  json["on_notify"] = "setvi('seen', x or -1) setvi('code', param) setvi('ext', ext_param)";
  json["persistent_namespace"] = persistent;
  return json.toStyledString();
}

struct NamespaceCase {
  bool persistent;
  int x_after_two_steps;
  int y;
  int seen_by_on_notify;
};

TEST_F(ScriptTest, NamespacesAcrossTheThreeChunks) {
  const NamespaceCase cases[] = {{false, 1, -1, -1}, {true, 2, 5, 2}};
  for (const NamespaceCase& c : cases) {
    SCOPED_TRACE(c.persistent);
    GOComputation* go = AddComputation(CountingScripts(c.persistent));
    go->Update(0.1f);
    go->Update(0.1f);
    EXPECT_EQ(level->GetVariableI("x"), c.x_after_two_steps);
    EXPECT_EQ(level->GetVariableI("y"), c.y);
    Probe* p = AddProbe("sender", level.get());
    p->SendNotification(go, 21, 22);
    EXPECT_EQ(level->GetVariableI("seen"), c.seen_by_on_notify);
    EXPECT_EQ(level->GetVariableI("code"), 21);
    EXPECT_EQ(level->GetVariableI("ext"), 22);
    // Nothing leaks into the globals.
    EXPECT_EQ(Eval("return x"), "nil");
    level->DestroyObject(go, true);
    level->DestroyObject(p, true);
  }
}

// The numbers the engine gives a step and a notification, as scripts read them; also after the
// program's own code took their globals away (they are then made again).
TEST_F(ScriptTest, StepAndNotificationNumbersReachTheScripts) {
  GOComputation* go = AddComputation(
      "{\"script\": \"setvf('dt', dt)\", \"on_notify\": \"setvi('sum', sender + param * 10 + ext_param * 100)\"}");
  for (bool taken_away : {false, true}) {
    SCOPED_TRACE(taken_away);
    if (taken_away) {
      ASSERT_EQ(Eval("dt, sender, param, ext_param = nil return 1"), "1");
    }
    go->Update(0.25f);
    EXPECT_EQ(level->GetVariableF("dt"), 0.25f);
    go->ProcessNotification(nullptr, 3, 4);
    EXPECT_EQ(level->GetVariableI("sum"), -1 + 30 + 400);
  }
}

// A script that notifies its own object runs its chunk again inside the first run; each run
// keeps its own globals, and the outer one still sees its own after the inner one ends.
TEST_F(ScriptTest, NestedRunsOfOneChunkKeepTheirOwnGlobals) {
  for (bool persistent : {false, true}) {
    SCOPED_TRACE(persistent);
    Json::Value json(Json::objectValue);
    json["on_notify"] =
        "local p = param n = p if p < 3 then notify('self', p + 1) end setvi('seen' .. p, n)";
    json["persistent_namespace"] = persistent;
    GOComputation* go = AddComputation(json.toStyledString(), "self");
    go->ProcessNotification(nullptr, 1, 0);
    // Without a namespace of its own each run has its n; a shared one holds the last set.
    for (int depth = 1; depth <= 3; ++depth)
      EXPECT_EQ(level->GetVariableI(("seen" + std::to_string(depth)).c_str()),
                persistent ? 3 : depth)
          << depth;
    EXPECT_EQ(engine.error_code, 0);
    level->DestroyObject(go, true);
  }
}

TEST_F(ScriptTest, RunErrorIsReportedAndTheGameGoesOn) {
  GOComputation* go = AddComputation(
      "{\"script\": \"setvi('steps', getvi('steps') + 1)\", \"on_notify\": \"error('boom')\"}",
      "broken");
  CaptureStderr();
  go->ProcessNotification(nullptr, 1, 2);
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("LUARUN: "));
  EXPECT_EQ(engine.error_code, 1);
  EXPECT_EQ(engine.error_level, level.get());
  EXPECT_EQ(engine.error_handle, go->GetHandle());
  EXPECT_EQ(engine.error_event, "on_notify");
  EXPECT_THAT(engine.error_message, HasSubstr("boom"));
  level->Update(1.0f / 60);
  level->Update(1.0f / 60);
  EXPECT_EQ(level->GetVariableI("steps"), 2);
  EXPECT_EQ(System::cur_level, nullptr);
  EXPECT_EQ(System::cur_object, nullptr);
}

// A script that calls what needs a level or save data without one fails its run like any
// script error, and the program lives on; the error state needs a level to belong to.
TEST_F(ScriptTest, ScriptMistakesFailTheirRun) {
  engine.save = nullptr;
  const struct {
    const char* script;
    bool in_level;
    const char* message;
  } cases[] = {
      {"setvi('a', 1)", false, "setvi: no current level"},
      {"get_lsave_i(1, 'a')", false, "get_lsave_i: no current level"},
      {"set_save_i('a', 1)", true, "set_save_i: no save data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    engine.error_code = 0;
    Json::Value json(Json::objectValue);
    json["script"] = c.script;
    std::unique_ptr<GOComputation> loose;
    GOComputation* go = nullptr;
    if (c.in_level) {
      go = AddComputation(json.toStyledString());
    } else {
      loose.reset(go = new GOComputation());
      ASSERT_TRUE(go->Load(json.toStyledString().c_str(), false));
    }
    CaptureStderr();
    go->Update(0.1f);
    go->Update(0.1f);
    std::string printed = GetCapturedStderr();
    EXPECT_THAT(printed, HasSubstr("LUARUN: "));
    EXPECT_THAT(printed, HasSubstr(c.message));
    EXPECT_EQ(engine.error_code, c.in_level ? 1 : 0);
    if (c.in_level) {
      EXPECT_EQ(engine.error_handle, go->GetHandle());
      EXPECT_EQ(engine.error_event, "update");
      EXPECT_THAT(engine.error_message, HasSubstr(c.message));
    }
    EXPECT_EQ(System::cur_level, nullptr);
  }
}

// A type of its own, so that its first object is made by the script below.
class FirstOfItsKind : public Probe {
 public:
  static constexpr int kTypeId = 9077;
  int GetId() override { return kTypeId; }
};

class FirstOfItsKindFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override { return id == FirstOfItsKind::kTypeId ? new FirstOfItsKind() : nullptr; }
  std::vector<int> GetIds() override { return {FirstOfItsKind::kTypeId}; }
};

// The engine's note that it describes a type is no failure of the script that made the first
// object of the type.
TEST_F(ScriptTest, TheFirstObjectOfATypeIsNoFailureOfTheScriptThatMakesIt) {
  FirstOfItsKindFactory first;
  engine.factories.push_back(&first);
  GOComputation* go = AddComputation("{\"script\": \"create_object('', 9077, '{}')\"}", "maker");
  CaptureStderr();
  go->Update(1.0f / 60);
  EXPECT_EQ(GetCapturedStderr(), "Describing object id=9077\n");
  EXPECT_EQ(engine.error_code, 0);
  engine.factories.pop_back();
}

// A script that notifies its own object without end is stopped by the interpreter's limit on
// nested calls; the innermost run fails and the others finish.
TEST_F(ScriptTest, EndlessSelfNotificationFailsOneRun) {
  GOComputation* go = AddComputation(
      "{\"on_notify\": \"setvi('depth', getvi('depth') + 1) notify('self', 1)\"}", "self");
  CaptureStderr();
  go->ProcessNotification(nullptr, 1, 0);
  EXPECT_EQ(GetCapturedStderr(),
            "LUARUN: object \"self\" in a level without a file, on_notify: C stack overflow\n");
  EXPECT_GT(level->GetVariableI("depth"), 10);
  EXPECT_EQ(engine.error_event, "on_notify");
}

// The program may make its interpreter state again; chunks and namespaces made in the old
// one are made afresh rather than looked up in a registry that is gone.
TEST_F(ScriptTest, ScriptsOutliveTheStateTheyWereCompiledIn) {
  for (bool persistent : {false, true}) {
    SCOPED_TRACE(persistent);
    Json::Value json(Json::objectValue);
    json["script"] = "k = (k or 0) + 1 setvi('n', getvi('n') + 1) setvi('k', k)";
    json["persistent_namespace"] = persistent;
    level->SetVariable("n", 0);
    GOComputation* go = AddComputation(json.toStyledString());
    go->Update(0.1f);
    System::ShutDown();
    System::Init(nullptr);
    go->Update(0.1f);
    go->Update(0.1f);
    EXPECT_EQ(level->GetVariableI("n"), 3);
    EXPECT_EQ(level->GetVariableI("k"), persistent ? 2 : 1);
    level->DestroyObject(go, true);
  }
}

TEST_F(ScriptTest, ScriptFieldsLoadOnlyCompilingText) {
  struct Case {
    const char* json;
    bool loads;
    const char* message;
  } cases[] = {
      {"{\"script\": 5}", false, "Failed to assign field script"},
      {"{\"on_notify\": \"x = = 1\"}", false, "LUA: "},
      {"{\"on_initgo\": \"\"}", true, ""},
      {"{\"script\": \"return\"}", true, ""},
  };
  for (const Case& c : cases) {
    GOComputation go;
    CaptureStderr();
    EXPECT_EQ(go.Load(c.json, false), c.loads) << c.json;
    EXPECT_THAT(GetCapturedStderr(), HasSubstr(c.message)) << c.json;
  }
  // A precompiled chunk, even a sound one, is not taken.
  ASSERT_EQ(luaL_dostring(System::L, "return string.dump(function() x = 1 end)"), LUA_OK);
  size_t size = 0;
  const char* bytes = lua_tolstring(System::L, -1, &size);
  LuaScript dumped;
  CaptureStderr();
  EXPECT_FALSE(dumped._deserialize(Json::Value(std::string(bytes, size))));
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("binary chunk"));
  lua_pop(System::L, 1);
  EXPECT_TRUE(dumped.IsEmpty());

  GOComputation go;
  ASSERT_TRUE(go.Load("{\"script\": \"a = 1\"}", false));
  EXPECT_EQ(go.GetFieldByName("script"), Json::Value("a = 1"));
  EXPECT_FALSE(go.script.IsEmpty());
  EXPECT_TRUE(go.on_notify.IsEmpty());
}

TEST_F(ScriptTest, CoreFactoryMakesTheScriptedObject) {
  std::unique_ptr<GameObject> go(core.CreateObject(700));
  ASSERT_NE(dynamic_cast<GOComputation*>(go.get()), nullptr);
  EXPECT_EQ(core.CreateObject(701), nullptr);
  EXPECT_EQ(core.GetIds(), std::vector<int>{700});
}

// Counts the users of each resource id; knows every name as id 40 + its length.
class CountingCatalog : public IResourceCatalog {
 public:
  uint32_t GetResId(const char* name, uint32_t) override {
    return std::string(name).empty() ? kGONoResource : 40 + std::string(name).size();
  }
  std::string GetResName(uint32_t) override { return ""; }
  void AddUser(uint32_t id) override { ++users[id]; }
  void RemoveUser(uint32_t id) override { --users[id]; }
  std::map<uint32_t, int> users;
};

TEST_F(ScriptTest, SoundsPlayedMakeTheObjectAUserOnce) {
  CountingCatalog catalog;
  IResourceCatalog* before = GOResource::catalog;
  GOResource::catalog = &catalog;
  RecordingSoundEngine sound;
  engine.sound = &sound;
  std::unique_ptr<Level> noisy(new Level(&engine, 1, nullptr, nullptr));
  auto* go = new GOComputation();
  ASSERT_TRUE(go->Load("{\"script\": \"play_sound('a.wav') play_sound('a.wav') play_sound('')\"}",
                       false));
  noisy->AddObject(go, 0, -1);
  noisy->Update(1.0f / 60);
  EXPECT_EQ(catalog.users, (std::map<uint32_t, int>{{45, 1}}));
  ASSERT_NE(sound.last, nullptr);
  EXPECT_EQ(sound.last->played, (std::vector<std::pair<uint32_t, bool>>{{45, false}, {45, false}}));
  noisy.reset();
  EXPECT_EQ(catalog.users, (std::map<uint32_t, int>{{45, 0}}));
  GOResource::catalog = before;
  engine.sound = nullptr;
}

// Owned objects go with their owner, except those already gone.
TEST_F(ScriptTest, OwnedObjectsGoWithTheirOwner) {
  GOComputation* owner = AddComputation(
      "{\"on_initgo\": \"create_object('kept', 9001, '{}', true) "
      "create_object('gone', 9001, '{}', true) create_object('free', 9001, '{}')\"}");
  level->ProcessAddedList();
  EXPECT_EQ(Probe::alive, 3);
  EXPECT_EQ(Eval("delete_object('gone') return 1"), "1");
  level->ProcessDestroyedList();
  level->DestroyObject(owner, false);
  level->ProcessDestroyedList();
  level->ProcessDestroyedList();
  EXPECT_EQ(Probe::alive, 1);
  EXPECT_TRUE(level->HasNamedObject("free"));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ScriptTest, StdlibRunsWithoutALevelAndHelpsLevelScripts) {
  std::string text = ReadFile(std::string(getenv("ZN_SOURCE_DIR")) + "/data/stdlib.lua");
  ASSERT_FALSE(text.empty());
  std::string error;
  ASSERT_TRUE(RunLuaText(text, "stdlib.lua", &error)) << error;
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"return clamp(5, 0, 3) + lerp(0, 10, 0.5)", "8"},
      {"addvi('n') return addvi('n', 4)", "5"},
      {"return tostring(once('intro')) .. tostring(once('intro'))", "truefalse"},
      {"return tostring(every('tick', 1)) .. tostring(every('tick', 1))", "truefalse"},
      {"return togglevb('flag')", "true"},
      {"next_level('data/levels/a.lev|a', 0, 3) return getGvs('NEXT_LEVEL')",
       "data/levels/a.lev|a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.body), c.expected) << c.body;
  EXPECT_EQ(level->PendingEvents(), 1u);
}

}  // namespace
}  // namespace Zarnith

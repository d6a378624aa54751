#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/engine/save_data.h"
#include "engine/level/level.h"
#include "engine/lua/interpreter.h"
#include "engine/script/computation.h"
#include "engine/script/script.h"
#include "engine/script/script_host.h"
#include "tests/support/level_doubles.h"

namespace Zarnith {

// Save data that keeps one level dictionary, at index 1.
class TestSaveData : public SaveData {
 public:
  IDictionary* GetLevelDict(uint32_t level) override { return level == 1 ? &level_dict : nullptr; }
  MapDictionary level_dict;
};

// The fake engine with named levels, the core factory and a save game that counts its uses.
class ScriptEngine : public FakeEngine, public IScriptHost {
 public:
  Level* GetNamedLevel(const char* name) override {
    auto it = named.find(name);
    return it == named.end() ? nullptr : it->second;
  }
  IDictionary* GetSaveVars() override { return save ? &save->GetDict() : nullptr; }
  IDictionary* GetLevelSaveVars(uint32_t level) override { return save ? save->GetLevelDict(level) : nullptr; }
  void ResetSaveData() override {
    if (save) save->Reset();
  }
  bool LoadGame() override {
    ++loads;
    return true;
  }
  bool SaveGame() override {
    ++saves;
    return true;
  }
  void SetErrorState(int32_t code, Level* level, int32_t handle, const char* message,
                     const char* event) override {
    if (error_code) return;
    error_code = code;
    error_level = level;
    error_handle = handle;
    error_message = message;
    error_event = event;
  }

  std::map<std::string, Level*> named;
  SaveData* save = nullptr;
  int saves = 0, loads = 0;
  int32_t error_code = 0, error_handle = -1;
  Level* error_level = nullptr;
  std::string error_message, error_event;
};

// Lines of `text` that start with `prefix`.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Two levels, "main" and "other", in an engine with a fresh Lua state.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLuaApi();
    System::deploy = 1;
    System::Init(nullptr);
    engine.factories = {&core, &probes};
    engine.save = &save;
    GameObject::engine = &engine;
    ProbeLog().clear();
    level.reset(new Level(&engine, 2, nullptr, nullptr));
    other.reset(new Level(&engine, 1, nullptr, nullptr));
    for (Level* l : {level.get(), other.get()}) listed.push_back(engine.levels.Add(l));
    engine.named = {{"main", level.get()}, {"other", other.get()}};
  }
  void TearDown() override {
    for (LevelCollection::Position pos : listed) engine.levels.Exclude(pos);
    level.reset();
    other.reset();
    GameObject::engine = nullptr;
    System::ShutDown();
  }

  // The first value of the function body `body` (nil when it returns none), as Lua's tostring
  // writes it, run with `current` as the current level; "error: <message>" when it raises an
  // error.
  std::string Eval(const std::string& body, Level* current) {
    Level* before = System::cur_level;
    System::cur_level = current;
    std::string error;
    bool ok = RunLuaText("result = tostring(((function() " + body + " end)()))", "=test", &error);
    System::cur_level = before;
    if (!ok) return "error: " + error;
    lua_getglobal(System::L, "result");
    std::string result = lua_tostring(System::L, -1);
    lua_pop(System::L, 1);
    return result;
  }
  std::string Eval(const std::string& body) { return Eval(body, level.get()); }

  // A scripted object with its fields from `json`, added to the main level and entered.
  GOComputation* AddComputation(const std::string& json, const std::string& name = "") {
    auto* go = new GOComputation();
    EXPECT_TRUE(go->Load(json.c_str(), false)) << json;
    level->AddNamedObject(go, name, 0);
    level->ProcessAddedList();
    return go;
  }
  Probe* AddProbe(const std::string& name, Level* in) {
    auto* p = new Probe();
    in->AddNamedObject(p, name, 0);
    in->ProcessAddedList();
    return p;
  }

  GOFactoryCore core;
  ProbeFactory probes;
  TestSaveData save;
  ScriptEngine engine;
  std::unique_ptr<Level> level, other;
  std::vector<LevelCollection::Position> listed;
};

}  // namespace Zarnith

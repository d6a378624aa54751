#pragma once
// Doubles for driving the engine without a window: a clock the test moves, a renderer whose
// frames can fail, input with a pressable key, an object that ends its level, and level
// files written straight in the level format.
#include <json/json.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine/engine.h"
#include "engine/engine/level_factory.h"
#include "engine/input/input.h"
#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/level/level_format.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/sound/sound.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {

// Time stands still until the test moves it; with `auto_step` every reading advances it.
class StepClock : public FrameClock {
 public:
  uint32_t Ticks() override { return now += auto_step; }
  void Delay(uint32_t ms) override { delays.push_back(ms); }
  uint32_t now = 0;
  uint32_t auto_step = 0;
  std::vector<uint32_t> delays;
};

class FlakyRenderer : public RecordingRenderer {
 public:
  ZNBOOL BeginFrame() override {
    RecordingRenderer::BeginFrame();
    return can_draw;
  }
  bool can_draw = true;
};

class KeyInput : public InputProcessor {
 public:
  void update() override { ++updates; }
  bool isJustPressed(uint8_t key) override { return pressed.count(key) != 0; }
  void clearKeys() override { ++clears; }
  std::set<uint8_t> pressed;
  int updates = 0;
  int clears = 0;
};

// Everything the ending objects saw, in order.
inline std::vector<std::string>& EnderLog() {
  static std::vector<std::string> log;
  return log;
}

// Ends its level after `after` updates (0: never) with `state`, first writing "NEXT_LEVEL"
// and "PRIMARY_ORDER" when `next` is set. With `hand` set it puts "handed" into the engine's
// initial state dictionaries on its first update. Logs "load TAG" on its first update and
// "end TAG local=L global=G last=S" when it ends (the level's "handed" state values and the
// engine's "LAST_STATE"); with `reset` set the level first goes back to its snapshot.
class Ender : public GameObject {
 public:
  static constexpr int kTypeId = 9300;

  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("tag", &Ender::tag, false, std::string());
    AddField("after", &Ender::after, false, 1);
    AddField("state", &Ender::state, false, 1);
    AddField("next", &Ender::next, false, std::string());
    AddField("primary", &Ender::primary, false, 0);
    AddField("hand", &Ender::hand, false, 0);
    AddField("reset", &Ender::reset, false, false);
    return true;
  }
  void Update(float) override {
    Engine* e = static_cast<Engine*>(GameObject::engine);
    if (++updates == 1) {
      EnderLog().push_back("load " + tag);
      if (hand) {
        e->GetLocalStateInit()->SetVariable("handed", hand);
        e->GetGlobalStateInit()->SetVariable("handed", hand);
      }
    }
    if (updates != after) return;
    Level* level = static_cast<Level*>(GetLevel());
    if (reset) level->LoadObjectsState();
    EnderLog().push_back("end " + tag +
                         " local=" + std::to_string(level->GetLocalState().GetVariableI("handed")) +
                         " global=" + std::to_string(level->GetGlobalState().GetVariableI("handed")) +
                         " last=" + std::to_string(e->GetVariableI("LAST_STATE")));
    if (!next.empty()) {
      e->SetVariable("NEXT_LEVEL", next);
      e->SetVariable("PRIMARY_ORDER", primary);
    }
    level->SetState(static_cast<uint32_t>(state));
  }

  std::string tag;
  int after = 1;
  int state = 1;
  std::string next;
  int primary = 0;
  int hand = 0;
  bool reset = false;
  int updates = 0;
};

class EnderFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override { return id == Ender::kTypeId ? new Ender : nullptr; }
  std::vector<int> GetIds() override { return {Ender::kTypeId}; }
};

// A one-layer level file of the given level type holding objects (type id, JSON text).
inline void WriteLevelFile(const std::string& path,
                           const std::vector<std::pair<int, std::string>>& objects,
                           uint32_t type = kLevelType) {
  FileSystemOS fs;
  std::unique_ptr<WriteStream> s(fs.WriteBinary(path.c_str()));
  s->WriteU32(type);
  s->WriteU32(kLevelVersion);
  s->WriteU32(1);
  WriteLevelHeader(s.get(), LevelHeader());
  MapDictionary().ToStream(s.get());
  s->WriteF32(1.0f);
  s->WriteStr("main");
  for (const auto& o : objects) {
    s->WriteI32(o.first);
    s->WriteStr(o.second);
  }
  s->WriteI32(kEndOfObjects);
  s->Close();
}

// A level whose one Ender is configured by the JSON members given.
inline void WriteEnderLevel(const std::string& path, const Json::Value& ender) {
  WriteLevelFile(path, {{Ender::kTypeId, Json::FastWriter().write(ender)}});
}

// An engine over the working directory with recording doubles, stepped by its own clock.
struct TestEngine {
  // The engine owns `files`; null: the working directory.
  explicit TestEngine(bool pause_unrendered = true, FileSystem* files = nullptr) {
    EngineInitInfo info;
    info.use_package = false;
    info.pause_unrendered = pause_unrendered;
    engine = std::make_unique<Engine>(info);
    renderer = new FlakyRenderer;
    input = new KeyInput;
    engine->Assemble(files ? files : new FileSystemOS, renderer, input, new SoundEngineNone);
    engine->SetClock(&clock);
  }
  std::unique_ptr<Engine> engine;
  StepClock clock;
  FlakyRenderer* renderer;  // owned by the engine
  KeyInput* input;          // owned by the engine
};

}  // namespace Zarnith

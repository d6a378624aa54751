#include "testbed/gamelogic/gamemanager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/check.h"
#include "engine/engine/engine.h"
#include "engine/level/level.h"
#include "testbed/gamelogic/savedata.h"

namespace Zarnith {

const char* const GOGameManager::kVisionFiles[kVisionsCount] = {
    "data/levels/vision1", "data/levels/vision2", "data/levels/vision3"};

std::string GOGameManager::VisionSpec(uint32_t index) {
  ZN_CHECK(index < kVisionsCount);
  return std::string(kVisionFiles[index]) + ".lev|main;" + kVisionHud + "|hud";
}

bool GOGameManager::Describe() {
  if (!GONonVisual::Describe()) return false;
  SetName("GOGameManager");
  return true;
}

void GOGameManager::Update(float) {
  auto* engine = dynamic_cast<Engine*>(GameObject::engine);
  if (!level || !engine) return;
  if (GVarI("INIT_DONE") == 0) {
    engine->LoadGame();
    GVarI("INIT_DONE") = 1;
    GVarI("VISIONS_COUNT") = static_cast<int>(kVisionsCount);
  }
  auto* sd = dynamic_cast<WelmioSaveData*>(engine->GetSaveData());
  ZN_CHECK_MSG(sd, "sd");
  while (Dispatch(engine, sd)) {
  }
}

bool GOGameManager::Dispatch(Engine* engine, WelmioSaveData* sd) {
  const int32_t state = GVarI("GAME_STATE");
  switch (state) {
    case kStartTitle:
      GVarS("NEXT_LEVEL") = std::string(kTitle);
      GVarI("GAME_STATE") = kTitleRunning;
      EndLevel(kEndLevel);
      return false;
    case kStartVision: {
      const int32_t cur = GVarI("CUR_LEV");
      if (RefuseVision(cur, "CUR_LEV")) return true;
      IDictionary::Assign(&sd->GetDict(), engine->GetGlobalStateInit());
      IDictionary::Assign(sd->GetLevelDict(static_cast<uint32_t>(cur)), engine->GetLocalStateInit());
      GVarS("NEXT_LEVEL") = VisionSpec(static_cast<uint32_t>(cur));
      GVarI("GAME_STATE") = kVisionRunning;
      EndLevel(kEndLevel);
      return false;
    }
    case kGameOverRunning:
      GVarI("GAME_STATE") = kStartHub;
      return true;
    case kStartHub:
      GVarS("NEXT_LEVEL") = std::string(kHub);
      GVarI("GAME_STATE") = kHubRunning;
      EndLevel(kEndLevel);
      return false;
    case kTitleRunning:
      return OnTitleEnd(GVarI("LAST_STATE"));
    case kVisionRunning:
      return OnVisionEnd(engine, sd, GVarI("LAST_STATE"));
    case kHubRunning:
      return OnHubEnd(GVarI("LAST_STATE"));
    default:
      fprintf(stderr, "wrong state: %d (174)\n", state);
      EndLevel(kQuit);
      return false;
  }
}

bool GOGameManager::OnTitleEnd(int32_t last) {
  switch (last) {
    case kCleared:
      GVarI("GAME_STATE") = kStartHub;
      return true;
    case kLeave:
      EndLevel(kQuit);
      return false;
    default:
      Unexpected(last, 105);
      return false;
  }
}

bool GOGameManager::OnVisionEnd(Engine* engine, WelmioSaveData* sd, int32_t last) {
  const int32_t cur = GVarI("CUR_LEV");
  switch (last) {
    case kCleared: {
      if (RefuseVision(cur, "CUR_LEV")) return true;
      MapDictionary& globals = sd->GetDict();
      IDictionary::Assign(engine->GetGlobalStateRes(), &globals);
      IDictionary::Assign(engine->GetLocalStateRes(), sd->GetLevelDict(static_cast<uint32_t>(cur)));
      globals.SetVariable("levels_cleared", std::max(globals.GetVariableI("levels_cleared"), cur + 1));
      // Only a save that reached its file counts as saved.
      const int32_t was_saved = globals.GetVariableI("was_saved");
      globals.SetVariable("was_saved", 1);
      if (!engine->SaveGame()) {
        globals.SetVariable("was_saved", was_saved);
        fprintf(stderr, "The progress of vision %d was not saved\n", cur + 1);
      }
      GVarI("GAME_STATE") = kStartHub;
      return true;
    }
    case kLivesLost: {
      MapDictionary& globals = sd->GetDict();
      globals.SetVariable("n_lives", WelmioSaveData::kStartLives);
      globals.SetVariable("n_ds", 0);
      GVarS("NEXT_LEVEL") = std::string(kGameOver);
      GVarI("GAME_STATE") = kGameOverRunning;
      EndLevel(kEndLevel);
      return false;
    }
    case kReplay:
      GVarI("GAME_STATE") = kStartVision;
      return true;
    case kLeave:
      GVarI("GAME_STATE") = kStartHub;
      return true;
    default:
      Unexpected(last, 144);
      return false;
  }
}

bool GOGameManager::OnHubEnd(int32_t last) {
  switch (last) {
    case kLeave:
      GVarI("GAME_STATE") = kStartTitle;
      return true;
    case kCleared: {
      const int32_t chosen = GVarI("cur_lev");
      if (RefuseVision(chosen, "cur_lev")) return true;
      GVarI("CUR_LEV") = chosen;
      GVarI("GAME_STATE") = kStartVision;
      return true;
    }
    default:
      Unexpected(last, 170);
      return false;
  }
}

bool GOGameManager::RefuseVision(int32_t index, const char* what) {
  if (index >= 0 && static_cast<uint32_t>(index) < kVisionsCount) return false;
  fprintf(stderr, "No vision %d (%s); back to the hub\n", index, what);
  GVarI("GAME_STATE") = kStartHub;
  return true;
}

void GOGameManager::EndLevel(uint32_t state) { static_cast<Level*>(level)->SetState(state); }

void GOGameManager::Unexpected(int32_t last, int place) {
  fprintf(stderr, "unexpected level state: %d (%d)\n", last, place);
  EndLevel(kQuit);
}

}  // namespace Zarnith

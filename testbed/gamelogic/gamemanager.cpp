/*
 * Drives the game from screen to screen as a state machine whose state is held in engine
 * variables. Update loads the save on the first run, then calls Dispatch until it returns false. A
 * step that returns true has only moved the flow state and wants it acted on in the same frame;
 * one that returns false has called EndLevel, to go on to the next screen or to quit. Starting a
 * vision copies the save data into the engine's initial-state dictionaries, and clearing one
 * copies the engine's result dictionaries back and saves the game.
 */
#include "testbed/gamelogic/gamemanager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/engine/engine.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/var_names.h"
#include "testbed/gamelogic/savedata.h"

namespace Zarnith {

const char* const GOGameManager::kVisionFiles[kVisionsCount] = {
    "data/levels/vision1", "data/levels/vision2", "data/levels/vision3"};

std::string GOGameManager::VisionSpec(uint32_t index) {
  ZN_CHECK(index < kVisionsCount);
  // The visions share one HUD file: index 1 gives
  // "data/levels/vision2.lev|main;data/levels/vision1.hud.lev|hud".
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
  // The flag is an engine variable, not a member, because this object is new each time its level
  // runs; a member would reload the save after every screen.
  if (GVarI(VarName::kInitDone) == 0) {
    engine->LoadGame();
    GVarI(VarName::kInitDone) = 1;
    GVarI(VarName::kVisionsCount) = static_cast<int>(kVisionsCount);
  }
  auto* sd = dynamic_cast<WelmioSaveData*>(engine->GetSaveData());
  ZN_CHECK_MSG(sd, "sd");
  // This ends after at most three calls, since each true result leads to a start state. The
  // longest path is a replay whose vision index is refused: vision running, start vision, start
  // hub.
  while (Dispatch(engine, sd)) {
  }
}

bool GOGameManager::Dispatch(Engine* engine, WelmioSaveData* sd) {
  const int32_t state = GVarI(VarName::kGameState);
  switch (state) {
    case kStartTitle:
      GVarS(VarName::kNextLevel) = std::string(kTitle);
      // The running state is stored before the level ends, so that the next run of the manager
      // knows which screen the last state belongs to.
      GVarI(VarName::kGameState) = kTitleRunning;
      EndLevel(kEndLevel);
      return false;
    case kStartVision: {
      const int32_t cur = GVarI(VarName::kCurLev);
      // The index must be checked before the casts below: GetLevelDict returns null for one out of
      // range, and VisionSpec fails its check.
      if (RefuseVision(cur, VarName::kCurLev)) return true;
      // A replay also passes here, so it starts from the saved dictionaries and not from what the
      // abandoned attempt left in the result ones.
      IDictionary::Assign(&sd->GetDict(), engine->GetGlobalStateInit());
      IDictionary::Assign(sd->GetLevelDict(static_cast<uint32_t>(cur)), engine->GetLocalStateInit());
      GVarS(VarName::kNextLevel) = VisionSpec(static_cast<uint32_t>(cur));
      GVarI(VarName::kGameState) = kVisionRunning;
      EndLevel(kEndLevel);
      return false;
    }
    case kGameOverRunning:
      GVarI(VarName::kGameState) = kStartHub;
      return true;
    case kStartHub:
      GVarS(VarName::kNextLevel) = std::string(kHub);
      GVarI(VarName::kGameState) = kHubRunning;
      EndLevel(kEndLevel);
      return false;
    case kTitleRunning:
      return OnTitleEnd(GVarI(VarName::kLastState));
    case kVisionRunning:
      return OnVisionEnd(engine, sd, GVarI(VarName::kLastState));
    case kHubRunning:
      return OnHubEnd(GVarI(VarName::kLastState));
    default:
      EngineMessage("wrong state: %d (174)\n", state);
      EndLevel(kQuit);
      return false;
  }
}

bool GOGameManager::OnTitleEnd(int32_t last) {
  switch (last) {
    case kCleared:
      GVarI(VarName::kGameState) = kStartHub;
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
  const int32_t cur = GVarI(VarName::kCurLev);
  switch (last) {
    case kCleared: {
      if (RefuseVision(cur, VarName::kCurLev)) return true;
      MapDictionary& globals = sd->GetDict();
      IDictionary::Assign(engine->GetGlobalStateRes(), &globals);
      IDictionary::Assign(engine->GetLocalStateRes(), sd->GetLevelDict(static_cast<uint32_t>(cur)));
      // Clearing an earlier vision again must not lower the count: with 3 already cleared, index 0
      // gives max(3, 1) = 3.
      globals.SetVariable(VarName::kLevelsCleared, std::max(globals.GetVariableI(VarName::kLevelsCleared), cur + 1));
      // Only a save that reached its file counts as saved.
      const int32_t was_saved = globals.GetVariableI(VarName::kWasSaved);
      globals.SetVariable(VarName::kWasSaved, 1);
      if (!engine->SaveGame()) {
        globals.SetVariable(VarName::kWasSaved, was_saved);
        EngineMessage("The progress of vision %d was not saved\n", cur + 1);
      }
      GVarI(VarName::kGameState) = kStartHub;
      return true;
    }
    case kLivesLost: {
      MapDictionary& globals = sd->GetDict();
      // These resets touch only the save data in memory; they reach the engine when the next
      // vision starts. The count of cleared visions and the per-vision dictionaries stay as they
      // are.
      globals.SetVariable(VarName::kLives, WelmioSaveData::kStartLives);
      globals.SetVariable(VarName::kDreamStones, 0);
      GVarS(VarName::kNextLevel) = std::string(kGameOver);
      GVarI(VarName::kGameState) = kGameOverRunning;
      EndLevel(kEndLevel);
      return false;
    }
    case kReplay:
      GVarI(VarName::kGameState) = kStartVision;
      return true;
    case kLeave:
      GVarI(VarName::kGameState) = kStartHub;
      return true;
    default:
      Unexpected(last, 144);
      return false;
  }
}

bool GOGameManager::OnHubEnd(int32_t last) {
  switch (last) {
    case kLeave:
      GVarI(VarName::kGameState) = kStartTitle;
      return true;
    case kCleared: {
      const int32_t chosen = GVarI(VarName::kChosenLev);
      if (RefuseVision(chosen, VarName::kChosenLev)) return true;
      // Written only after the check, so a refused choice leaves the current vision unchanged.
      GVarI(VarName::kCurLev) = chosen;
      GVarI(VarName::kGameState) = kStartVision;
      return true;
    }
    default:
      Unexpected(last, 170);
      return false;
  }
}

bool GOGameManager::RefuseVision(int32_t index, const char* what) {
  if (index >= 0 && static_cast<uint32_t>(index) < kVisionsCount) return false;
  EngineMessage("No vision %d (%s); back to the hub\n", index, what);
  GVarI(VarName::kGameState) = kStartHub;
  return true;
}

void GOGameManager::EndLevel(uint32_t state) { static_cast<Level*>(level)->SetState(state); }

// The place number only tells the callers apart in the message.
void GOGameManager::Unexpected(int32_t last, int place) {
  EngineMessage("unexpected level state: %d (%d)\n", last, place);
  EndLevel(kQuit);
}

}  // namespace Zarnith

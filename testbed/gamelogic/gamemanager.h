#pragma once
// Game flow (gamelogic): the screen-to-screen controller and the platformer's save data.
#include <cstdint>
#include <string>

#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class Engine;
class WelmioSaveData;

// Decides which level the game plays next. Its level runs after every screen of the game; each
// time, it reads how the last screen ended ("LAST_STATE"), moves progress between the save data
// and the engine's state dictionaries, writes the next screen into "NEXT_LEVEL" and ends its
// own level at once. Its state lives in engine variables, so a fresh copy of its level carries
// on where the last one stopped.
class GOGameManager : public GONonVisual {
 public:
  static constexpr int kTypeId = TypeId::kGameManager;
  static constexpr uint32_t kVisionsCount = 3;
  static const char* const kVisionFiles[kVisionsCount];
  static constexpr const char* kTitle = "data/levels/title.lev";
  static constexpr const char* kHub = "data/levels/hub.lev";
  static constexpr const char* kGameOver = "data/levels/gameover.lev";
  static constexpr const char* kVisionHud = "data/levels/vision1.hud.lev";

  // "GAME_STATE": start a screen (0, 1, 3), or wait for a running one to end (2, 10, 11, 13).
  enum FlowState : int32_t {
    kStartTitle = 0,
    kStartVision = 1,
    kGameOverRunning = 2,
    kStartHub = 3,
    kTitleRunning = 10,
    kVisionRunning = 11,
    kHubRunning = 13,
  };
  // How a screen ended ("LAST_STATE").
  enum ScreenEnd : int32_t { kCleared = 1, kLivesLost = 2, kReplay = 3, kLeave = 4 };
  static constexpr uint32_t kEndLevel = 1;
  static constexpr uint32_t kQuit = 999;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Update(float dt) override;

  // "path|main;hud path|hud" of vision `index` (below kVisionsCount).
  static std::string VisionSpec(uint32_t index);

 private:
  // Acts on the flow state; true when it changed the state and wants to act again at once.
  bool Dispatch(Engine* engine, WelmioSaveData* sd);
  bool OnTitleEnd(int32_t last);
  bool OnVisionEnd(Engine* engine, WelmioSaveData* sd, int32_t last);
  bool OnHubEnd(int32_t last);
  // Reports a vision index out of range and turns to the hub; true when it did.
  bool RefuseVision(int32_t index, const char* what);
  void EndLevel(uint32_t state);
  void Unexpected(int32_t last, int place);
};

}  // namespace Zarnith

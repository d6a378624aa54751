#pragma once
// The hex puzzle played from a script: one command character per step, unit definitions used
// in order, power words spelled out as letters, locked cells and removed rows shown by effects.
#include <string>
#include <vector>

#include "objects/hex/board.h"
#include "objects/hex/tiles.h"

// Command of each byte of a script, indexed by the byte's unsigned value (see commands.h).
extern int move_by_chr[256];

class GOHexGame : public GOHexTiles {
 public:
  static constexpr int kTypeId = 1201;
  // Seconds per command at the least; a game with a shorter "step" (or "duration" per
  // command) is refused when it loads.
  static constexpr float kMinStep = 0.001f;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  // A saved state may carry indices the script and definitions do not have.
  bool InitDynamic() override;
  void Update(float dt) override;
  void Render(Zarnith::Renderer* r) override;
  void ProcessNotification(Zarnith::GameObject* sender, uint32_t code, uint32_t param) override;

  // Lights the board up once: a glow over every run of filled cells, filled cells in green.
  void DoMagic();

  // Whether the command at index i lies inside a power word.
  bool InPowerWord(size_t i) const { return i < mask_.size() && mask_[i]; }

  std::string commands;
  std::vector<Unit> units;
  std::vector<std::string> powerwords{};
  float step{};
  std::string varname;
  std::vector<PAR> startpos;
  bool active_on_start{};
  bool cyclic = false;
  STATE state;
  int cur_move = 0;
  int cur_unit = 0;
  bool halted = false;
  float cur_time = 0;
  bool active = false;
  bool magic = false;
  int var_move = 0;
  float duration{};
  bool writespawn = false;
  Zarnith::VIColor unitcol{};
  bool draw_lines = false;

 private:
  enum class StepEnd { kGoOn, kStop };

  bool Spawn(int k);
  // One command; kStop when the game halted or restarted.
  StepEnd Step();
  StepEnd Restart();
  void LockUnit();
  void ReleaseLetter(Zarnith::znVector2 p, char ch);
  void PublishPositions();
  // Adds a new effect object to the current layer of the level (dropped outside a level).
  void AddEffect(Zarnith::GameObject* go);

  std::vector<bool> mask_;
};

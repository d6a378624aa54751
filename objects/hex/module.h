#pragma once
// The hex family as the engine sees it: its factory and its one-time module set-up.
#include <vector>

#include "engine/object/factory.h"

// Creates the board (1200), the game (1201) and the effects (1202-1204).
class GOFHex : public Zarnith::GameObjectFactory {
 public:
  GOFHex();
  Zarnith::GameObject* CreateObject(int id) override;
  std::vector<int> GetIds() override;
};

// Fills the command table and the factory's creators; later calls do nothing.
void InitHexModule();

#pragma once
// The game's object families, named for the people who make levels with them.
#include <string>
#include <vector>

namespace Zarnith {

class GameObjectFactory;

struct ObjectFamily {
  std::string name;
  GameObjectFactory* factory;
};

// A new factory of each family, in the engine's lookup order after its own; the caller owns
// them.
std::vector<ObjectFamily> MakeGameFamilies();

}  // namespace Zarnith

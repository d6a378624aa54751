#pragma once
#include <cstdint>

namespace Zarnith {

class Engine;
class Level;
class ReadStream;

// Builds levels of a type the engine does not read itself.
class LevelFactory {
 public:
  virtual ~LevelFactory() = default;
  // The stream stands after the level type. Null when the type is not this factory's.
  virtual Level* Create(uint32_t type, ReadStream* s, Engine* engine) = 0;
};

}  // namespace Zarnith

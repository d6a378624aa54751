#pragma once
#include "engine/data/dictionary.h"

namespace Zarnith {

// The single engine as objects see it through GameObject::engine: its variables are every
// level's global variables. The engine area adds its services.
class IEngine : public MapDictionary {
 public:
  ~IEngine() override = default;
};

}  // namespace Zarnith

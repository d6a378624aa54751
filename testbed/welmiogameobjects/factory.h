#pragma once
#include <vector>

#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the platformer family by type id.
class GOFactoryWelmio : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override;
  std::vector<int> GetIds() override;
};

}  // namespace Zarnith

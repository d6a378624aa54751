#pragma once
#include <vector>

#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the zidu family by type id.
class GOZiduFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override;
  std::vector<int> GetIds() override;
};

}  // namespace Zarnith

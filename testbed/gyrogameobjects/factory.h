#pragma once
#include <vector>

#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the gyro-wheel family by type id.
class GOFactoryGyro : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override;
  std::vector<int> GetIds() override;
};

}  // namespace Zarnith

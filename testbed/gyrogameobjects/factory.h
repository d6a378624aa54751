#pragma once
#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the gyro-wheel family by type id.
class GOFactoryGyro : public TableFactory {
 public:
  GOFactoryGyro();
};

}  // namespace Zarnith

#pragma once
#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the platformer family by type id.
class GOFactoryWelmio : public TableFactory {
 public:
  GOFactoryWelmio();
};

}  // namespace Zarnith

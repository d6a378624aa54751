#pragma once
// Zidu (zidu): a second platformer player, Tarvelle, and the factory that offers it.
#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the zidu family by type id.
class GOZiduFactory : public TableFactory {
 public:
  GOZiduFactory();
};

}  // namespace Zarnith

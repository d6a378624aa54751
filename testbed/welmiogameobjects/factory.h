#pragma once
// Platformer family (welmiogameobjects): the factory over every platformer folder, and the HUD.
#include "engine/object/factory.h"

namespace Zarnith {

// Makes the objects of the platformer family by type id.
class GOFactoryWelmio : public TableFactory {
 public:
  GOFactoryWelmio();
};

}  // namespace Zarnith

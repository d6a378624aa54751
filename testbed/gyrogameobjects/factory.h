#pragma once
// Gyro family (gyrogameobjects): the wheel, rails, goals, pick-ups, scenery, HUD gauges.
#include "engine/object/factory.h"
#include "engine/util/uvquad.h"

namespace Zarnith {

// Makes the objects of the gyro-wheel family by type id.
class GOFactoryGyro : public TableFactory {
 public:
  GOFactoryGyro();
};

// A whole texture: corners (0, 0), (1, 0), (1, 1), (0, 1).
extern const UVQuad quad_all;

}  // namespace Zarnith

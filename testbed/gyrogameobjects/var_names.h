#pragma once

#include "testbed/basicgameobjects/var_names.h"

// Names of the variables the gyro family's objects share; the camera's come from the platformer
// core.
namespace Zarnith {
namespace VarName {

constexpr const char* kGravity = "grav";
constexpr const char* kSpheres = "n_spheres";
constexpr const char* kLevelTimer = "lev_timer";
constexpr const char* kAngularSpeed = "ang_speed";
constexpr const char* kDisableControls = "disable_controls";
constexpr const char* kMovingStuff = "moving_stuff";

}  // namespace VarName
}  // namespace Zarnith

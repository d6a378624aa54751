#pragma once
#include "engine/math/vector.h"

namespace Zarnith {

class ICollidable;
class Level;

// The point of level b drawn at the screen position of the point p of level a.
znVector2 TransformInterLev(Level* a, Level* b, const znVector2& p);

// Whether the body of the object's collision shape carries the ghost bit (4) in its mask.
bool IsGhost(ICollidable* c);

}  // namespace Zarnith

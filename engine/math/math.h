#pragma once
// Everything of the math area in one include.
#include "engine/math/aabb.h"
#include "engine/math/geometry.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

#pragma once

#include "engine/math/vector.h"

namespace Zarnith {

// Exact geometric signs for float points, whatever their magnitude: a quick double evaluation
// decides when its error bound allows, exact integer arithmetic otherwise.

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 on one line.
int Orientation(const znVector2& a, const znVector2& b, const znVector2& c);

// Where the line through a and b meets the line through c and d, to the nearest floats: exactly
// there when that point is a float point. The lines must not be parallel.
znVector2 LineCrossing(const znVector2& a, const znVector2& b, const znVector2& c, const znVector2& d);

// For counter-clockwise a, b, c: +1 when d lies inside their circumcircle, -1 outside, 0 on it.
// The sign flips for a clockwise triangle.
int InCircle(const znVector2& a, const znVector2& b, const znVector2& c, const znVector2& d);

}  // namespace Zarnith

#pragma once
// Clamping, easing and motion profiles used by object code.
#include "engine/math/matrix.h"

namespace Zarnith {

float ClampF(float x, float lo, float hi);
// Outside [lo, hi] the excess is scaled by k instead of cut.
float ClampSoftF(float x, float lo, float hi, float k);
// x moved toward target by step, never past it.
float ApproachTo(float x, float target, float step);
float DecreaseAbs(float x, float step);
// 0 -> 1 -> 0 over [0, 1].
float CalcTriangleFunc(float x);
// 1 up to a, then falling linearly to 0 at x = 1.
float MathAuxF1(float a, float x);
// Distance after t from rest, accelerating with acc up to vmax, then cruising.
float CalcPosAV(float acc, float vmax, float t);
// Position at t on a move of length len lasting `time`: accelerate, cruise, brake symmetrically.
float CalcPosALT(float acc, float len, float time, float t);
// The smaller of the lengths of the transform's two axis vectors.
float GetScaleFromAT(const znAffineTransform2& t);

}  // namespace Zarnith

/*
 * Limits and eases values and computes distances travelled, keeping nothing between calls.
 * DecreaseAbs is ApproachTo aimed at zero. CalcPosALT gets both halves of its move from CalcPosAV,
 * taking the braking half as the start run backwards from the end.
 */
#include "engine/util/mathutil.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"

namespace Zarnith {

// The upper limit is applied last, so hi wins when lo is greater than hi.
float ClampF(float x, float lo, float hi) { return std::min(hi, std::max(lo, x)); }

float ClampSoftF(float x, float lo, float hi, float k) {
  if (x < lo) return lo + (x - lo) * k;
  if (x > hi) return hi + (x - hi) * k;
  return x;
}

float ApproachTo(float x, float target, float step) {
  if (x <= target) return std::min(target, x + step);
  return std::max(target, x - step);
}

float DecreaseAbs(float x, float step) { return ApproachTo(x, 0, step); }

float CalcTriangleFunc(float x) { return x < 0.5f ? 2 * x : 2 - 2 * x; }

float MathAuxF1(float a, float x) { return a >= x ? 1.f : (x - 1) / (a - 1); }

float CalcPosAV(float acc, float vmax, float t) {
  float t1 = vmax / acc;
  float ta = std::min(t1, t);
  float pos = acc * ta * ta / 2;
  if (t > t1) pos += (t - t1) * vmax;
  return pos;
}

float CalcPosALT(float acc, float len, float time, float t) {
  ZN_CHECK_MSG(acc > 0 && len >= 0 && time > 0, "acc > 0 && len >= 0 && time > 0");
  // vmax below solves len = vmax * (time - vmax / acc). An alpha above 1 means the move is too
  // long for this acc and time. With acc 4, len 3 and time 2, alpha is 0.75 and vmax is 2.
  float alpha = 4 * len / (acc * time * time);
  ZN_CHECK_MSG(alpha <= 1, "alpha <= 1");
  float vmax = (1 - std::sqrt(1 - alpha)) * 0.5f * time * acc;
  if (t < 0) return 0;
  if (t > time) return len;
  if (static_cast<double>(t) > static_cast<double>(time) / 2) {
    return len - CalcPosAV(acc, vmax, time - t);
  }
  return CalcPosAV(acc, vmax, t);
}

float GetScaleFromAT(const znAffineTransform2& t) {
  znVector2 ax(t.M.m[0], t.M.m[2]);
  znVector2 ay(t.M.m[1], t.M.m[3]);
  return std::min(ax.Length(), ay.Length());
}

}  // namespace Zarnith

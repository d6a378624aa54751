/*
 * Computes points on a sine-bulged path and values of a piecewise-linear function. Its keys come
 * from a binary stream, where bad data stops the program, or from JSON, where it makes the read
 * return false. Evaluate bisects the keys and relies on the x order that both routes check.
 */
#include "engine/util/curves.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"
#include "engine/data/records.h"
#include "engine/data/streamend.h"
#include "engine/io/stream.h"

namespace Zarnith {

// bend is the chord turned a quarter clockwise and scaled by k, and At subtracts it. From (0, 0)
// to (10, 0) with k = 0.2 it is (0, -2), so the halfway point is (5, 2).
CurvedSpline::CurvedSpline(const znVector2& a_, const znVector2& b_, float k)
    : a(a_), b(b_), bend(znVector2((b_ - a_).y, -(b_ - a_).x) * k) {}

znVector2 CurvedSpline::At(float t) const {
  return a + (b - a) * t - bend * std::sin(kPi * t);
}

ZNFunction::ZNFunction(ReadStream* s) {
  uint32_t tmp = s->ReadU32();
  ZN_CHECK_MSG(tmp == 0, "tmp == 0");
  uint32_t n = s->ReadU32();
  ZN_CHECK_MSG(n > 0, "n > 0");
  // Grown pair by pair, so a damaged count cannot claim memory the data does not hold.
  for (uint32_t i = 0; i < n; ++i) {
    ZN_CHECK_MSG(!StreamExhausted(s), "pair within the data");
    key_x.push_back(s->ReadF32());
    key_y.push_back(s->ReadF32());
    if (i > 0) ZN_CHECK_MSG(key_x[i] >= key_x[i - 1], "key_x[i] >= key_x[i-1]");
  }
}

float ZNFunction::Evaluate(float x) const {
  size_t n = std::min(key_x.size(), key_y.size());
  if (n == 0) return 0;
  size_t last = n - 1;
  if (x <= key_x[0]) return key_y[0];
  if (x >= key_x[last]) return key_y[last];
  size_t lo = 0, hi = last;
  // With sorted keys, key_x[lo] <= x < key_x[hi] holds throughout. Among equal keys the last one
  // becomes lo: for keys 0, 1, 1, 2 and x = 1, lo ends at index 2.
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (key_x[mid] > x) hi = mid;
    else lo = mid;
  }
  float span = key_x[hi] - key_x[lo];
  if (span <= 0) return key_y[hi];
  return key_y[lo] + (key_y[hi] - key_y[lo]) * (x - key_x[lo]) / span;
}

bool ZNFunction::Validate() {
  if (key_x.size() != key_y.size()) return false;
  if (key_x.empty()) {
    key_x.assign(1, 0.f);
    key_y.assign(1, 0.f);
    return true;
  }
  return std::is_sorted(key_x.begin(), key_x.end());
}

bool deserializeJson(ZNFunction& f, const Json::Value& v) {
  // The explicit template argument selects the generic reader; a plain call would pick this
  // overload again and recurse without end.
  return deserializeJson<ZNFunction>(f, v) && f.Validate();
}

}  // namespace Zarnith

#pragma once
#include <json/json.h>

#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

class ReadStream;

class ISpline {
 public:
  virtual ~ISpline() = default;
  virtual znVector2 At(float t) const = 0;
};

class LinearSpline : public ISpline {
 public:
  LinearSpline() = default;
  LinearSpline(const znVector2& a_, const znVector2& b_) : a(a_), b(b_) {}
  // Not clamped to [0, 1].
  znVector2 At(float t) const override { return a + (b - a) * t; }

  template <class V>
  void _enumerate(V& v) {
    v("a", a);
    v("b", b);
  }

  znVector2 a, b;
};

// Leaves a, reaches b, and bulges sideways by |bend|·|b - a| halfway.
class CurvedSpline : public ISpline {
 public:
  CurvedSpline(const znVector2& a, const znVector2& b, float bend);
  znVector2 At(float t) const override;

  znVector2 a, b, bend;
};

// Piecewise-linear y(x) through keys with non-decreasing x.
class ZNFunction {
 public:
  ZNFunction() = default;
  // u32 0, u32 n > 0, then n pairs (x, y); a malformed form stops the program.
  explicit ZNFunction(ReadStream* s);

  // Outside the keys the end values hold. Safe on any vectors (0 without keys).
  float Evaluate(float x) const;
  // False on unequal lengths or decreasing x; an empty function becomes the key (0, 0).
  bool Validate();

  template <class V>
  void _enumerate(V& v) {
    v("key_x", key_x);
    v("key_y", key_y);
  }

  std::vector<float> key_x, key_y;
};

// Reading a ZNFunction also validates it, so no caller sees inconsistent keys.
bool deserializeJson(ZNFunction& f, const Json::Value& v);

}  // namespace Zarnith

#include "engine/triangulation/predicates.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Zarnith {

namespace {

// Signed integers of up to kLimbs 64-bit limbs, sign and magnitude. A float is an odd integer
// times a power of two between 2^-149 and 2^104, so with the smallest power among a predicate's
// inputs factored out every coordinate is an integer below 2^277, and the in-circle
// determinant (degree four, three terms) stays below 2^1120.
class ExactInt {
 public:
  static constexpr int kLimbs = 20;

  ExactInt() = default;
  // mantissa * 2^shift
  ExactInt(int64_t mantissa, int shift) {
    if (mantissa == 0) return;
    negative_ = mantissa < 0;
    uint64_t m = negative_ ? uint64_t(-mantissa) : uint64_t(mantissa);
    int word = shift / 64, bit = shift % 64;
    for (int i = 0; i < word; ++i) limbs_[i] = 0;
    limbs_[word] = m << bit;
    limbs_[word + 1] = bit != 0 ? m >> (64 - bit) : 0;
    size_ = limbs_[word + 1] != 0 ? word + 2 : word + 1;
  }

  int Sign() const { return size_ == 0 ? 0 : negative_ ? -1 : 1; }
  // The value as m * 2^exponent, m from the top 128 bits: off by a relative 2^-51 at most.
  double Approximate(int& exponent) const {
    exponent = 64 * (size_ - 2);
    if (size_ == 0) return 0;
    const double m = std::ldexp(double(limbs_[size_ - 1]), 64) + double(size_ > 1 ? limbs_[size_ - 2] : 0);
    return negative_ ? -m : m;
  }

  ExactInt operator-() const {
    ExactInt r = *this;
    if (r.size_ != 0) r.negative_ = !r.negative_;
    return r;
  }
  ExactInt operator+(const ExactInt& o) const {
    if (negative_ == o.negative_) return AddMagnitudes(*this, o, negative_);
    if (CompareMagnitudes(*this, o) >= 0) return SubtractMagnitudes(*this, o, negative_);
    return SubtractMagnitudes(o, *this, o.negative_);
  }
  ExactInt operator-(const ExactInt& o) const { return *this + -o; }
  ExactInt operator*(const ExactInt& o) const {
    ExactInt r;
    if (size_ == 0 || o.size_ == 0) return r;
    for (int i = 0; i < size_ + o.size_; ++i) r.limbs_[i] = 0;
    for (int i = 0; i < size_; ++i) {
      unsigned __int128 carry = 0;
      for (int j = 0; j < o.size_; ++j) {
        unsigned __int128 t = (unsigned __int128)limbs_[i] * o.limbs_[j] + r.limbs_[i + j] + carry;
        r.limbs_[i + j] = uint64_t(t);
        carry = t >> 64;
      }
      r.limbs_[i + o.size_] = uint64_t(carry);
    }
    r.size_ = size_ + o.size_;
    r.Trim();
    r.negative_ = negative_ != o.negative_;
    return r;
  }

 private:
  uint64_t Limb(int i) const { return i < size_ ? limbs_[i] : 0; }
  void Trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }
  static int CompareMagnitudes(const ExactInt& a, const ExactInt& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }
  static ExactInt AddMagnitudes(const ExactInt& a, const ExactInt& b, bool negative) {
    ExactInt r;
    int n = a.size_ > b.size_ ? a.size_ : b.size_;
    unsigned __int128 carry = 0;
    for (int i = 0; i < n; ++i) {
      unsigned __int128 t = (unsigned __int128)a.Limb(i) + b.Limb(i) + carry;
      r.limbs_[i] = uint64_t(t);
      carry = t >> 64;
    }
    r.limbs_[n] = uint64_t(carry);
    r.size_ = n + 1;
    r.Trim();
    r.negative_ = negative && r.size_ != 0;
    return r;
  }
  // |a| >= |b|
  static ExactInt SubtractMagnitudes(const ExactInt& a, const ExactInt& b, bool negative) {
    ExactInt r;
    uint64_t borrow = 0;
    for (int i = 0; i < a.size_; ++i) {
      uint64_t x = a.limbs_[i], y = b.Limb(i);
      r.limbs_[i] = x - y - borrow;
      borrow = (x < y || (x == y && borrow)) ? 1 : 0;
    }
    r.size_ = a.size_;
    r.Trim();
    r.negative_ = negative && r.size_ != 0;
    return r;
  }

  // Only the first size_ limbs are set. One spare: a sum is formed before it is trimmed.
  uint64_t limbs_[kLimbs + 1];
  int size_ = 0;
  bool negative_ = false;
};

// A float as odd mantissa * 2^exponent (0 has mantissa 0).
struct Binary {
  int64_t mantissa = 0;
  int exponent = 0;
};

Binary Decompose(float v) {
  Binary b;
  if (v == 0) return b;
  int e = 0;
  float f = std::frexp(v, &e);
  b.mantissa = int64_t(std::ldexp(f, 24));
  b.exponent = e - 24;
  while ((b.mantissa & 1) == 0) {
    b.mantissa /= 2;
    ++b.exponent;
  }
  return b;
}

// The coordinates of n points as exact integers sharing the scale of the smallest power of two,
// 2^lowest.
template <int n>
void ToExact(const znVector2* const (&points)[n], ExactInt (&x)[n], ExactInt (&y)[n], int* scale = nullptr) {
  Binary bx[n], by[n];
  int lowest = std::numeric_limits<int>::max();
  for (int i = 0; i < n; ++i) {
    bx[i] = Decompose(points[i]->x);
    by[i] = Decompose(points[i]->y);
    if (bx[i].mantissa != 0 && bx[i].exponent < lowest) lowest = bx[i].exponent;
    if (by[i].mantissa != 0 && by[i].exponent < lowest) lowest = by[i].exponent;
  }
  for (int i = 0; i < n; ++i) {
    x[i] = ExactInt(bx[i].mantissa, bx[i].mantissa ? bx[i].exponent - lowest : 0);
    y[i] = ExactInt(by[i].mantissa, by[i].mantissa ? by[i].exponent - lowest : 0);
  }
  if (scale) *scale = lowest == std::numeric_limits<int>::max() ? 0 : lowest;
}

// num / den * 2^scale to the nearest float; exact when that quotient is a float.
float Quotient(const ExactInt& num, const ExactInt& den, int scale) {
  int num_exponent = 0, den_exponent = 0;
  const double n = num.Approximate(num_exponent), d = den.Approximate(den_exponent);
  // Off by a relative 2^-49 at most, far closer than the half step between floats.
  return float(std::ldexp(n / d, num_exponent - den_exponent + scale));
}

int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

constexpr double kEpsilon = std::numeric_limits<double>::epsilon() / 2;  // 2^-53
// Error bounds of the double evaluations below, relative to the sum of the terms' magnitudes;
// they hold while nothing overflows or underflows, which float inputs guarantee.
constexpr double kOrientationBound = (3 + 16 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10 + 96 * kEpsilon) * kEpsilon;

}  // namespace

int Orientation(const znVector2& a, const znVector2& b, const znVector2& c) {
  const double left = (double(a.x) - c.x) * (double(b.y) - c.y);
  const double right = (double(a.y) - c.y) * (double(b.x) - c.x);
  const double det = left - right;
  // With a zero or sign-opposed term the sum is exact in sign.
  if (left == 0 || right == 0 || (left > 0) != (right > 0)) return Sign(det);
  const double bound = kOrientationBound * std::fabs(left + right);
  if (det > bound || -det > bound) return Sign(det);

  const znVector2* points[3] = {&a, &b, &c};
  ExactInt x[3], y[3];
  ToExact(points, x, y);
  return ((x[0] - x[2]) * (y[1] - y[2]) - (y[0] - y[2]) * (x[1] - x[2])).Sign();
}

znVector2 LineCrossing(const znVector2& a, const znVector2& b, const znVector2& c, const znVector2& d) {
  const znVector2* points[4] = {&a, &b, &c, &d};
  ExactInt x[4], y[4];
  int scale = 0;
  ToExact(points, x, y, &scale);
  const ExactInt abx = x[1] - x[0], aby = y[1] - y[0], cdx = x[3] - x[2], cdy = y[3] - y[2];
  const ExactInt den = abx * cdy - aby * cdx;
  // The crossing lies at a + (b - a) * along / den.
  const ExactInt along = (x[2] - x[0]) * cdy - (y[2] - y[0]) * cdx;
  return {Quotient(x[0] * den + along * abx, den, scale), Quotient(y[0] * den + along * aby, den, scale)};
}

int InCircle(const znVector2& a, const znVector2& b, const znVector2& c, const znVector2& d) {
  const double adx = double(a.x) - d.x, ady = double(a.y) - d.y;
  const double bdx = double(b.x) - d.x, bdy = double(b.y) - d.y;
  const double cdx = double(c.x) - d.x, cdy = double(c.y) - d.y;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
  const double cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  const double bound = kInCircleBound * permanent;
  if (det > bound || -det > bound) return Sign(det);

  const znVector2* points[4] = {&a, &b, &c, &d};
  ExactInt x[4], y[4];
  ToExact(points, x, y);
  const ExactInt ax = x[0] - x[3], ay = y[0] - y[3];
  const ExactInt bx = x[1] - x[3], by = y[1] - y[3];
  const ExactInt cx = x[2] - x[3], cy = y[2] - y[3];
  const ExactInt exact = (ax * ax + ay * ay) * (bx * cy - cx * by) +
                         (bx * bx + by * by) * (cx * ay - ax * cy) +
                         (cx * cx + cy * cy) * (ax * by - bx * ay);
  return exact.Sign();
}

}  // namespace Zarnith

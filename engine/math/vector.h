/*
 * Defines the scalar type, the shared constants and the 2D and 3D vectors used by the math code.
 * Vectors are plain values that start at zero; binary operators return new ones, while compound
 * operators change the left side and return it for chaining. Length is built on LengthSq, and
 * Normalized on Length.
 */
#pragma once
#include <cmath>

namespace Zarnith {

using znScalar = float;

// Compared with a squared length, this stands for a length of 1e-3.
constexpr znScalar EPS = 1e-6f;
// As a float this is slightly more than π, so angles computed from it need a tolerance when
// compared.
constexpr znScalar kPi = 3.1415927f;

struct znVector2 {
  znScalar x = 0, y = 0;

  constexpr znVector2() = default;
  constexpr znVector2(znScalar x_, znScalar y_) : x(x_), y(y_) {}

  constexpr znVector2 operator+(const znVector2& o) const { return {x + o.x, y + o.y}; }
  constexpr znVector2 operator-(const znVector2& o) const { return {x - o.x, y - o.y}; }
  constexpr znVector2 operator-() const { return {-x, -y}; }
  constexpr znVector2 operator*(znScalar s) const { return {x * s, y * s}; }
  // Doesn't test for zero: dividing by 0 gives infinities or NaN.
  constexpr znVector2 operator/(znScalar s) const { return {x / s, y / s}; }
  znVector2& operator+=(const znVector2& o) { x += o.x; y += o.y; return *this; }
  znVector2& operator-=(const znVector2& o) { x -= o.x; y -= o.y; return *this; }
  znVector2& operator*=(znScalar s) { x *= s; y *= s; return *this; }
  znVector2& operator/=(znScalar s) { x /= s; y /= s; return *this; }
  // Exact comparison without EPS, so results that differ only by rounding are unequal, and a
  // vector holding NaN isn't equal to itself.
  constexpr bool operator==(const znVector2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const znVector2& o) const { return !(*this == o); }

  // Positive when the angle between the vectors is under 90 degrees, zero when they are
  // perpendicular; the segment tests use the sign to see which side of an end a point is on.
  constexpr znScalar Dot(const znVector2& o) const { return x * o.x + y * o.y; }
  // z of the 3D cross product.
  constexpr znScalar Cross(const znVector2& o) const { return x * o.y - y * o.x; }
  // Saves the square root when comparing with a squared limit. The squares overflow to infinity
  // for components beyond about 1.8e19.
  constexpr znScalar LengthSq() const { return x * x + y * y; }
  znScalar Length() const { return std::sqrt(LengthSq()); }
  // A zero vector stays zero.
  znVector2 Normalized() const {
    // A NaN length fails the test below too, so it also gives the zero vector.
    znScalar len = Length();
    return len > 0 ? znVector2(x / len, y / len) : znVector2();
  }
  void Normalize() { *this = Normalized(); }
  // (y, -x)
  constexpr znVector2 PerpCW() const { return {y, -x}; }
  // (-y, x)
  constexpr znVector2 PerpCCW() const { return {-y, x}; }

  // Passes the components themselves with their names, x first, so a visitor that takes references
  // can also write them.
  template <class Visitor>
  void _enumerate(Visitor& v) {
    v("x", x);
    v("y", y);
  }
};

constexpr znVector2 operator*(znScalar s, const znVector2& v) { return v * s; }

struct znVector3 {
  znScalar x = 0, y = 0, z = 0;

  constexpr znVector3() = default;
  constexpr znVector3(znScalar x_, znScalar y_, znScalar z_) : x(x_), y(y_), z(z_) {}

  constexpr znVector3 operator+(const znVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr znVector3 operator-(const znVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr znVector3 operator-() const { return {-x, -y, -z}; }
  constexpr znVector3 operator*(znScalar s) const { return {x * s, y * s, z * s}; }
  constexpr znVector3 operator/(znScalar s) const { return {x / s, y / s, z / s}; }
  znVector3& operator+=(const znVector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  znVector3& operator-=(const znVector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  znVector3& operator*=(znScalar s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const znVector3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const znVector3& o) const { return !(*this == o); }

  constexpr znScalar Dot(const znVector3& o) const { return x * o.x + y * o.y + z * o.z; }
  // Right-handed: (1,0,0) cross (0,1,0) is (0,0,1). Swapping the operands flips the sign, and
  // parallel vectors give zero.
  constexpr znVector3 Cross(const znVector3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr znScalar LengthSq() const { return Dot(*this); }
  znScalar Length() const { return std::sqrt(LengthSq()); }
  znVector3 Normalized() const {
    znScalar len = Length();
    return len > 0 ? *this / len : znVector3();
  }

  template <class Visitor>
  void _enumerate(Visitor& v) {
    v("x", x);
    v("y", y);
    v("z", z);
  }
};

constexpr znVector3 operator*(znScalar s, const znVector3& v) { return v * s; }

}  // namespace Zarnith

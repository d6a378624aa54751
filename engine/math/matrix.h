#pragma once
#include "engine/math/vector.h"

namespace Zarnith {

// Row-major 2x2: m[0] = m00, m[1] = m01, m[2] = m10, m[3] = m11.
struct znMatrix22 {
  znScalar m[4] = {1, 0, 0, 1};

  constexpr znMatrix22() = default;
  constexpr znMatrix22(znScalar m00, znScalar m01, znScalar m10, znScalar m11) : m{m00, m01, m10, m11} {}

  static znMatrix22 Rotation(znScalar angle);
  // Column-vector product M·v.
  constexpr znVector2 operator*(const znVector2& v) const {
    return {m[0] * v.x + m[1] * v.y, m[2] * v.x + m[3] * v.y};
  }
};

znMatrix22 operator*(const znMatrix22& a, const znMatrix22& b);

// p' = M·p + t (column vectors).
struct znAffineTransform2 {
  znMatrix22 M;
  znScalar tx = 0, ty = 0;

  constexpr znAffineTransform2() = default;
  constexpr znAffineTransform2(const znMatrix22& m, znScalar x, znScalar y) : M(m), tx(x), ty(y) {}

  constexpr znVector2 Apply(const znVector2& p) const {
    return {M.m[0] * p.x + M.m[1] * p.y + tx, M.m[2] * p.x + M.m[3] * p.y + ty};
  }
  // This transform first, then `other`.
  znAffineTransform2 compose(const znAffineTransform2& other) const;
};

// Element k is row k/4, column k%4; points are row vectors multiplied from the left, so the
// translation sits in elements 12, 13, 14.
struct znMatrix44 {
  znScalar m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static znMatrix44 Identity() { return znMatrix44(); }
  static znMatrix44 Zero();
  static znMatrix44 Translate(const znVector3& t);
  static znMatrix44 Scale(const znVector3& s);
  static znMatrix44 RotateX(znScalar a);
  static znMatrix44 RotateY(znScalar a);
  static znMatrix44 RotateZ(znScalar a);
  // The fixed axis permutation from model space: (x, y, z) becomes (-y, z, -x).
  static znMatrix44 ModelToWorld();

  znScalar& operator()(int row, int col) { return m[row * 4 + col]; }
  znScalar operator()(int row, int col) const { return m[row * 4 + col]; }

  znMatrix44 mul(const znMatrix44& o) const;
  // (p, 1)·M, dropping w.
  znVector3 TransformPoint(const znVector3& p) const;
  // (v, 0)·M.
  znVector3 TransformVector(const znVector3& v) const;
};

znMatrix44 operator*(const znMatrix44& a, const znMatrix44& b);

}  // namespace Zarnith

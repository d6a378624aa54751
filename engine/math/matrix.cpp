/*
 * Builds, multiplies and applies the 2x2, 2D affine and 4x4 transforms. The 2D types act on column
 * vectors and znMatrix44 on row vectors, so a * b applies b first for 2x2 but a first for 4x4.
 * Default matrices are identity, so Translate and Scale set only the elements that differ.
 */
#include "engine/math/matrix.h"

#include <cmath>

namespace Zarnith {

namespace {


// Angles are reduced by 2π in float; sine and cosine are taken in double.
void SinCos(znScalar a, znScalar& s, znScalar& c) {
  double r = std::fmod(a, 2 * kPi);
  s = static_cast<znScalar>(std::sin(r));
  c = static_cast<znScalar>(std::cos(r));
}

// Fills the upper 3x3 by rows; m[15] = 1 keeps the w of a point at 1.
znMatrix44 Rows(znScalar a0, znScalar a1, znScalar a2, znScalar b0, znScalar b1, znScalar b2,
                znScalar c0, znScalar c1, znScalar c2) {
  znMatrix44 r = znMatrix44::Zero();
  r.m[0] = a0; r.m[1] = a1; r.m[2] = a2;
  r.m[4] = b0; r.m[5] = b1; r.m[6] = b2;
  r.m[8] = c0; r.m[9] = c1; r.m[10] = c2;
  r.m[15] = 1;
  return r;
}

}  // namespace

// Turns counterclockwise: a quarter turn takes (1, 0) to (0, 1).
znMatrix22 znMatrix22::Rotation(znScalar angle) {
  znScalar c = std::cos(angle), s = std::sin(angle);
  return znMatrix22(c, -s, s, c);
}

znMatrix22 operator*(const znMatrix22& a, const znMatrix22& b) {
  return znMatrix22(a.m[0] * b.m[0] + a.m[1] * b.m[2], a.m[0] * b.m[1] + a.m[1] * b.m[3],
                    a.m[2] * b.m[0] + a.m[3] * b.m[2], a.m[2] * b.m[1] + a.m[3] * b.m[3]);
}

znAffineTransform2 znAffineTransform2::compose(const znAffineTransform2& other) const {
  znAffineTransform2 r;
  r.M = other.M * M;
  // other.M * (M·p + t) + other.t also turns this translation: a shift by (1, 0) followed by a
  // quarter turn has the translation (0, 1).
  znVector2 t = other.M * znVector2(tx, ty);
  r.tx = t.x + other.tx;
  r.ty = t.y + other.ty;
  return r;
}

znMatrix44 znMatrix44::Zero() {
  znMatrix44 r;
  for (znScalar& e : r.m) e = 0;
  return r;
}

znMatrix44 znMatrix44::Translate(const znVector3& t) {
  znMatrix44 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

znMatrix44 znMatrix44::Scale(const znVector3& s) {
  znMatrix44 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

znMatrix44 znMatrix44::RotateX(znScalar a) {
  znScalar s, c;
  SinCos(a, s, c);
  return Rows(1, 0, 0, 0, c, -s, 0, s, c);
}

znMatrix44 znMatrix44::RotateY(znScalar a) {
  znScalar s, c;
  SinCos(a, s, c);
  return Rows(c, 0, -s, 0, 1, 0, s, 0, c);
}

// With row vectors a positive quarter turn takes (1, 0, 0) to (0, -1, 0), the opposite sense to
// znMatrix22::Rotation.
znMatrix44 znMatrix44::RotateZ(znScalar a) {
  znScalar s, c;
  SinCos(a, s, c);
  return Rows(c, -s, 0, s, c, 0, 0, 0, 1);
}

znMatrix44 znMatrix44::ModelToWorld() {
  znMatrix44 r = Zero();
  r.m[2] = -1;
  r.m[4] = -1;
  r.m[9] = 1;
  r.m[15] = 1;
  return r;
}

znMatrix44 operator*(const znMatrix44& a, const znMatrix44& b) {
  znMatrix44 c = znMatrix44::Zero();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      znScalar sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i * 4 + k] * b.m[k * 4 + j];
      c.m[i * 4 + j] = sum;
    }
  return c;
}

znMatrix44 znMatrix44::mul(const znMatrix44& o) const { return *this * o; }

// There is no division by w, which suits matrices whose last column is 0, 0, 0, 1, as the builders
// here make them.
znVector3 znMatrix44::TransformPoint(const znVector3& p) const {
  return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Elements 12 to 14 are left out, so translation doesn't affect a direction, though scale still
// does.
znVector3 znMatrix44::TransformVector(const znVector3& v) const {
  return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
          v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

}  // namespace Zarnith

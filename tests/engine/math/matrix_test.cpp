/*
 * Pins down the matrix conventions that callers depend on: the order of elements in memory, the
 * direction of rotations and the order in which products apply. Points are row vectors, so the
 * left factor of a product acts first and a translation sits in elements 12 to 14. A change of
 * convention would have to alter the layout test and the product tests together.
 */
#include "engine/math/matrix.h"

#include <gtest/gtest.h>

using namespace Zarnith;

namespace {


// Compares as many leading elements as the list holds, so a full check needs all 16, given row by
// row.
void ExpectMatrix(const znMatrix44& m, std::initializer_list<float> expected, float tol = 1e-6f) {
  int k = 0;
  for (float e : expected) {
    EXPECT_NEAR(m.m[k], e, tol) << "element " << k;
    ++k;
  }
}

TEST(Matrix44, ElementLayout) {
  ExpectMatrix(znMatrix44::Translate({1, 2, 3}), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  ExpectMatrix(znMatrix44::Scale({2, 3, 4}), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
  // Each row is the image of one axis, which the transforms of the unit vectors in the next test
  // confirm.
  ExpectMatrix(znMatrix44::ModelToWorld(), {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
  // RotateZ(pi/2): rows (c, -s), (s, c) with c = 0, s = 1.
  ExpectMatrix(znMatrix44::RotateZ(kPi / 2), {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  ExpectMatrix(znMatrix44::RotateY(kPi / 2), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
  ExpectMatrix(znMatrix44::RotateX(kPi / 2), {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
  ExpectMatrix(znMatrix44::RotateX(0), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Matrix44, RowVectorsAndProductOrder) {
  const znMatrix44 m2w = znMatrix44::ModelToWorld();
  EXPECT_EQ(m2w.TransformPoint({1, 0, 0}), znVector3(0, 0, -1));
  EXPECT_EQ(m2w.TransformPoint({0, 1, 0}), znVector3(-1, 0, 0));
  EXPECT_EQ(m2w.TransformPoint({0, 0, 1}), znVector3(0, 1, 0));
  // Row vectors: p·(S·T) scales first, then translates.
  const znMatrix44 st = znMatrix44::Scale({2, 2, 2}).mul(znMatrix44::Translate({1, 0, 0}));
  // Scaling gives (2, 2, 2), then the move gives (3, 2, 2). In the opposite order below, x is
  // moved to 2 before it is doubled to 4.
  EXPECT_EQ(st.TransformPoint({1, 1, 1}), znVector3(3, 2, 2));
  const znMatrix44 ts = znMatrix44::Translate({1, 0, 0}) * znMatrix44::Scale({2, 2, 2});
  EXPECT_EQ(ts.TransformPoint({1, 1, 1}), znVector3(4, 2, 2));
}

TEST(Matrix44, AngleReducedByTwoPi) {
  const znMatrix44 a = znMatrix44::RotateZ(0.7f), b = znMatrix44::RotateZ(2 * kPi + 0.7f);
  // Compared with a tolerance, since adding a full turn in float already rounds the angle.
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.m[k], b.m[k], 1e-6) << k;
}

TEST(Matrix22, ProductAndAffineCompose) {
  const znMatrix22 a(1, 2, 3, 4), b(5, 6, 7, 8);
  const znMatrix22 c = a * b;
  // Row times column: 1*5 + 2*7 = 19, and likewise 1*6 + 2*8 = 22 for the next element.
  EXPECT_EQ(c.m[0], 19);
  EXPECT_EQ(c.m[1], 22);
  EXPECT_EQ(c.m[2], 43);
  EXPECT_EQ(c.m[3], 50);
  // first: scale x by 2 and move by (1, 0); then: swap axes and move by (0, 5).
  const znAffineTransform2 first(znMatrix22(2, 0, 0, 1), 1, 0);
  const znAffineTransform2 then(znMatrix22(0, 1, 1, 0), 0, 5);
  const znVector2 p(3, 4);
  EXPECT_EQ(first.compose(then).Apply(p), then.Apply(first.Apply(p)));
  // By hand: (3, 4) is scaled to (6, 4) and moved to (7, 4), then swapped to (4, 7) and moved to
  // (4, 12).
  EXPECT_EQ(first.compose(then).Apply(p), znVector2(4, 12));
}

}  // namespace

#include "engine/triangulation/triangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/triangulation/arcs.h"

using namespace Zarnith;

namespace {

TEST(Arcs, SegmentsCount) {
  struct Case { float r, a1, a2; uint32_t want; };
  const Case cases[] = {
      {100, 0, kPi, 64},        // length capped at 64
      {1, 0, 1, 2},             // two per unit of length
      {0.1f, 0, 2 * kPi, 8},    // one per eighth of a turn at least
      {1000, 0, 20 * kPi, 80},  // the angle rule is not capped
      {1, 0, 0, 0},
      {1, 1, 0, 0},             // reversed span: nothing, not a wrapped count
      {1, 0, NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetArcSegmentsCount(c.r, c.a1, c.a2), c.want) << c.r << " " << c.a2;
}

TEST(FillArc, AppendsFanAfterExistingPoints) {
  geTriangulation out;
  out.points.resize(3);
  const znVector2 centre(1, 2), fan(5, 5);
  FillArc(centre, fan, 2, 0, kPi / 2, out);
  const uint32_t n = GetArcSegmentsCount(2, 0, kPi / 2);
  ASSERT_EQ(out.points.size(), 3 + n + 2);
  ASSERT_EQ(out.triangles.size(), n);
  EXPECT_EQ(out.points[3], fan);
  for (size_t i = 4; i < out.points.size(); ++i) EXPECT_NEAR((out.points[i] - centre).Length(), 2, 1e-5);
  EXPECT_NEAR(out.points[4].x, 3, 1e-5);
  EXPECT_NEAR(out.points.back().y, 4, 1e-5);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(out.triangles[i], Triple(3, 4 + i, 5 + i));
}

TEST(FillArc, NothingForTinyRadiusOrEmptySpan) {
  geTriangulation out;
  FillArc({0, 0}, {1, 1}, 1e-7f, 0, 1, out);
  FillArc({0, 0}, {1, 1}, 1, 0.5f, 0.5f, out);
  EXPECT_TRUE(out.points.empty());
  EXPECT_TRUE(out.triangles.empty());
}

// ---- DecomposePolyline --------------------------------------------------------------------

using Ring = std::vector<gePolylineNode>;

// Closes the ring the way polylines store it: the first node again at the end.
geTriangulation Decompose(Ring ring) {
  int count = int(ring.size());
  ring.push_back(ring.front());
  return DecomposePolyline(ring.data(), count);
}

float SignedArea(const geTriangulation& t, const Triple& tri) {
  const znVector2 &a = t.points[tri[0]], &b = t.points[tri[1]], &c = t.points[tri[2]];
  return 0.5f * (b - a).Cross(c - a);
}

float TotalArea(const geTriangulation& t, size_t first = 0) {
  float sum = 0;
  for (size_t i = first; i < t.triangles.size(); ++i) sum += std::fabs(SignedArea(t, t.triangles[i]));
  return sum;
}

float PolygonArea(const Ring& ring) {
  float twice = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const gePolylineNode &p = ring[i], &q = ring[(i + 1) % ring.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return std::fabs(twice) / 2;
}

const Ring kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
// Clockwise, like terrain whose solid lies to the right of its edges.
const Ring kSquareCW = {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
// Concave: a comb with three teeth, counter-clockwise.
const Ring kComb = {{0, 0, 0}, {7, 0, 0}, {7, 3, 0}, {6, 3, 0}, {6, 1, 0}, {4, 1, 0},
                    {4, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};

// Sharp rings: n - 2 triangles of their own three points each, covering the polygon.
TEST(DecomposePolyline, SharpRingsTriangulateTheOutline) {
  for (const Ring& ring : {kSquare, kSquareCW, kComb}) {
    geTriangulation t = Decompose(ring);
    ASSERT_EQ(t.triangles.size(), ring.size() - 2);
    EXPECT_EQ(t.points.size(), 3 * t.triangles.size());
    EXPECT_NEAR(TotalArea(t), PolygonArea(ring), 1e-4);
    for (size_t i = 0; i < t.triangles.size(); ++i) {
      EXPECT_EQ(t.triangles[i], Triple(3 * i + 2, 3 * i + 1, 3 * i));
      EXPECT_GT(SignedArea(t, t.triangles[i]), 0);  // counter-clockwise, never degenerate
    }
  }
}

TEST(DecomposePolyline, CornerTurningLeftFansFromTheCorner) {
  // Clockwise L with its inner corner (2, 2) rounded: the fan fills the notch.
  const Ring ring = {{0, 0, 0}, {0, 4, 0}, {2, 4, 0}, {2, 2, 1}, {4, 2, 0}, {4, 0, 0}};
  geTriangulation t = Decompose(ring);
  const uint32_t n = GetArcSegmentsCount(1, 0, kPi / 2);
  // The fan comes first, from the corner itself; the corner stays in the outline.
  ASSERT_EQ(t.triangles.size(), n + 4);
  ASSERT_EQ(t.points.size(), n + 2 + 12);
  EXPECT_EQ(t.points[0], znVector2(2, 2));
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(t.triangles[i], Triple(0, 1 + i, 2 + i));
  for (uint32_t i = 1; i < n + 2; ++i) EXPECT_NEAR((t.points[i] - znVector2(3, 3)).Length(), 1, 1e-5);
  EXPECT_NEAR(TotalArea(t, n), 12, 1e-4);
  EXPECT_NEAR(TotalArea(t), 12 + (1 - kPi / 4), 0.03f);
}

TEST(DecomposePolyline, CornerTurningRightIsCutAndFilledBack) {
  Ring ring = kSquareCW;
  ring[2].r = 2;  // (4, 4)
  geTriangulation t = Decompose(ring);
  const uint32_t n = GetArcSegmentsCount(2, 0, kPi / 2);
  // Outline: the chord's ends and midpoint replace the corner, six points, four triangles.
  ASSERT_EQ(t.triangles.size(), n + 4);
  EXPECT_EQ(t.points[0], znVector2(3, 3));  // the chord's midpoint
  EXPECT_NEAR(TotalArea(t, n), 16 - 2, 1e-4);
  // With the fan the corner comes out round: close to the square less the rounded-off tip.
  EXPECT_NEAR(TotalArea(t), 16 - 4 * (1 - kPi / 4), 0.05f);
}

TEST(DecomposePolyline, ArcAcrossHalfTurnSpansTheSmallAngle) {
  // Going down the left side with a slight left turn: the arc's angles straddle ±π.
  Ring ring = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {-1, 5, 0.5f}};
  geTriangulation t = Decompose(ring);
  ASSERT_FALSE(t.triangles.empty());
  uint32_t fan = 0;
  while (fan < t.triangles.size() && t.triangles[fan][0] == 0) ++fan;
  EXPECT_GE(fan, 1u);
  EXPECT_LT(fan, 3u);  // a whole turn would need at least eight
}

// Corners whose rounding has no centre keep their outline points and add no fan.
TEST(DecomposePolyline, RoundedCornerWithoutCentreSkipsItsFan) {
  const Ring rings[] = {
      {{0, 0, 0}, {2, 0, 0.5f}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},  // straight through
      {{0, 0, 0}, {4, 0, 0.5f}, {4, 0, 0.5f}, {4, 4, 0}, {0, 4, 0}},  // zero-length edge
  };
  for (const Ring& ring : rings) {
    geTriangulation t = Decompose(ring);
    ASSERT_FALSE(t.triangles.empty());
    EXPECT_EQ(t.points.size(), 3 * t.triangles.size());
    for (const znVector2& p : t.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_NEAR(TotalArea(t), 16, 1e-4);
  }
}

TEST(DecomposePolyline, NearbyCornersGiveOnePoint) {
  geTriangulation t = Decompose({{0, 0, 0}, {4, 0, 0}, {4.0005f, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  EXPECT_EQ(t.triangles.size(), 2u);
}

TEST(DecomposePolyline, CoincidingPointsWarnAndStillTriangulate) {
  testing::internal::CaptureStderr();
  geTriangulation t = Decompose({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "triangulation: coinciding points\n");
  EXPECT_NEAR(TotalArea(t), 16, 1e-4);
}

// Outlines that cross or fold over themselves, or have no area, give the empty result, fans
// included.
TEST(DecomposePolyline, BrokenOutlinesGiveNothing) {
  const Ring rings[] = {
      {{0, 0, 0}, {4, 4, 0}, {4, 0, 0.5f}, {0, 4, 0}},             // bow-tie with a fan
      // Clockwise, so the rounded corners turn right and cut into the outline.
      {{0, 0, 0}, {0, 1, 0}, {4, 1, 3}, {4, 0, 0}},                 // radius longer than an edge
      {{0, 0, 0}, {0, 1, 0}, {10, 1, 0.6f}, {10, 0, 0.6f}},         // roundings overlap
      {{0, 0, 0}, {0, 4, 5}, {4, 4, 5}, {4, 0, 5}},
      {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}},                           // no area
      {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}},                 // folds back onto an edge
      {{0, 0, 0}, {4, 0, 0}, {NAN, 4, 0}, {0, 4, 0}},
      {{0, 0, 0}, {4, 0, 0}, {4, 4, NAN}, {0, 4, 0}},
      {{0, 0, 0}, {4, 0, 0}, {4, INFINITY, 0}, {0, 4, 0}},
  };
  for (const Ring& ring : rings) {
    testing::internal::CaptureStderr();
    geTriangulation t = Decompose(ring);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(t.points.empty()) << "ring " << (&ring - rings);
    EXPECT_TRUE(t.triangles.empty()) << "ring " << (&ring - rings);
  }
}

TEST(DecomposePolyline, TooFewCornersGiveNothing) {
  gePolylineNode nodes[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  EXPECT_TRUE(DecomposePolyline(nodes, 2).triangles.empty());
}

}  // namespace

#include "engine/triangulation/cavity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/triangulation/predicates.h"
#include "tests/engine/triangulation/outline_shapes.h"

using namespace Zarnith;

namespace {

using Points = std::vector<znVector2>;
using Triangles = std::vector<CavityTriangle>;

// Each corner its own point, in order.
std::vector<uint32_t> Corners(const Points& points) {
  std::vector<uint32_t> polygon(points.size());
  for (uint32_t c = 0; c < polygon.size(); ++c) polygon[c] = c;
  return polygon;
}

// What any good result satisfies: n - 2 counter-clockwise triangles, linked both ways, whose
// open sides are the polygon's, each once, and whose shared sides are Delaunay.
void ExpectCavityTriangulation(const std::string& name, const Points& points, const std::vector<uint32_t>& polygon,
                               const Triangles& tris) {
  const uint32_t n = uint32_t(polygon.size());
  ASSERT_EQ(tris.size(), n - 2) << name;
  auto at = [&](uint32_t c) { return points[polygon[c]]; };
  std::set<uint32_t> open_sides;
  for (uint32_t t = 0; t < tris.size(); ++t) {
    const CavityTriangle& x = tris[t];
    for (uint32_t c : x.corner) ASSERT_LT(c, n) << name;
    EXPECT_EQ(Orientation(at(x.corner[0]), at(x.corner[1]), at(x.corner[2])), 1) << name << ": triangle " << t;
    for (int i = 0; i < 3; ++i) {
      const uint32_t from = x.corner[(i + 1) % 3], to = x.corner[(i + 2) % 3];
      if (x.across[i] == kCavitySide) {
        EXPECT_EQ(to, (from + 1) % n) << name << ": open side " << from << "-" << to << " is no polygon side";
        EXPECT_TRUE(open_sides.insert(from).second) << name << ": polygon side " << from << " twice";
        continue;
      }
      ASSERT_LT(x.across[i], tris.size()) << name;
      const CavityTriangle& y = tris[x.across[i]];
      int j = 0;
      while (j < 3 && y.across[j] != t) ++j;
      ASSERT_LT(j, 3) << name << ": triangle " << t << " not linked back";
      EXPECT_EQ(y.corner[(j + 1) % 3], to) << name;
      EXPECT_EQ(y.corner[(j + 2) % 3], from) << name;
      EXPECT_LE(InCircle(at(x.corner[i]), at(from), at(to), at(y.corner[j])), 0)
          << name << ": side " << from << "-" << to << " not Delaunay";
    }
  }
  EXPECT_EQ(open_sides.size(), n) << name;
}

// Triangles by their corners, each led by its least, in order.
std::vector<std::array<uint32_t, 3>> ByCorners(const Triangles& tris) {
  std::vector<std::array<uint32_t, 3>> out;
  for (const CavityTriangle& x : tris) {
    std::array<uint32_t, 3> c = {x.corner[0], x.corner[1], x.corner[2]};
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Cavities over the new edge from (0, 0) to (1, 0): corners from (1, 0) over the top back to
// (0, 0), counter-clockwise. Each corner of y(x) sees the edge straight below it.
Points Chain(int n, const std::function<double(double)>& y) {
  Points p = {{1, 0}};
  for (int i = 1; i <= n; ++i) {
    const double x = 1 - double(i) / (n + 1);
    p.push_back({float(x), float(y(x))});
  }
  p.push_back({0, 0});
  return p;
}

TEST(CavityTriangulator, CavitiesGiveTheirConstrainedDelaunayTriangulation) {
  struct Case {
    std::string name;
    Points points;
    std::vector<uint32_t> polygon;  // empty: each point once, in order
    bool cocircular = false;        // then only a good triangulation, not the recursion's
  };
  // On one line with the edge's first end, as below a long edge over a flat fan.
  Points flat = Chain(30, [](double) { return 0.0; });
  flat.back() = {-1, -0.5f};
  Points circle;
  for (int i = 0; i <= 12; ++i) circle.push_back({float(std::cos(M_PI * i / 12)), float(std::sin(M_PI * i / 12))});
  const Case cases[] = {
      {"one corner", {{1, 0}, {0.5f, 1}, {0, 0}}, {}},
      {"arc away from the edge", Chain(40, [](double x) { return 0.1 + x * (1 - x) * (1 + 0.3 * x); }), {}},
      // Every corner lies short of the side between its neighbours: each goes back turned.
      {"arc toward the edge", Chain(40, [](double x) { return 0.3 - x * (1 - x) * (1 + 0.3 * x); }), {}},
      {"zigzag", Chain(41, [](double x) { return 0.05 + std::fmod(x * 37, 1.0) * (0.2 + x); }), {}},
      {"flat against the edge's end", flat, {}},
      // An old edge with crossed triangles on both sides hangs into the cavity: its end is a
      // corner twice.
      {"spike", {{10, 0}, {8, 3}, {5, 4}, {5.2f, 1}, {2, 3}, {0, 0}}, {0, 1, 2, 3, 2, 4, 5}},
      // Here the fixed order would take the spike's second corner off first: going back, it
      // would lay a triangle over the one its twin makes with the tip.
      {"spike toward the edge's middle",
       {{-24, 18}, {-30, 6}, {-21, 4}, {-15, 8}, {-13, 9}, {-5, 2}, {-6, 4}},
       {0, 1, 2, 3, 4, 3, 5, 6}},
      // A triangle left standing inside the cavity, reached along such an edge.
      {"hole on an edge",
       {{10, 0}, {8, 3}, {5, 5}, {5, 3}, {6.1f, 2}, {3.9f, 2.2f}, {2, 3}, {0, 0}},
       {0, 1, 2, 3, 4, 5, 3, 2, 6, 7}},
      {"half a regular polygon", circle, {}, true},
  };
  CavityTriangulator cavity;
  for (const Case& c : cases) {
    const std::vector<uint32_t> polygon = c.polygon.empty() ? Corners(c.points) : c.polygon;
    Triangles randomized, recursion;
    ASSERT_TRUE(cavity.Randomized(c.points, polygon, randomized)) << c.name << ": gave up";
    ExpectCavityTriangulation(c.name, c.points, polygon, randomized);
    ASSERT_TRUE(cavity.ByRecursion(c.points, polygon, recursion)) << c.name;
    ExpectCavityTriangulation(c.name + " by recursion", c.points, polygon, recursion);
    if (!c.cocircular) {
      EXPECT_EQ(ByCorners(randomized), ByCorners(recursion)) << c.name;
    }
  }
}

// Random cavities: the randomized way never gives up on them and agrees with the recursion.
TEST(CavityTriangulator, RandomizedAgreesWithTheRecursion) {
  Sequence s{5};
  const std::function<Points()> families[] = {
      // Heights at random over the edge.
      [&] {
        const int n = 1 + int(s.Next() * 200);
        return Chain(n, [&](double) { return 0.001 + s.Next(); });
      },
      // Star-shaped about the middle of the edge, from nearly flat to deep.
      [&] {
        const int n = 1 + int(s.Next() * 200);
        std::vector<double> angles(n);
        for (double& a : angles) a = M_PI * (0.001 + 0.998 * s.Next());
        std::sort(angles.begin(), angles.end());
        Points p = {{1, 0}};
        for (double a : angles) {
          const double r = 0.01 + s.Next() * (s.Next() < 0.5 ? 0.5 : 100);
          p.push_back({float(0.5 + r * std::cos(a)), float(r * std::sin(a))});
        }
        p.push_back({0, 0});
        return p;
      },
  };
  // Heights at random, and from some corners an old edge hangs down into the cavity: a point
  // passed twice.
  auto spiky = [&](std::vector<uint32_t>& polygon) {
    const int n = 2 + int(s.Next() * 100);
    Points points = Chain(n, [&](double) { return 0.1 + s.Next(); });
    polygon = Corners(points);
    for (uint32_t c = uint32_t(points.size() - 2); c > 0; --c) {
      if (s.Next() < 0.7) continue;
      const znVector2 top = points[c];
      points.push_back({top.x + 1e-4f, top.y * float(0.1 + 0.8 * s.Next())});
      polygon.insert(polygon.begin() + c + 1, {uint32_t(points.size() - 1), c});
    }
    return points;
  };
  CavityTriangulator cavity;
  int rounds = 0;
  for (int family = 0; family < 3; ++family) {
    for (int round = 0; round < 300; ++round, ++rounds) {
      std::vector<uint32_t> polygon;
      const Points points = family < 2 ? families[family]() : spiky(polygon);
      if (family < 2) polygon = Corners(points);
      Triangles randomized, recursion;
      ASSERT_TRUE(cavity.ByRecursion(points, polygon, recursion));
      ASSERT_TRUE(cavity.Randomized(points, polygon, randomized)) << "round " << rounds << ": gave up";
      EXPECT_EQ(ByCorners(randomized), ByCorners(recursion)) << "round " << rounds;
      ExpectCavityTriangulation("round " + std::to_string(rounds), points, polygon, randomized);
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace

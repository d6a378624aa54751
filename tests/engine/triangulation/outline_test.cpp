#include "engine/triangulation/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/triangulation/crossings.h"
#include "engine/triangulation/predicates.h"
#include "tests/engine/triangulation/outline_shapes.h"

using namespace Zarnith;

namespace {

using Outline = std::vector<znVector2>;
using Tris = std::vector<std::array<uint32_t, 3>>;

double Cross(const znVector2& a, const znVector2& b, const znVector2& c) {
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

double ShoelaceArea(const Outline& o) {
  double twice = 0;
  for (size_t i = 0; i < o.size(); ++i) {
    const znVector2 &p = o[i], &q = o[(i + 1) % o.size()];
    twice += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::fabs(twice) / 2;
}

// Even-odd rule: an odd number of outline edges to the right of p.
bool InsideByParity(const Outline& o, double x, double y) {
  bool inside = false;
  for (size_t i = 0; i < o.size(); ++i) {
    const znVector2 &p = o[i], &q = o[(i + 1) % o.size()];
    if ((p.y > y) == (q.y > y)) continue;
    const double at = p.x + (y - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
    if (at > x) inside = !inside;
  }
  return inside;
}

// Checks what any good result satisfies; with `area` also that the triangles cover the
// outline's area (loops_area when its loops turn both ways).
void ExpectConstrainedDelaunay(const std::string& name, const Outline& o, const Tris& tris, bool area,
                               double loops_area = 0) {
  // Indices: within the outline, the first of coinciding points.
  std::map<std::pair<float, float>, uint32_t> first;
  for (uint32_t i = 0; i < o.size(); ++i) first.insert({{o[i].x, o[i].y}, i});
  auto vertex = [&](uint32_t i) { return first.at({o[i].x, o[i].y}); };
  // Outline edges, in pieces between the outline points that lie on them.
  std::set<std::pair<uint32_t, uint32_t>> outline_edges;
  for (uint32_t i = 0; i < o.size(); ++i) {
    const uint32_t a = vertex(i), b = vertex(uint32_t((i + 1) % o.size()));
    if (a == b) continue;
    std::vector<std::pair<double, uint32_t>> along = {{0, a}, {1, b}};
    const znVector2 &p = o[a], &q = o[b];
    for (const auto& [at, v] : first) {
      const znVector2& r = o[v];
      if (v == a || v == b || r.x < std::min(p.x, q.x) || r.x > std::max(p.x, q.x) ||
          r.y < std::min(p.y, q.y) || r.y > std::max(p.y, q.y) || Orientation(p, q, r) != 0)
        continue;
      along.push_back({p.x != q.x ? (double(r.x) - p.x) / (double(q.x) - p.x) : (double(r.y) - p.y) / (double(q.y) - p.y), v});
    }
    std::sort(along.begin(), along.end());
    for (size_t k = 1; k < along.size(); ++k) {
      const uint32_t u = along[k - 1].second, w = along[k].second;
      outline_edges.insert({std::min(u, w), std::max(u, w)});
    }
  }
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> opposite;  // directed edge -> third corner
  double sum = 0;
  for (const auto& t : tris) {
    for (uint32_t v : t) {
      ASSERT_LT(v, o.size()) << name;
      EXPECT_EQ(vertex(v), v) << name;
    }
    EXPECT_EQ(Orientation(o[t[0]], o[t[1]], o[t[2]]), 1) << name << ": counter-clockwise, not flat";
    const double cx = (double(o[t[0]].x) + o[t[1]].x + o[t[2]].x) / 3;
    const double cy = (double(o[t[0]].y) + o[t[1]].y + o[t[2]].y) / 3;
    if (area) {
      EXPECT_TRUE(InsideByParity(o, cx, cy)) << name << ": triangle outside at " << cx << " " << cy;
    }
    sum += Cross(o[t[0]], o[t[1]], o[t[2]]) / 2;
    for (int k = 0; k < 3; ++k) {
      const bool fresh = opposite.insert({{t[k], t[(k + 1) % 3]}, t[(k + 2) % 3]}).second;
      EXPECT_TRUE(fresh) << name << ": two triangles on one side of an edge";
    }
  }
  if (area) {
    const double want = loops_area > 0 ? loops_area : ShoelaceArea(o);
    EXPECT_NEAR(sum, want, 1e-9 * want) << name;
  }
  // Every outline edge is there, and every other edge between two triangles is Delaunay.
  for (const auto& e : outline_edges)
    EXPECT_TRUE(opposite.count(e) || opposite.count({e.second, e.first})) << name << ": outline edge missing";
  for (const auto& [edge, third] : opposite) {
    auto across = opposite.find({edge.second, edge.first});
    if (across == opposite.end()) continue;
    if (outline_edges.count({std::min(edge.first, edge.second), std::max(edge.first, edge.second)})) continue;
    EXPECT_LE(InCircle(o[edge.first], o[edge.second], o[third], o[across->second]), 0)
        << name << ": edge " << edge.first << "-" << edge.second << " not Delaunay";
  }
}

Outline Star(int n, float inner, float outer, uint64_t seed) {
  Sequence s{seed};
  Outline o;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r = inner + (outer - inner) * s.Next();
    o.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  return o;
}

Outline Regular(int n, float radius) {
  Outline o;
  for (int i = 0; i < n; ++i)
    o.push_back({float(radius * std::cos(2 * M_PI * i / n)), float(radius * std::sin(2 * M_PI * i / n))});
  return o;
}

// A square spiral: long corridors a triangulation without constraints would cut across.
Outline Spiral(int turns) {
  Outline inner, outer;
  for (int i = 0; i < 4 * turns; ++i) {
    const float r = 1.0f + i, dir[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    inner.push_back({dir[i % 4][0] * r, dir[i % 4][1] * r});
    outer.push_back({dir[i % 4][0] * (r + 0.5f), dir[i % 4][1] * (r + 0.5f)});
  }
  Outline o(inner);
  o.insert(o.end(), outer.rbegin(), outer.rend());
  return o;
}

// Teeth below a thin bar: nearly collinear points along a long edge.
Outline Comb(int teeth) {
  Outline o = {{0, 0}};
  for (int i = 0; i < teeth; ++i) {
    o.push_back({i + 0.25f, 1e-4f * (i % 3)});
    o.push_back({i + 0.5f, -5});
    o.push_back({i + 0.75f, 1e-4f * ((i + 1) % 3)});
  }
  o.push_back({float(teeth), 0});
  o.push_back({float(teeth), 1});
  o.push_back({0, 1});
  return o;
}

Outline Scaled(Outline o, float scale, znVector2 shift) {
  for (znVector2& p : o) p = p * scale + shift;
  return o;
}

TEST(TriangulateOutline, GoodOutlinesGiveTheirConstrainedDelaunayTriangulation) {
  struct Case {
    std::string name;
    Outline outline;
    size_t triangles;  // 0: n - 2
    double area = 0;   // 0: the shoelace area, for loops that all turn one way
  };
  const Outline square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  Outline clockwise = Star(50, 5, 10, 3);
  std::reverse(clockwise.begin(), clockwise.end());
  const Case cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 0},
      {"square (cocircular)", square, 0},
      {"square with points on its edges", {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}}, 0},
      {"star", Star(500, 2, 10, 7), 0},
      {"clockwise star", clockwise, 0},
      {"regular polygon (cocircular)", Regular(97, 10), 0},
      {"spiral", Spiral(6), 0},
      {"comb", Comb(40), 0},
      {"huge", Scaled(Star(100, 1, 2, 9), 1e37f, {-1e37f, 3e36f}), 0},
      {"tiny", Scaled(Star(100, 1, 2, 11), 1e-38f, {1e-39f, 0}), 0},
      {"far from the origin", Scaled(Star(100, 1, 2, 13), 1, {1e6f, -2e6f}), 0},
      // The outline visits (0, 0) twice; the second loop cuts a hole out of the first.
      {"keyhole", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 6}, {6, 6}, {6, 3}}, 7},
      {"two squares touching at a corner",
       {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}, 4},
      {"closed with the first point again", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 2},
      // Two regions meet at a point inside another edge, which splits there.
      {"corner touching an edge from inside", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, 2},
      {"corner touching an edge from outside",
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {-1, -2}, {1, -3}, {3, -2}, {2, 0}, {1, -1}}, 7},
      {"path through a point inside an edge", {{0, 0}, {2, 2}, {4, 4}, {4, 0}, {0, 4}}, 2, 8},
      {"teeth on an edge", TeethOnAnEdge(301), 150},
      {"long edge through a slot", LongEdgeOutline(2001), 0},
      {"edge over a flat fan", FanUnderAnEdge(2001, false), 0},
      {"edge over a bulging fan", FanUnderAnEdge(2001, true), 0},
      {"edge under a jagged chain", JaggedChainOverAnEdge(2001), 0},
  };
  for (const Case& c : cases) {
    Tris tris;
    ASSERT_TRUE(TriangulateOutline(c.outline, tris)) << c.name;
    EXPECT_EQ(tris.size(), c.triangles ? c.triangles : c.outline.size() - 2) << c.name;
    ExpectConstrainedDelaunay(c.name, c.outline, tris, true, c.area);
    // A fill's texture repeats are counted from the outline's first point.
    EXPECT_EQ(tris[0][2], 0u) << c.name;
    Tris again;
    TriangulateOutline(c.outline, again);
    EXPECT_EQ(again, tris) << c.name << ": not deterministic";
  }
}

TEST(TriangulateOutline, BrokenOutlinesGiveNothing) {
  const float nan = NAN, inf = INFINITY;
  struct Case {
    std::string name;
    Outline outline;
  };
  const Case cases[] = {
      {"empty", {}},
      {"two points", {{0, 0}, {1, 1}}},
      {"all points equal", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"zero area, there and back", {{0, 0}, {4, 0}, {8, 0}, {4, 0}}},
      {"bow-tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}},
      {"spike back along an edge", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {-3, 2}, {0, 2}}},
      {"edges overlapping", {{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 0}, {1, 0}, {1, -2}, {0, -2}}},
      {"crossing far from the start", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, -1}, {4, -1}, {4, 10}, {0, 10}}},
      {"long edge crossed by the last edges", LongEdgeCrossedAtTheEnd(2001)},
      {"not a number", {{0, 0}, {4, 0}, {nan, 4}, {0, 4}}},
      {"infinite", {{0, 0}, {4, 0}, {4, inf}, {0, 4}}},
      {"huge, there and back", {{-3e38f, -3e38f}, {3e38f, -3e38f}, {3e38f, 3e38f}, {3e38f, -3e38f}}},
  };
  for (const Case& c : cases) {
    Tris tris = {{1, 2, 3}};
    EXPECT_FALSE(TriangulateOutline(c.outline, tris)) << c.name;
    EXPECT_TRUE(tris.empty()) << c.name;
  }
}

// Small outlines on a coarse grid are full of coinciding, collinear and cocircular points and
// of crossings: each ends with an answer, and an accepted one is a good triangulation.
TEST(TriangulateOutline, DegenerateGridOutlinesEndWithAnAnswer) {
  Sequence s{17};
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    const int n = 3 + int(s.Next() * 10);
    Outline o;
    for (int i = 0; i < n; ++i) o.push_back({float(int(s.Next() * 5)), float(int(s.Next() * 5))});
    Tris tris;
    if (!TriangulateOutline(o, tris)) {
      EXPECT_TRUE(tris.empty());
      continue;
    }
    ++accepted;
    ExpectConstrainedDelaunay("grid round " + std::to_string(round), o, tris, false);
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(accepted, 100);
}

// The sweep refuses before any edge goes in; without it each crossing shows as its edge goes in.
// Both must refuse the same outlines and give the same triangles, and on outlines that are not
// one line the sweep finds a crossing exactly when the triangulation fails.
TEST(TriangulateOutline, SweepAgreesWithCrossingsFoundWhileInserting) {
  Sequence s{29};
  auto grid = [&](float scale, znVector2 shift) {
    Outline o;
    const int n = 3 + int(s.Next() * 10);
    for (int i = 0; i < n; ++i) o.push_back(znVector2(float(int(s.Next() * 5)), float(int(s.Next() * 5))) * scale + shift);
    return o;
  };
  const std::function<Outline()> families[] = {
      [&] { return grid(1, {0, 0}); },
      [&] { return grid(1e30f, {3e30f, -1e30f}); },
      [&] { return grid(1e-30f, {0, 1e-31f}); },
      // A star snapped to a coarse grid: nearly good, its corners often on other edges.
      [&] {
        Outline o = Star(8 + int(s.Next() * 30), 2, 6, uint64_t(s.Next() * 1e9));
        for (znVector2& p : o) p = {std::round(p.x), std::round(p.y)};
        return o;
      },
      // Teeth on an edge with one corner moved: touching, crossing, running along the edge.
      [&] {
        Outline o = TeethOnAnEdge(21);
        o[size_t(s.Next() * double(o.size()))] = {float(int(s.Next() * 22)) / 2, float(int(s.Next() * 4)) - 1};
        return o;
      },
  };
  int accepted = 0, refused = 0;
  for (const auto& family : families) {
    for (int round = 0; round < 1000; ++round) {
      const Outline o = family();
      Tris plain, swept;
      const bool plain_ok = TriangulateOutlinePlain(o, plain);
      EXPECT_EQ(TriangulateOutline(o, swept), plain_ok);
      EXPECT_EQ(swept, plain);
      if (!AllOnOneLine(o)) {
        EXPECT_EQ(OutlineCrossesItself(o), !plain_ok);
      }
      ++(plain_ok ? accepted : refused);
      if (testing::Test::HasFailure()) {
        for (const znVector2& p : o) ADD_FAILURE() << "outline point " << p.x << " " << p.y;
        return;
      }
    }
  }
  EXPECT_GT(accepted, 500);
  EXPECT_GT(refused, 500);
}

// Triangles by their corners, each led by its least, in order.
Tris Sorted(Tris tris) {
  for (auto& t : tris) std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  std::sort(tris.begin(), tris.end());
  return tris;
}

// Where no four points are cocircular there is one constrained Delaunay triangulation: the
// cavities must give the triangles that flipping gave. Where some are, both are good
// triangulations of the same points, as many triangles.
TEST(TriangulateOutline, CavitiesAgreeWithFlips) {
  Sequence s{41};
  auto size = [&] { return 5 + int(s.Next() * 200); };
  struct Family {
    std::string name;
    std::function<Outline()> make;
    bool cocircular;
  };
  const Family families[] = {
      {"star", [&] { return Star(size(), 1 + float(s.Next() * 9), 10, uint64_t(s.Next() * 1e9)); }, false},
      // Corners at random angles and radii: deep spikes, long edges across the middle.
      {"spiky star",
       [&] {
         std::vector<double> angles(size());
         for (double& a : angles) a = 2 * M_PI * s.Next();
         std::sort(angles.begin(), angles.end());
         Outline o;
         for (double a : angles) {
           const double r = 0.01 + 100 * s.Next();
           o.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
         }
         return o;
       },
       false},
      {"edge over a bulging fan", [&] { return FanUnderAnEdge(size(), true); }, false},
      {"edge under a jagged chain", [&] { return JaggedChainOverAnEdge(size()); }, false},
      {"edge over a flat fan", [&] { return FanUnderAnEdge(size(), false); }, true},
      {"long edge through a slot", [&] { return LongEdgeOutline(size()); }, true},
      {"comb", [&] { return Comb(size() / 3); }, true},
      {"star on a grid",
       [&] {
         const int n = size();
         Outline o = Star(n, float(n) / 2, float(n), uint64_t(s.Next() * 1e9));
         for (znVector2& p : o) p = {std::round(p.x), std::round(p.y)};
         return o;
       },
       true},
  };
  for (const Family& family : families) {
    int accepted = 0;
    for (int round = 0; round < 30; ++round) {
      const Outline o = family.make();
      Tris cavities, flips;
      const bool ok = TriangulateOutline(o, cavities);
      ASSERT_EQ(TriangulateOutlineByFlips(o, flips), ok) << family.name << " round " << round;
      if (!ok) continue;
      ++accepted;
      const std::string name = family.name + " round " + std::to_string(round);
      if (family.cocircular) {
        EXPECT_EQ(cavities.size(), flips.size()) << name;
        ExpectConstrainedDelaunay(name, o, cavities, false);
      } else {
        EXPECT_EQ(Sorted(cavities), Sorted(flips)) << name;
      }
      if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(accepted, 15) << family.name;
  }
}

}  // namespace

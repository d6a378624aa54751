#include "engine/triangulation/cavity.h"

#include <utility>

#include "engine/triangulation/predicates.h"

namespace Zarnith {

namespace {

inline int Following(int i) { return i == 2 ? 0 : i + 1; }
inline int Preceding(int i) { return i == 0 ? 2 : i - 1; }

int CornerIndex(const CavityTriangle& t, uint32_t corner) {
  return t.corner[0] == corner ? 0 : t.corner[1] == corner ? 1 : 2;
}
int AcrossIndex(const CavityTriangle& t, uint32_t triangle) {
  return t.across[0] == triangle ? 0 : t.across[1] == triangle ? 1 : 2;
}

}  // namespace

bool CavityTriangulator::Randomized(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                                    std::vector<CavityTriangle>& out) {
  out.clear();
  const uint32_t n = uint32_t(polygon.size());
  if (n < 3) return false;
  auto at = [&](uint32_t corner) -> const znVector2& { return points[polygon[corner]]; };

  // The first and last corners stay, and so do the corners at a point the polygon passes more
  // than once: taking one off could lay a triangle over its twin's, and the two would cancel.
  if (seen_.size() < points.size()) seen_.resize(points.size(), 0);
  for (uint32_t c = 0; c < n; ++c) seen_[polygon[c]] = uint8_t(seen_[polygon[c]] < 2 ? seen_[polygon[c]] + 1 : 2);
  stays_.resize(n);
  for (uint32_t c = 0; c < n; ++c) stays_[c] = c == 0 || c == n - 1 || seen_[polygon[c]] > 1;
  for (uint32_t c = 0; c < n; ++c) seen_[polygon[c]] = 0;
  // The others come off in a fixed random order.
  before_.resize(n);
  after_.resize(n);
  for (uint32_t c = 0; c < n; ++c) before_[c] = c - 1, after_[c] = c + 1;
  order_.clear();
  for (uint32_t c = 1; c + 1 < n; ++c)
    if (!stays_[c]) order_.push_back(c);
  uint64_t state = 0x9E3779B97F4A7C15ull ^ n;
  for (uint32_t k = uint32_t(order_.size()); k > 1; --k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::swap(order_[k - 1], order_[uint32_t((state >> 33) % k)]);
  }
  // A corner that comes to lie between two corners of one point, which stay, stays too: taking
  // it off would leave a side of length zero.
  removals_.clear();
  for (const uint32_t c : order_) {
    const uint32_t b = before_[c], a = after_[c];
    if (polygon[b] == polygon[a]) {
      stays_[c] = true;
      continue;
    }
    removals_.push_back({c, b, a});
    after_[b] = a;
    before_[a] = b;
  }
  // The corners that stay make the polygon the others go back into: at most a few, triangulated
  // by the recursion.
  owner_.assign(n, kCavitySide);
  kept_.clear();
  for (uint32_t c = 0; c < n; c = after_[c]) kept_.push_back(c);
  if (kept_.size() > 2) {
    if (!Recurse(points, polygon, kept_, out)) return false;
    for (uint32_t t = 0; t < out.size(); ++t)
      for (int i = 0; i < 3; ++i)
        if (out[t].across[i] == kCavitySide) owner_[out[t].corner[Following(i)]] = t;
  }

  // Back in the reverse order, each corner c with the triangle u, c, w it makes with its
  // neighbours, across the side u-w. When c lies short of that side the triangle is turned;
  // flipping it away walks c to its place. owner_[c] is the triangle with the polygon-so-far's
  // side from corner c.
  out.reserve(n - 2);
  // About two flips a corner are expected; far more would be a fault.
  size_t flips_left = 16 * size_t(n) + 64;
  for (size_t k = removals_.size(); k-- > 0;) {
    const uint32_t c = removals_[k].corner, u = removals_[k].before, w = removals_[k].after;
    const uint32_t t = owner_[u], fresh = uint32_t(out.size());
    out.push_back({{u, c, w}, {kCavitySide, t, kCavitySide}});
    if (t != kCavitySide) out[t].across[Preceding(CornerIndex(out[t], u))] = fresh;
    owner_[u] = owner_[c] = fresh;
    if (!Legalize(points, polygon, out, c, flips_left)) return false;
  }

  for (uint32_t t = 0; t < out.size(); ++t) {
    const CavityTriangle& x = out[t];
    if (Orientation(at(x.corner[0]), at(x.corner[1]), at(x.corner[2])) <= 0) return false;
    for (int i = 0; i < 3; ++i) {
      const uint32_t u = x.across[i];
      if (u == kCavitySide || u < t) continue;
      const uint32_t s = out[u].corner[AcrossIndex(out[u], t)];
      if (InCircle(at(x.corner[i]), at(x.corner[Following(i)]), at(x.corner[Preceding(i)]), at(s)) > 0) return false;
    }
  }
  return true;
}

// t = (c, p1, p2) and u = (s, p2, p1), across the side opposite corner i = c of t, become
// t = (c, p1, s) and u = (c, s, p2).
void CavityTriangulator::Flip(std::vector<CavityTriangle>& tris, uint32_t t, int i) {
  const uint32_t u = tris[t].across[i];
  const int j = AcrossIndex(tris[u], t);
  const uint32_t c = tris[t].corner[i], p1 = tris[t].corner[Following(i)], p2 = tris[t].corner[Preceding(i)];
  const uint32_t s = tris[u].corner[j];
  const uint32_t c_p1 = tris[t].across[Preceding(i)], p2_c = tris[t].across[Following(i)];
  const uint32_t p1_s = tris[u].across[Following(j)], s_p2 = tris[u].across[Preceding(j)];
  tris[t] = {{c, p1, s}, {p1_s, u, c_p1}};
  tris[u] = {{c, s, p2}, {s_p2, p2_c, t}};
  if (p1_s != kCavitySide) {
    tris[p1_s].across[AcrossIndex(tris[p1_s], u)] = t;
  } else {
    owner_[p1] = t;
  }
  if (p2_c != kCavitySide) {
    tris[p2_c].across[AcrossIndex(tris[p2_c], t)] = u;
  } else {
    owner_[p2] = u;
  }
}

bool CavityTriangulator::Legalize(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                                  std::vector<CavityTriangle>& tris, uint32_t x, size_t& flips_left) {
  auto at = [&](uint32_t corner) -> const znVector2& { return points[polygon[corner]]; };
  // First around x: a turned or flat triangle always goes, a proper one when the corner across
  // lies inside its circle.
  stack_.assign(1, owner_[x]);
  touched_.clear();
  while (!stack_.empty()) {
    const uint32_t t = stack_.back();
    stack_.pop_back();
    touched_.push_back(t);
    const int i = CornerIndex(tris[t], x);
    const uint32_t u = tris[t].across[i];
    if (u == kCavitySide) continue;
    const uint32_t p1 = tris[t].corner[Following(i)], p2 = tris[t].corner[Preceding(i)];
    const uint32_t s = tris[u].corner[AcrossIndex(tris[u], t)];
    if (polygon[s] == polygon[x]) continue;
    if (Orientation(at(x), at(p1), at(p2)) > 0 && InCircle(at(x), at(p1), at(p2), at(s)) <= 0) continue;
    if (flips_left-- == 0) return false;
    Flip(tris, t, i);
    stack_.push_back(t);
    stack_.push_back(u);
  }
  // Then every edge of what changed, and onward from each flip. Where x cuts in short of the
  // side between its neighbours, it may hide corners from each other that saw each other, and
  // their edges go too. In a proper triangulation an edge that is not Delaunay has a convex
  // quadrilateral, so a flip there makes proper triangles.
  edges_.clear();
  for (const uint32_t t : touched_)
    for (int i = 0; i < 3; ++i) edges_.push_back({t, i});
  while (!edges_.empty()) {
    const auto [t, i] = edges_.back();
    edges_.pop_back();
    const uint32_t u = tris[t].across[i];
    if (u == kCavitySide) continue;
    const uint32_t c = tris[t].corner[i], p1 = tris[t].corner[Following(i)], p2 = tris[t].corner[Preceding(i)];
    const uint32_t s = tris[u].corner[AcrossIndex(tris[u], t)];
    if (polygon[s] == polygon[c] || InCircle(at(c), at(p1), at(p2), at(s)) <= 0) continue;
    if (flips_left-- == 0) return false;
    Flip(tris, t, i);
    for (int k = 0; k < 3; ++k) edges_.push_back({t, k}), edges_.push_back({u, k});
  }
  return true;
}

bool CavityTriangulator::ByRecursion(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                                     std::vector<CavityTriangle>& out) {
  out.clear();
  kept_.resize(polygon.size());
  for (uint32_t c = 0; c < kept_.size(); ++c) kept_[c] = c;
  return Recurse(points, polygon, kept_, out);
}

bool CavityTriangulator::Recurse(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                                 const std::vector<uint32_t>& corners, std::vector<CavityTriangle>& out) {
  const uint32_t n = uint32_t(corners.size());
  if (n < 3) return false;
  auto at = [&](uint32_t k) -> const znVector2& { return points[polygon[corners[k]]]; };
  // Each range is the polygon from corners[first] to corners[last], closed by the side from
  // last to first, which is side `side` of triangle `parent`.
  ranges_.assign(1, {0, n - 1, kCavitySide, 0});
  while (!ranges_.empty()) {
    const Range r = ranges_.back();
    ranges_.pop_back();
    const znVector2 &from = at(r.last), &to = at(r.first);
    uint32_t best = kCavitySide;
    for (uint32_t k = r.first + 1; k < r.last; ++k) {
      // Corners of the side's own points, or beyond its line, cannot close it.
      if (Orientation(from, to, at(k)) <= 0) continue;
      if (best == kCavitySide || InCircle(from, to, at(best), at(k)) > 0) best = k;
    }
    if (best == kCavitySide) return false;
    const uint32_t t = uint32_t(out.size());
    out.push_back({{corners[r.first], corners[best], corners[r.last]}, {kCavitySide, r.parent, kCavitySide}});
    if (r.parent != kCavitySide) out[r.parent].across[r.side] = t;
    if (best - r.first >= 2) ranges_.push_back({r.first, best, t, 2});
    if (r.last - best >= 2) ranges_.push_back({best, r.last, t, 0});
  }
  return true;
}

}  // namespace Zarnith

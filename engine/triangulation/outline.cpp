// Constrained Delaunay triangulation of one closed outline: the outline's points go into a
// Delaunay triangulation one by one (Lawson flips, an infinite vertex closing the hull), then
// each outline edge, in pieces between the points on it, goes in: the triangles it crosses give
// way to the constrained Delaunay triangulations of the two cavities they leave on either side
// of it. Every decision rests on the exact predicates, so the result is the unique constrained
// Delaunay triangulation wherever no four points are cocircular.
#include "engine/triangulation/outline.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "engine/triangulation/cavity.h"
#include "engine/triangulation/crossings.h"
#include "engine/triangulation/predicates.h"

namespace Zarnith {

namespace {

constexpr uint32_t kNoTriangle = UINT32_MAX, kNoVertex = UINT32_MAX;

inline int Next(int i) { return i == 2 ? 0 : i + 1; }
inline int Prev(int i) { return i == 0 ? 2 : i - 1; }

struct CdtTriangle {
  uint32_t v[3];  // counter-clockwise; the infinite vertex makes a ghost beyond a hull edge
  uint32_t n[3];  // n[i] lies across the edge opposite v[i]
  uint8_t fixed;  // bit i: the edge opposite v[i] is an outline edge
};

// An edge by its ends, with a triangle that had it when it was noted.
struct CdtEdge {
  uint32_t a, b, hint;
};

// Position along a Hilbert curve over a 2^16 grid: points close on the curve are close in the
// plane, so inserting in this order keeps every point-location walk short.
uint64_t HilbertIndex(uint32_t x, uint32_t y) {
  uint64_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += uint64_t(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = ~x;
        y = ~y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

class OutlineCdt {
 public:
  // points: distinct and finite. by_flips: each edge goes in by flipping the edges it crosses,
  // the slow way kept as the reference.
  OutlineCdt(std::vector<znVector2> points, bool by_flips)
      : points_(std::move(points)),
        infinite_(uint32_t(points_.size())),
        vertex_triangle_(points_.size() + 1, kNoTriangle),
        by_flips_(by_flips) {}

  // The Delaunay triangulation of the points; false when they all lie on one line.
  bool Triangulate();
  // Makes a-b an outline edge, in pieces between the points that lie on it. False when it
  // crosses the outline so far or overlaps it.
  bool InsertEdge(uint32_t a, uint32_t b);
  // Triangles an odd number of outline edges away from the outside.
  void Inside(std::vector<std::array<uint32_t, 3>>& out) const;

 private:
  bool IsGhost(uint32_t t) const {
    const CdtTriangle& x = triangles_[t];
    return x.v[0] == infinite_ || x.v[1] == infinite_ || x.v[2] == infinite_;
  }
  int IndexOf(uint32_t t, uint32_t v) const {
    const CdtTriangle& x = triangles_[t];
    return x.v[0] == v ? 0 : x.v[1] == v ? 1 : 2;
  }
  int NeighborIndex(uint32_t t, uint32_t neighbor) const {
    const CdtTriangle& x = triangles_[t];
    return x.n[0] == neighbor ? 0 : x.n[1] == neighbor ? 1 : 2;
  }
  int Orient(uint32_t a, uint32_t b, uint32_t c) const {
    return Orientation(points_[a], points_[b], points_[c]);
  }
  // Whether p lies inside the circumcircle of t: for a ghost, strictly beyond its hull edge.
  bool Encroaches(uint32_t t, uint32_t p) const;

  uint32_t Add(uint32_t a, uint32_t b, uint32_t c) {
    triangles_.push_back({{a, b, c}, {kNoTriangle, kNoTriangle, kNoTriangle}, 0});
    return uint32_t(triangles_.size() - 1);
  }
  void Set(uint32_t t, uint32_t a, uint32_t b, uint32_t c, uint32_t na, uint32_t nb, uint32_t nc) {
    CdtTriangle& x = triangles_[t];
    x.v[0] = a, x.v[1] = b, x.v[2] = c;
    x.n[0] = na, x.n[1] = nb, x.n[2] = nc;
    x.fixed = 0;
    vertex_triangle_[a] = vertex_triangle_[b] = vertex_triangle_[c] = t;
  }
  void Relink(uint32_t t, uint32_t from, uint32_t to) {
    CdtTriangle& x = triangles_[t];
    x.n[NeighborIndex(t, from)] = to;
  }
  bool Fixed(uint32_t t, int i) const { return (triangles_[t].fixed >> i) & 1; }
  void Fix(uint32_t t, int i) {
    triangles_[t].fixed |= uint8_t(1 << i);
    uint32_t u = triangles_[t].n[i];
    triangles_[u].fixed |= uint8_t(1 << NeighborIndex(u, t));
  }

  // Turns the edge opposite v[i] of t into the other diagonal of its quadrilateral. Afterwards
  // t = (p, a, q) and its old neighbour = (q, b, p), where t was (p, a, b) and q lay across.
  void Flip(uint32_t t, int i);
  uint32_t Locate(uint32_t p);
  void InsertPoint(uint32_t p);
  // Flips until every edge opposite p in the stacked triangles is Delaunay.
  void Legalize(uint32_t p, std::vector<uint32_t>& stack);
  // Calls visit(triangle, index of v in it) for the triangles around v, clockwise, until it
  // returns true; whether it did.
  template <class Visit>
  bool AroundVertex(uint32_t v, Visit visit) const {
    const uint32_t start = vertex_triangle_[v];
    if (start == kNoTriangle) return false;
    uint32_t u = start;
    for (size_t steps = 0; steps < triangles_.size(); ++steps) {
      const int k = IndexOf(u, v);
      if (visit(u, k)) return true;
      u = triangles_[u].n[Prev(k)];  // across the edge v - v[k + 1]
      if (u == start) break;
    }
    return false;
  }
  // Makes the part of a-b up to the first point on it (b, or one inside) an outline edge, and
  // gives that point; false as InsertEdge.
  bool InsertPiece(uint32_t a, uint32_t b, uint32_t& end);
  // From triangle t at a, whose side opposite v[i] the segment a-b crosses: the triangles it
  // crosses up to the first point on it go to strip_, and that point to end. False when it
  // crosses an outline edge.
  bool Walk(uint32_t a, uint32_t b, uint32_t t, int i, uint32_t& end);
  // Makes a-end an outline edge in place of the strip's triangles.
  bool ReplaceStrip(uint32_t a, uint32_t end);
  // The same the slow way: flips the crossed edges away, then back to Delaunay around a-end.
  bool FlipStrip(uint32_t a, uint32_t end);
  // The triangle holding edge a-b on its left (a then b counter-clockwise) and the index of the
  // vertex opposite it, or false.
  bool FindEdge(uint32_t a, uint32_t b, uint32_t hint, uint32_t& t, int& i) const;

  std::vector<znVector2> points_;
  uint32_t infinite_;
  std::vector<CdtTriangle> triangles_;
  std::vector<uint32_t> vertex_triangle_;
  std::vector<uint32_t> legalize_;  // InsertPoint's flip stack, kept for its capacity
  uint32_t last_ = 0;
  bool by_flips_;

  // A side of a cavity's polygon: the crossed triangle inside it, the triangle outside it and
  // its side there; or, where that one was crossed too, the side that faces it in the cavity.
  struct CavitySide {
    uint32_t in, out, partner;
    int out_side;
    bool fixed;
  };
  // ReplaceStrip's working space, kept for its capacity.
  std::vector<uint32_t> strip_, strip_index_, side_of_, left_, right_, left_from_, right_from_;
  std::vector<CavitySide> sides_;
  std::vector<std::pair<uint32_t, int>> side_triangle_;
  std::vector<CavityTriangle> left_triangles_, right_triangles_;
  CavityTriangulator cavity_;
};

bool OutlineCdt::Encroaches(uint32_t t, uint32_t p) const {
  if (p == infinite_) return false;
  const CdtTriangle& x = triangles_[t];
  for (int k = 0; k < 3; ++k)
    if (x.v[k] == infinite_) return Orient(x.v[Next(k)], x.v[Prev(k)], p) > 0;
  return InCircle(points_[x.v[0]], points_[x.v[1]], points_[x.v[2]], points_[p]) > 0;
}

void OutlineCdt::Flip(uint32_t t, int i) {
  const CdtTriangle x = triangles_[t];
  const uint32_t u = x.n[i];
  const CdtTriangle y = triangles_[u];
  const int j = NeighborIndex(u, t);
  const uint32_t p = x.v[i], a = x.v[Next(i)], b = x.v[Prev(i)], q = y.v[j];
  const uint32_t n_aq = y.n[Next(j)], n_qb = y.n[Prev(j)], n_bp = x.n[Next(i)], n_pa = x.n[Prev(i)];
  const int f_aq = (y.fixed >> Next(j)) & 1, f_qb = (y.fixed >> Prev(j)) & 1;
  const int f_bp = (x.fixed >> Next(i)) & 1, f_pa = (x.fixed >> Prev(i)) & 1;
  Set(t, p, a, q, n_aq, u, n_pa);
  Set(u, q, b, p, n_bp, t, n_qb);
  triangles_[t].fixed = uint8_t(f_aq | f_pa << 2);
  triangles_[u].fixed = uint8_t(f_bp | f_qb << 2);
  Relink(n_aq, u, t);
  Relink(n_bp, t, u);
}

uint32_t OutlineCdt::Locate(uint32_t p) {
  uint32_t t = last_;
  if (IsGhost(t)) t = triangles_[t].n[IndexOf(t, infinite_)];
  // The walk always ends in a Delaunay triangulation; the bound only guards against a fault.
  for (size_t steps = 0; steps <= triangles_.size(); ++steps) {
    if (IsGhost(t)) return t;
    const CdtTriangle& x = triangles_[t];
    int out = -1;
    for (int i = 0; i < 3 && out < 0; ++i)
      if (Orient(x.v[Next(i)], x.v[Prev(i)], p) < 0) out = i;
    if (out < 0) return t;
    t = x.n[out];
  }
  for (uint32_t u = 0; u < triangles_.size(); ++u) {
    if (IsGhost(u)) continue;
    const CdtTriangle& x = triangles_[u];
    if (Orient(x.v[0], x.v[1], p) >= 0 && Orient(x.v[1], x.v[2], p) >= 0 && Orient(x.v[2], x.v[0], p) >= 0)
      return u;
  }
  for (uint32_t u = 0; u < triangles_.size(); ++u)
    if (IsGhost(u) && Encroaches(u, p)) return u;
  return kNoTriangle;
}

void OutlineCdt::Legalize(uint32_t p, std::vector<uint32_t>& stack) {
  while (!stack.empty()) {
    uint32_t t = stack.back();
    stack.pop_back();
    int i = IndexOf(t, p);
    uint32_t u = triangles_[t].n[i];
    if (Fixed(t, i) || !Encroaches(u, p)) continue;
    Flip(t, i);
    stack.push_back(t);
    stack.push_back(u);
  }
}

void OutlineCdt::InsertPoint(uint32_t p) {
  const uint32_t t = Locate(p);
  if (t == kNoTriangle) return;
  const CdtTriangle x = triangles_[t];
  int zero = -1, zeros = 0;
  if (!IsGhost(t)) {
    for (int i = 0; i < 3; ++i)
      if (Orient(x.v[Next(i)], x.v[Prev(i)], p) == 0) zero = i, ++zeros;
  }
  // Distinct points never land on a vertex.
  if (zeros > 1) return;
  std::vector<uint32_t>& stack = legalize_;
  if (zero < 0) {
    const uint32_t a = x.v[0], b = x.v[1], c = x.v[2];
    const uint32_t t1 = Add(b, c, p), t2 = Add(c, a, p);
    Set(t, a, b, p, t1, t2, x.n[2]);
    Set(t1, b, c, p, t2, t, x.n[0]);
    Set(t2, c, a, p, t, t1, x.n[1]);
    Relink(x.n[0], t, t1);
    Relink(x.n[1], t, t2);
    stack = {t, t1, t2};
  } else {
    // On the edge opposite a: both triangles beside it split in two.
    const uint32_t u = x.n[zero];
    const CdtTriangle y = triangles_[u];
    const int j = NeighborIndex(u, t);
    const uint32_t a = x.v[zero], b = x.v[Next(zero)], c = x.v[Prev(zero)], d = y.v[j];
    const uint32_t n_ab = x.n[Prev(zero)], n_ca = x.n[Next(zero)];
    const uint32_t n_bd = y.n[Next(j)], n_dc = y.n[Prev(j)];
    const uint32_t t1 = Add(a, p, c), u1 = Add(d, p, b);
    Set(t, a, b, p, u1, t1, n_ab);
    Set(t1, a, p, c, u, n_ca, t);
    Set(u, d, c, p, t1, u1, n_dc);
    Set(u1, d, p, b, t, n_bd, u);
    Relink(n_ca, t, t1);
    Relink(n_bd, u, u1);
    stack = {t, t1, u, u1};
  }
  last_ = t;
  Legalize(p, stack);
}

bool OutlineCdt::Triangulate() {
  const uint32_t n = uint32_t(points_.size());
  if (n < 3) return false;
  float min_x = points_[0].x, max_x = min_x, min_y = points_[0].y, max_y = min_y;
  for (const znVector2& p : points_) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  const double span_x = double(max_x) - min_x, span_y = double(max_y) - min_y;
  std::vector<std::pair<uint64_t, uint32_t>> order(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t gx = span_x > 0 ? uint32_t((double(points_[i].x) - min_x) / span_x * 65535) : 0;
    uint32_t gy = span_y > 0 ? uint32_t((double(points_[i].y) - min_y) / span_y * 65535) : 0;
    order[i] = {HilbertIndex(gx, gy), i};
  }
  // Along a smooth curve, points taken in curve order each flip many edges; in random order
  // they flip a few. So: a fixed shuffle, then rounds of doubling size, each in curve order.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (uint32_t i = n - 1; i > 0; --i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::swap(order[i], order[uint32_t((state >> 33) % (uint64_t(i) + 1))]);
  }
  uint32_t end = n;
  for (; end > 64; end /= 2) std::sort(order.begin() + end / 2, order.begin() + end);
  std::sort(order.begin(), order.begin() + end);

  uint32_t a = order[0].second, b = order[1].second, c = infinite_;
  for (uint32_t k = 2; k < n && c == infinite_; ++k)
    if (Orient(a, b, order[k].second) != 0) c = order[k].second;
  if (c == infinite_) return false;
  if (Orient(a, b, c) < 0) std::swap(a, b);

  triangles_.reserve(2 * size_t(n) + 2);
  const uint32_t t = Add(a, b, c), g_ab = Add(b, a, infinite_), g_bc = Add(c, b, infinite_),
                 g_ca = Add(a, c, infinite_);
  Set(t, a, b, c, g_bc, g_ca, g_ab);
  Set(g_ab, b, a, infinite_, g_ca, g_bc, t);
  Set(g_bc, c, b, infinite_, g_ab, g_ca, t);
  Set(g_ca, a, c, infinite_, g_bc, g_ab, t);
  last_ = t;
  for (const auto& entry : order)
    if (entry.second != a && entry.second != b && entry.second != c) InsertPoint(entry.second);
  return true;
}

bool OutlineCdt::FindEdge(uint32_t a, uint32_t b, uint32_t hint, uint32_t& t, int& i) const {
  if (hint < triangles_.size()) {
    const CdtTriangle& x = triangles_[hint];
    for (int k = 0; k < 3; ++k) {
      if (x.v[k] == a && x.v[Next(k)] == b) {
        t = hint, i = Prev(k);
        return true;
      }
    }
  }
  // Around a alone for a start, as most fans are small; then around both ends in step: one end
  // may hold a fan of thousands (the end of a long outline edge), and the walk that ends first
  // settles it.
  uint32_t ua = vertex_triangle_[a], ub = vertex_triangle_[b];
  if (ua == kNoTriangle || ub == kNoTriangle) return false;
  const uint32_t start_a = ua, start_b = ub;
  for (size_t steps = 0; steps < triangles_.size(); ++steps) {
    const int ka = IndexOf(ua, a);
    if (triangles_[ua].v[Next(ka)] == b) {
      t = ua, i = Prev(ka);
      return true;
    }
    ua = triangles_[ua].n[Prev(ka)];
    if (ua == start_a) return false;
    if (steps < 8) continue;
    const int kb = IndexOf(ub, b);
    if (triangles_[ub].v[Next(kb)] == a) {
      // b-a lies on the left in ub, so a-b in the triangle across it.
      t = triangles_[ub].n[Prev(kb)], i = NeighborIndex(t, ub);
      return true;
    }
    ub = triangles_[ub].n[Prev(kb)];
    if (ub == start_b) return false;
  }
  return false;
}

// Whether the directions from a to u and from a to b agree, u lying on the line through a and b.
bool SameDirection(const znVector2& a, const znVector2& u, const znVector2& b) {
  if (u.x != a.x) return (u.x > a.x) == (b.x > a.x);
  return (u.y > a.y) == (b.y > a.y);
}

bool OutlineCdt::InsertEdge(uint32_t a, uint32_t b) {
  // Each piece ends at a point nearer b; the bound only guards against a fault.
  for (size_t pieces = 0; a != b; ++pieces) {
    uint32_t end = b;
    if (pieces == points_.size() || !InsertPiece(a, b, end)) return false;
    a = end;
  }
  return true;
}

bool OutlineCdt::InsertPiece(uint32_t a, uint32_t b, uint32_t& end) {
  uint32_t t = 0;
  int i = 0;
  if (FindEdge(a, b, kNoTriangle, t, i)) {
    if (Fixed(t, i)) return false;
    Fix(t, i);
    end = b;
    return true;
  }
  // The triangle around a through which the segment leaves: b lies strictly inside its angle
  // at a. An edge from a along the segment is the piece.
  uint32_t found = kNoTriangle, along = kNoVertex;
  AroundVertex(a, [&](uint32_t u, int k) {
    if (IsGhost(u)) return false;
    const uint32_t right = triangles_[u].v[Next(k)], left = triangles_[u].v[Prev(k)];
    const int o_right = Orient(a, right, b), o_left = Orient(a, left, b);
    if (o_right == 0 && SameDirection(points_[a], points_[right], points_[b])) along = right;
    if (o_left == 0 && SameDirection(points_[a], points_[left], points_[b])) along = left;
    if (along != kNoVertex) return true;
    if (o_right <= 0 || o_left >= 0) return false;
    found = u, i = k;
    return true;
  });
  if (along != kNoVertex) return InsertPiece(a, along, end);
  if (found == kNoTriangle || !Walk(a, b, found, i, end)) return false;
  return by_flips_ ? FlipStrip(a, end) : ReplaceStrip(a, end);
}

bool OutlineCdt::Walk(uint32_t a, uint32_t b, uint32_t t, int i, uint32_t& end) {
  strip_.clear();
  for (;;) {
    if (Fixed(t, i)) return false;
    strip_.push_back(t);
    const CdtTriangle& x = triangles_[t];
    const uint32_t right = x.v[Next(i)], left = x.v[Prev(i)], next = x.n[i];
    if (IsGhost(next)) return false;
    const uint32_t z = triangles_[next].v[NeighborIndex(next, t)];
    const int side = z == b ? 0 : Orient(a, b, z);
    if (side == 0) {
      strip_.push_back(next);
      end = z;
      return true;
    }
    i = IndexOf(next, side > 0 ? left : right);
    t = next;
  }
}

bool OutlineCdt::ReplaceStrip(uint32_t a, uint32_t end) {
  // The cavities' corners in order from a: the ends of the crossed edges on either side, each
  // noted with the strip triangle that holds the side coming to it.
  const uint32_t crossed = uint32_t(strip_.size() - 1);
  left_.assign(1, a), right_.assign(1, a);
  left_from_.assign(1, 0), right_from_.assign(1, 0);
  for (uint32_t s = 0; s < crossed; ++s) {
    const CdtTriangle& x = triangles_[strip_[s]];
    const int i = NeighborIndex(strip_[s], strip_[s + 1]);
    const uint32_t right = x.v[Next(i)], left = x.v[Prev(i)];
    if (right != right_.back()) right_.push_back(right), right_from_.push_back(s);
    if (left != left_.back()) left_.push_back(left), left_from_.push_back(s);
  }
  right_.push_back(end), right_from_.push_back(crossed);
  left_.push_back(end), left_from_.push_back(crossed);
  // Counter-clockwise, each closed by the new edge: the right cavity from a, the left from end.
  // Reversed, the left's side from corner c to c + 1 lies in the triangle noted at c.
  std::reverse(left_.begin(), left_.end());
  std::reverse(left_from_.begin(), left_from_.end());
  const uint32_t n_left = uint32_t(left_.size()), n_right = uint32_t(right_.size());
  const uint32_t n_sides = n_left + n_right;

  // Sides 0 .. n_left - 1 are the left cavity's, then the right's; the last of each is the new
  // edge. What lies beyond each side is noted before the strip's triangles are reused.
  if (strip_index_.size() < triangles_.size()) strip_index_.resize(triangles_.size(), kNoTriangle);
  for (uint32_t s = 0; s <= crossed; ++s) strip_index_[strip_[s]] = s;
  side_of_.resize(3 * strip_.size());
  sides_.resize(n_sides);
  auto note = [&](uint32_t side, uint32_t from, uint32_t to, uint32_t s) {
    const uint32_t t = strip_[s];
    const int e = 3 - IndexOf(t, from) - IndexOf(t, to);
    side_of_[3 * s + e] = side;
    sides_[side] = {t, triangles_[t].n[e], kNoTriangle, 0, Fixed(t, e)};
  };
  for (uint32_t c = 0; c + 1 < n_left; ++c) note(c, left_[c], left_[c + 1], left_from_[c]);
  for (uint32_t c = 0; c + 1 < n_right; ++c) note(n_left + c, right_[c], right_[c + 1], right_from_[c + 1]);
  for (uint32_t side = 0; side < n_sides; ++side) {
    if (side == n_left - 1 || side == n_sides - 1) continue;
    CavitySide& x = sides_[side];
    if (strip_index_[x.out] != kNoTriangle) {
      x.partner = side_of_[3 * strip_index_[x.out] + NeighborIndex(x.out, x.in)];
    } else {
      x.out_side = NeighborIndex(x.out, x.in);
    }
  }
  for (uint32_t s = 0; s <= crossed; ++s) strip_index_[strip_[s]] = kNoTriangle;

  // The recursion stands in where the randomized way gives up.
  if (!cavity_.Randomized(points_, left_, left_triangles_) && !cavity_.ByRecursion(points_, left_, left_triangles_))
    return false;
  if (!cavity_.Randomized(points_, right_, right_triangles_) &&
      !cavity_.ByRecursion(points_, right_, right_triangles_))
    return false;
  // As many triangles as went.
  if (left_triangles_.size() + right_triangles_.size() != strip_.size()) return false;

  side_triangle_.resize(n_sides);
  auto place = [&](const std::vector<uint32_t>& polygon, const std::vector<CavityTriangle>& tris, uint32_t first_slot,
                   uint32_t first_side) {
    for (uint32_t k = 0; k < tris.size(); ++k) {
      const CavityTriangle& y = tris[k];
      uint32_t across[3];
      for (int i = 0; i < 3; ++i) {
        across[i] = y.across[i] == kCavitySide ? kNoTriangle : strip_[first_slot + y.across[i]];
        if (y.across[i] == kCavitySide) side_triangle_[first_side + y.corner[Next(i)]] = {strip_[first_slot + k], i};
      }
      Set(strip_[first_slot + k], polygon[y.corner[0]], polygon[y.corner[1]], polygon[y.corner[2]], across[0], across[1],
          across[2]);
    }
  };
  place(left_, left_triangles_, 0, 0);
  place(right_, right_triangles_, uint32_t(left_triangles_.size()), n_left);
  for (uint32_t side = 0; side < n_sides; ++side) {
    const auto [t, i] = side_triangle_[side];
    CdtTriangle& x = triangles_[t];
    if (side == n_left - 1 || side == n_sides - 1) {
      x.n[i] = side_triangle_[side == n_left - 1 ? n_sides - 1 : n_left - 1].first;
      x.fixed |= uint8_t(1 << i);
      continue;
    }
    const CavitySide& c = sides_[side];
    if (c.partner != kNoTriangle) {
      x.n[i] = side_triangle_[c.partner].first;
    } else {
      x.n[i] = c.out;
      triangles_[c.out].n[c.out_side] = t;
    }
    if (c.fixed) x.fixed |= uint8_t(1 << i);
  }
  return true;
}

bool OutlineCdt::FlipStrip(uint32_t a, uint32_t b) {
  std::deque<CdtEdge> crossing;
  for (size_t s = 0; s + 1 < strip_.size(); ++s) {
    const uint32_t t = strip_[s];
    const int i = NeighborIndex(t, strip_[s + 1]);
    crossing.push_back({triangles_[t].v[Next(i)], triangles_[t].v[Prev(i)], t});
  }
  uint32_t t = 0;
  int i = 0;

  // Flip crossing edges whose quadrilateral is convex until none crosses; there is always one
  // such edge, so the bound only guards against a fault.
  std::vector<CdtEdge> created;
  const size_t k = crossing.size();
  size_t budget = k < 1000 ? 64 + 8 * k * k : 64 * k * 1000;
  while (!crossing.empty()) {
    if (budget-- == 0) return false;
    CdtEdge e = crossing.front();
    crossing.pop_front();
    if (!FindEdge(e.a, e.b, e.hint, t, i)) return false;
    const CdtTriangle& x = triangles_[t];
    const uint32_t other = x.n[i];
    const uint32_t p = x.v[i], q = triangles_[other].v[NeighborIndex(other, t)];
    if (Orient(p, q, e.a) * Orient(p, q, e.b) >= 0) {
      crossing.push_back(e);
      continue;
    }
    Flip(t, i);
    const bool crosses = p != a && p != b && q != a && q != b && Orient(a, b, p) * Orient(a, b, q) < 0 &&
                         Orient(p, q, a) * Orient(p, q, b) < 0;
    if (crosses) {
      crossing.push_back({q, p, t});
    } else {
      created.push_back({q, p, t});
    }
  }
  if (!FindEdge(a, b, kNoTriangle, t, i)) return false;
  Fix(t, i);

  // Back to Delaunay around the new edge; the outline edges stay.
  while (!created.empty()) {
    CdtEdge e = created.back();
    created.pop_back();
    if (!FindEdge(e.a, e.b, e.hint, t, i) || Fixed(t, i)) continue;
    const uint32_t other = triangles_[t].n[i];
    if (IsGhost(t) || IsGhost(other)) continue;
    const uint32_t q = triangles_[other].v[NeighborIndex(other, t)];
    if (!Encroaches(t, q)) continue;
    const uint32_t p = triangles_[t].v[i], s1 = triangles_[t].v[Next(i)], s2 = triangles_[t].v[Prev(i)];
    Flip(t, i);
    created.push_back({p, s1, t});
    created.push_back({s1, q, t});
    created.push_back({q, s2, other});
    created.push_back({s2, p, other});
  }
  return true;
}

void OutlineCdt::Inside(std::vector<std::array<uint32_t, 3>>& out) const {
  // Nesting: the fewest outline edges crossed from the outside, the ghosts being outside.
  std::vector<int> nesting(triangles_.size(), -1);
  std::vector<uint32_t> level, next;
  for (uint32_t t = 0; t < triangles_.size(); ++t) {
    if (IsGhost(t)) {
      nesting[t] = 0;
      level.push_back(t);
    }
  }
  for (int depth = 0; !level.empty(); ++depth) {
    next.clear();
    for (size_t k = 0; k < level.size(); ++k) {
      const uint32_t t = level[k];
      for (int i = 0; i < 3; ++i) {
        const uint32_t u = triangles_[t].n[i];
        if (nesting[u] != -1) continue;
        if (Fixed(t, i)) {
          next.push_back(u);
        } else {
          nesting[u] = depth;
          level.push_back(u);
        }
      }
    }
    level.clear();
    for (uint32_t u : next) {
      if (nesting[u] != -1) continue;
      nesting[u] = depth + 1;
      level.push_back(u);
    }
  }
  for (uint32_t t = 0; t < triangles_.size(); ++t) {
    if (nesting[t] % 2 != 1 || IsGhost(t)) continue;
    const CdtTriangle& x = triangles_[t];
    out.push_back({x.v[0], x.v[1], x.v[2]});
  }
}

bool AllPointsFinite(const std::vector<znVector2>& outline) {
  for (const znVector2& p : outline)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

bool Triangulate(const std::vector<znVector2>& outline, std::vector<std::array<uint32_t, 3>>& tris,
                 bool sweep, bool by_flips) {
  tris.clear();
  // Triangles number about twice the points: their indices stay clear of kNoTriangle.
  if (outline.size() < 3 || outline.size() > UINT32_MAX / 4 || !AllPointsFinite(outline)) return false;
  // Found while edges go in, a crossing near the end would cost nearly the whole insertion.
  if (sweep && OutlineCrossesItself(outline)) return false;

  // Coinciding points share the vertex of the first.
  const uint32_t n = uint32_t(outline.size());
  std::vector<uint32_t> by_position(n);
  for (uint32_t i = 0; i < n; ++i) by_position[i] = i;
  std::sort(by_position.begin(), by_position.end(), [&](uint32_t l, uint32_t r) {
    const znVector2 &a = outline[l], &b = outline[r];
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return l < r;
  });
  std::vector<uint32_t> vertex_of(n), first_index;
  std::vector<znVector2> points;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t i = by_position[k];
    if (k == 0 || outline[i] != outline[by_position[k - 1]]) {
      points.push_back(outline[i]);
      first_index.push_back(i);
    }
    vertex_of[i] = uint32_t(points.size() - 1);
  }

  OutlineCdt cdt(std::move(points), by_flips);
  if (!cdt.Triangulate()) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = vertex_of[i], b = vertex_of[(i + 1) % n];
    if (a != b && !cdt.InsertEdge(a, b)) return false;
  }
  cdt.Inside(tris);
  for (auto& t : tris)
    for (uint32_t& v : t) v = first_index[v];
  // A fill takes whole texture repeats off at its first point: lead with a triangle at the
  // outline's first point, listed last (the fill lists a triangle's corners backwards).
  for (auto& t : tris) {
    auto at = std::find(t.begin(), t.end(), 0u);
    if (at == t.end()) continue;
    std::rotate(t.begin(), at + 1, t.end());
    std::swap(t, tris.front());
    break;
  }
  return !tris.empty();
}

}  // namespace

bool TriangulateOutline(const std::vector<znVector2>& outline,
                        std::vector<std::array<uint32_t, 3>>& tris) {
  return Triangulate(outline, tris, true, false);
}

bool TriangulateOutlinePlain(const std::vector<znVector2>& outline,
                             std::vector<std::array<uint32_t, 3>>& tris) {
  return Triangulate(outline, tris, false, false);
}

bool TriangulateOutlineByFlips(const std::vector<znVector2>& outline,
                               std::vector<std::array<uint32_t, 3>>& tris) {
  return Triangulate(outline, tris, true, true);
}

}  // namespace Zarnith

// A sweep from left to right across the outline's edges (points in x, then y, order) keeps the
// edges under the sweep line sorted from bottom to top. At each outline point the edges through
// it are cut there, so edges meeting at outline points never change places; until the first
// crossing elsewhere or overlap the order holds, and that meeting is between two edges that
// were neighbours in it at some moment: testing each pair that becomes neighbours finds it.
#include "engine/triangulation/crossings.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>

#include "engine/triangulation/predicates.h"

namespace Zarnith {

namespace {

bool Before(const znVector2& p, const znVector2& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

// From its first point in sweep order to its last.
struct Segment {
  znVector2 from, to;
};

// Where t lies against s, both under the sweep line: +1 above, -1 below, 0 along it. Judged at
// the later start, which lies on the other edge if on its line at all.
int Side(const Segment& s, const Segment& t) {
  if (Before(t.from, s.from)) return -Side(t, s);
  const int at = Orientation(s.from, s.to, t.from);
  return at != 0 ? at : Orientation(s.from, s.to, t.to);
}

// Bottom to top under the sweep line; a point takes its place among the edges, level with
// those through it.
struct Lower {
  using is_transparent = void;
  const std::vector<Segment>* edges;
  bool operator()(uint32_t s, uint32_t t) const { return Side((*edges)[s], (*edges)[t]) > 0; }
  bool operator()(uint32_t s, const znVector2& p) const {
    return Orientation((*edges)[s].from, (*edges)[s].to, p) > 0;
  }
  bool operator()(const znVector2& p, uint32_t s) const {
    return Orientation((*edges)[s].from, (*edges)[s].to, p) < 0;
  }
};

struct Corner {
  znVector2 at;
  uint32_t index;  // in the outline
};

}  // namespace

bool OutlineCrossesItself(const std::vector<znVector2>& outline) {
  const size_t n = outline.size();
  // Edge i runs from outline point i to the next; one of length zero is no edge.
  std::vector<Segment> edges(n);
  std::vector<char> real(n);
  std::vector<Corner> corners(n);
  for (size_t i = 0; i < n; ++i) {
    const znVector2 &p = outline[i], &q = outline[(i + 1) % n];
    edges[i] = Before(p, q) ? Segment{p, q} : Segment{q, p};
    real[i] = p != q;
    corners[i] = {p, uint32_t(i)};
  }
  std::sort(corners.begin(), corners.end(), [](const Corner& l, const Corner& r) { return Before(l.at, r.at); });
  auto is_corner = [&](const znVector2& p) {
    auto it = std::lower_bound(corners.begin(), corners.end(), p,
                               [](const Corner& c, const znVector2& q) { return Before(c.at, q); });
    return it != corners.end() && it->at == p;
  };

  // Crossing inside both, not at an outline point; or more than a point in common.
  auto meet = [&](uint32_t l, uint32_t r) {
    const Segment &s = edges[l], &t = edges[r];
    const int a = Orientation(s.from, s.to, t.from), b = Orientation(s.from, s.to, t.to);
    if (a == 0 && b == 0) return Before(Before(s.from, t.from) ? t.from : s.from, Before(s.to, t.to) ? s.to : t.to);
    if (a * b >= 0 || Orientation(t.from, t.to, s.from) * Orientation(t.from, t.to, s.to) >= 0) return false;
    const znVector2 at = LineCrossing(s.from, s.to, t.from, t.to);
    return !is_corner(at) || Orientation(s.from, s.to, at) != 0 || Orientation(t.from, t.to, at) != 0;
  };

  using Order = std::set<uint32_t, Lower>;
  Order under(Lower{&edges});
  std::vector<Order::iterator> place(n);
  std::vector<uint32_t> ending, starting;
  for (size_t first = 0, last = 0; first < n; first = last) {
    const znVector2 at = corners[first].at;
    ending.clear();
    starting.clear();
    for (last = first; last < n && corners[last].at == at; ++last) {
      const uint32_t i = corners[last].index;
      for (uint32_t e : {i, uint32_t(i == 0 ? n - 1 : i - 1)}) {
        if (!real[e]) continue;
        (edges[e].to == at ? ending : starting).push_back(e);
      }
    }
    // The edges through this point lie together: those ending here, and any it cuts, which
    // start again here.
    auto through = [&](Order::iterator it) {
      return Orientation(edges[*it].from, edges[*it].to, at) == 0;
    };
    Order::iterator low = ending.empty() ? under.lower_bound(at) : place[ending[0]], high = low;
    while (low != under.begin() && through(std::prev(low))) --low;
    while (high != under.end() && through(high)) ++high;
    for (Order::iterator it = low; it != high; ++it)
      if (edges[*it].to != at) starting.push_back(*it);
    const Order::iterator above = under.erase(low, high);
    // Edges starting here come between the two either side, and meet both.
    if (starting.empty() && above != under.begin() && above != under.end() && meet(*std::prev(above), *above))
      return true;

    for (uint32_t e : starting) {
      edges[e].from = at;
      const Order::iterator it = under.insert(above, e);
      // An edge already there that the new one runs along.
      if (*it != e) return true;
      place[e] = it;
      if (it != under.begin() && meet(*std::prev(it), e)) return true;
      if (std::next(it) != under.end() && meet(e, *std::next(it))) return true;
    }
  }
  return false;
}

}  // namespace Zarnith

// Corner rounding of polylines: fitting the corner sizes, corner records (also for offset
// outlines) and the chain of segments and arcs.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "engine/core/check.h"
#include "testbed/gopolylines/polylinebase.h"
#include "testbed/gopolylines/polylinemath.h"

namespace Zarnith {

namespace {

// Below the sine of one degree a corner counts as straight.
constexpr float kStraightSine = 0.017453292f;
using polylinemath::kEps;

float Angle(const znVector2& v) { return std::atan2(v.y, v.x); }

// Where the line through p0 along d0 meets the line through p1 along d1 (not parallel).
znVector2 Intersect(const znVector2& p0, const znVector2& d0, const znVector2& p1,
                    const znVector2& d1) {
  return p0 + d0 * ((p1 - p0).Cross(d1) / d0.Cross(d1));
}

// The corner's angles and side; left turns run counter-clockwise around the centre.
void SetArcAngles(GOPolylineBase::Arc& arc, const znVector2& q1, const znVector2& q2,
                  float cross) {
  if (cross > 0) {
    arc.a0 = Angle(-q1);
    arc.a1 = Angle(-q2);
    arc.side = 0;
  } else {
    arc.a0 = Angle(q2);
    arc.a1 = Angle(q1);
    arc.side = 1;
  }
  if (arc.a0 > arc.a1) arc.a1 += 2 * kPi;
}

}  // namespace

bool GOPolylineBase::IsClosed() const {
  return nodes.size() >= 2 && (NodePos(nodes.back()) - NodePos(nodes.front())).Length() < kEps;
}

std::vector<GOPolylineBase::XComp> GOPolylineBase::GenComponents(
    float off, const std::vector<gePolylineNode>& list) const {
  std::vector<XComp> out;
  const size_t n = list.size();
  if (n < 3) return out;
  out.reserve(n - 2);
  for (size_t i = 1; i + 1 < n; ++i) {
    const znVector2 p = NodePos(list[i - 1]), c = NodePos(list[i]), nx = NodePos(list[i + 1]);
    const float r = list[i].r;
    const znVector2 d1 = (c - p).Normalized(), d2 = (nx - c).Normalized();
    const znVector2 q1 = d1.PerpCCW(), q2 = d2.PerpCCW();
    const float cross = d1.Cross(d2);
    XComp x;
    x.a = c + q1 * off - d1 * r;
    x.b = c + q2 * off + d2 * r;
    if (std::fabs(cross) < kEps) {
      out.push_back(x);
      continue;
    }
    x.hasArc = true;
    // The offset edge lines cross before the rounding starts: the inner side of a corner whose
    // rounding is shorter than the offset collapses to the crossing.
    const znVector2 meet = Intersect(p + q1 * off, d1, c + q2 * off, d2);
    if (x.a.Dot(d1) > meet.Dot(d1)) {
      x.a = x.b = meet;
      x.arc.centre = meet;
      x.arc.radius = 0;
    } else {
      const float ca = (c - d1 * r).Dot(d1), cb = (c + d2 * r).Dot(d2);
      x.arc.centre = znVector2((ca * d2.y - d1.y * cb) / cross, (d1.x * cb - d2.x * ca) / cross);
      x.arc.radius = std::fabs(q1.Dot(x.arc.centre - x.a));
    }
    SetArcAngles(x.arc, q1, q2, cross);
    out.push_back(x);
  }
  return out;
}

std::vector<GOPolylineBase::XComp> GOPolylineBase::GenComponents(float off) const {
  const size_t n = nodes.size();
  if (n < 2) return {};
  if (IsClosed()) {
    std::vector<gePolylineNode> loop = nodes;
    loop.push_back(nodes[1]);
    return GenComponents(off, loop);
  }
  XComp start, end;
  start.a = start.b = NodePos(nodes[0]) + (NodePos(nodes[1]) - NodePos(nodes[0])).Normalized().PerpCCW() * off;
  end.a = end.b =
      NodePos(nodes[n - 1]) + (NodePos(nodes[n - 1]) - NodePos(nodes[n - 2])).Normalized().PerpCCW() * off;
  std::vector<XComp> out;
  out.reserve(n);
  out.push_back(start);
  std::vector<XComp> inner = GenComponents(off, nodes);
  out.insert(out.end(), inner.begin(), inner.end());
  out.push_back(end);
  return out;
}

void GOPolylineBase::GenComponents() {
  segments.clear();
  arcs.clear();
  const std::vector<XComp> rec = GenComponents(0.0f);
  const size_t m = rec.size();
  const bool closed = IsClosed();
  int32_t k = 0;
  for (size_t i = 0; i < m; ++i) {
    if (rec[i].hasArc) {
      arcs.push_back(rec[i].arc);
      arcs.back().link = k++;
    }
    const size_t j = (i + 1) % m;
    if (j == 0 && !closed) break;
    if ((rec[j].a - rec[i].b).Length() > kEps) {
      Segment s;
      s.link = k++;
      s.a = rec[i].b;
      s.b = rec[j].a;
      segments.push_back(s);
    }
  }
}

// ---- fitting ------------------------------------------------------------------------------

float GOPolylineBase::CalcRadius(unsigned int i, unsigned int j, const std::vector<bool>& fixed,
                                 const std::vector<float>& radii) const {
  const float d = (NodePos(nodes[i]) - NodePos(nodes[j])).Length();
  // Rounding can leave a fixed neighbour a hair more than the edge.
  return fixed[j] ? std::max(0.0f, d - radii[j]) : d / 2;
}

namespace {

// Neighbours in the fitting order: node 0 follows node n-2 (on an open polyline its size is 0
// anyway), and on a closed one node n-2 is followed by node 0.
struct Ring {
  unsigned int n;
  bool closed;
  unsigned int Prev(unsigned int i) const { return i == 0 ? n - 2 : i - 1; }
  unsigned int Next(unsigned int i) const { return closed && i == n - 2 ? 0 : i + 1; }
};

}  // namespace

float GOPolylineBase::CalcRadius(unsigned int i, const std::vector<bool>& fixed,
                                 const std::vector<float>& radii) const {
  if (!(nodes[i].r >= kEps)) return 0;
  const Ring ring{GetNodesCount(), IsClosed()};
  const float r = std::min({nodes[i].r, CalcRadius(i, ring.Prev(i), fixed, radii),
                            CalcRadius(i, ring.Next(i), fixed, radii)});
  // Never NaN: the fitting order keys on it.
  return r >= 0 ? r : 0;
}

void GOPolylineBase::AdjustRadii(const std::vector<bool>* sel) {
  const unsigned int n = GetNodesCount();
  if (n < 2) return;
  bool overlap = false;
  for (unsigned int k = 0; k + 1 < n && !overlap; ++k)
    overlap = nodes[k].r + nodes[k + 1].r >
              (NodePos(nodes[k + 1]) - NodePos(nodes[k])).Length() + kEps;
  if (!overlap) return;

  const Ring ring{n, IsClosed()};
  std::vector<float> radii(n, 0.0f);
  std::vector<bool> fixed(n, false);
  fixed[n - 1] = true;

  // Smallest tentative size first; ties go to the lower index, so the result is the same on
  // every machine.
  auto greedy = [&]() {
    std::set<std::pair<float, unsigned int>> open;
    for (unsigned int i = 0; i + 1 < n; ++i) {
      if (fixed[i]) continue;
      radii[i] = CalcRadius(i, fixed, radii);
      open.insert({radii[i], i});
    }
    while (!open.empty()) {
      const unsigned int i = open.begin()->second;
      open.erase(open.begin());
      fixed[i] = true;
      for (unsigned int nb : {ring.Prev(i), ring.Next(i)}) {
        if (fixed[nb]) continue;
        open.erase({radii[nb], nb});
        radii[nb] = CalcRadius(nb, fixed, radii);
        open.insert({radii[nb], nb});
      }
    }
  };

  if (sel) {
    for (unsigned int i = 0; i + 1 < n; ++i) fixed[i] = !(*sel)[i];
    greedy();
  }
  for (unsigned int i = 0; i + 1 < n; ++i) fixed[i] = sel && (*sel)[i];
  greedy();
  for (unsigned int i = 0; i + 1 < n; ++i) nodes[i].r = radii[i];
}

void GOPolylineBase::AdjustBasic(const std::vector<bool>* sel) {
  const unsigned int n = GetNodesCount();
  ZN_CHECK(!sel || sel->size() == n);
  if (n >= 2) {
    const bool closed = IsClosed();
    if (!closed)
      nodes[0].r = 0;
    else if (sel && (*sel)[n - 1])
      nodes[0].r = nodes[n - 1].r;
    for (unsigned int i = closed ? 0 : 1; i + 1 < n; ++i) {
      const unsigned int prev = i == 0 ? n - 2 : i - 1;
      const znVector2 d1 = (NodePos(nodes[i]) - NodePos(nodes[prev])).Normalized();
      const znVector2 d2 = (NodePos(nodes[i + 1]) - NodePos(nodes[i])).Normalized();
      if (std::fabs(d1.Cross(d2)) < kStraightSine) nodes[i].r = 0;
    }
    nodes[n - 1].r = nodes[0].r;
    AdjustRadii(sel);
    nodes[n - 1].r = nodes[0].r;
  }
  GenComponents();
  bbox = AABB2::Empty();
  for (const Segment& s : segments) {
    bbox.Add(s.a);
    bbox.Add(s.b);
  }
  for (const Arc& a : arcs) bbox.Add(AABB2::FromArc(a.centre, a.radius, a.a0, a.a1));
}

void GOPolylineBase::Adjust() {
  AdjustBasic(nullptr);
  enabled = pos_var.empty();
  const Json::Value double_side = GetFieldByName("bDoubleSide");
  const bool with_back = double_side.isBool() && double_side.asBool();
  components.clear();
  for (Arc& a : arcs)
    if (a.radius > kEps && (with_back || !a.back)) components.push_back(&a);
  for (Segment& s : segments)
    if (with_back || !s.back) components.push_back(&s);
  // Stable, so that equal links (band outlines) keep arcs before segments in their order.
  std::stable_sort(components.begin(), components.end(),
                   [](const Component* l, const Component* r) { return l->link < r->link; });
}

GraphicsElement GOPolylineBase::MakeEndCapGraphics(znVector2 p0, znVector2 p1, VIColor colour) {
  const znVector2 centre = (p0 + p1) * 0.5f;
  GraphicsElement e;
  e.Arc(centre, centre, 0, (p1 - p0).Length() / 2, p1 - p0, p0 - p1, colour);
  return e;
}

}  // namespace Zarnith

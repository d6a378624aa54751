/*
 * Builds a band of constant width around a node line and draws it, its ribs and its outline.
 * GenEdges offsets the line twice, and both GenComponents and GenGraphics work from that pair of
 * edges: the first makes the segments and arcs used for collision, ribs and shadows, the second
 * the elements that carry the band's texture. Adjust has to run after a change of nodes or fields,
 * because the drawing methods only read what was built. All geometry is kept in node space, and
 * offset is added when it is drawn or handed over.
 */
#include "testbed/gopolylines/gyropolyline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/triangulation/arcs.h"
#include "engine/util/finite.h"
#include "testbed/gopolylines/polylinemath.h"

namespace Zarnith {

namespace {

using polylinemath::Finite;
using polylinemath::kEps;
using polylinemath::kOutlineArcPieces;
// Arc tessellation works in fixed arrays of kMaxArcPieces + 1 points.
constexpr uint32_t kMaxArcPieces = 64;

// The result lies between -pi and pi, so an arc that crosses the negative x axis gets an end angle
// below its start. Callers add a full turn in that case.
float AngleOf(const znVector2& v) {
  return static_cast<float>(std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)));
}


// The cap keeps the loops in RenderBandElement inside their arrays: with 64 pieces the last index
// is 64, the last of 65 points.
uint32_t ArcPieces(float radius, float a0, float a1) {
  return std::min(GetArcSegmentsCount(radius, a0, a1), kMaxArcPieces);
}

}  // namespace

GOGyroPolyline::GOGyroPolyline() = default;

// Pairs with the registration in InitGO, so that no pointer to a destroyed band stays registered.
GOGyroPolyline::~GOGyroPolyline() { UnregisterShadowyObject(this); }

bool GOGyroPolyline::Describe() {
  if (!GOPolyline::Describe()) return false;
  SetName("GOGyroPolyline");
  AddField("bDoubleSide", &GOGyroPolyline::bDoubleSide, false, false);
  AddField("round_ends", &GOGyroPolyline::round_ends, false, false);
  AddField("textureRatio", &GOGyroPolyline::textureRatio, false, 1.0f);
  AddField("adjust_texscale", &GOGyroPolyline::adjust_texscale, false, true);
  AddField("tex", &GOGyroPolyline::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("width", &GOGyroPolyline::width, false, 0.5f);
  AddField("displacement", &GOGyroPolyline::displacement, false, 0.0f);
  AddField("rib_depth", &GOGyroPolyline::rib_depth, false, 4.0f);
  AddField("rib_uscale", &GOGyroPolyline::rib_uscale, false, 1.0f);
  AddField("rib_vscale", &GOGyroPolyline::rib_vscale, false, 1.0f);
  AddField("rib_col", &GOGyroPolyline::rib_col, false, ColorWhite);
  AddField("rib_vis", &GOGyroPolyline::rib_vis, false, false);
  AddField("rib_tex", &GOGyroPolyline::rib_tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("receives_shadow", &GOGyroPolyline::receives_shadow, false, false);
  AddField("u_offset", &GOGyroPolyline::u_offset, true, 0.0f);
  return true;
}

bool GOGyroPolyline::CheckFields() {
  // The edges become collision shapes and the depth a sort key: nothing here may be NaN.
  if (!AllFinite("Ribbon", {{"width", width},         {"displacement", displacement}, {"textureRatio", textureRatio},
                           {"rib_depth", rib_depth}, {"rib_uscale", rib_uscale},     {"rib_vscale", rib_vscale}}))
    return false;
  // Two finite floats can still multiply to infinity, 1e30 by 1e30 for one. These are the same two
  // products that GenEdges uses as offsets.
  if (std::isfinite(width * displacement) && std::isfinite((displacement - 1) * width)) return true;
  EngineMessage("Ribbon: \"width\" %g and \"displacement\" %g put its edges out of range\n", width,
                displacement);
  return false;
}

void GOGyroPolyline::InitGO() {
  GOPolyline::InitGO();
  RegisterShadowyObject(this);
}

// The ribs reach back from z by rib_depth: z 0 and depth 4 give the range -4 to 0.
std::pair<float, float> GOGyroPolyline::GetZRange() {
  return rib_vis ? std::make_pair(z - rib_depth, z) : std::make_pair(z, z);
}

// ---- outline ------------------------------------------------------------------------------

GOPolylineBase::Arc GOGyroPolyline::MakeEndCapArc(const znVector2& p, const znVector2& q) {
  // The arc starts at q and ends at p with rising angle, while the outline is travelled from p to
  // q. That is the case side 1 stands for, here and in RenderRibs.
  Arc arc;
  arc.back = 1;
  arc.side = 1;
  arc.centre = (p + q) * 0.5f;
  arc.radius = (arc.centre - p).Length();
  arc.a0 = AngleOf(q - p);
  arc.a1 = AngleOf(p - q);
  // With q straight above p, a0 is pi/2 and a1 is -pi/2; the added turn makes a1 3pi/2, a half
  // circle and not a sweep backwards.
  if (arc.a0 > arc.a1) arc.a1 += 2 * kPi;
  return arc;
}

void GOGyroPolyline::AddFlatEndCap(const znVector2& p, const znVector2& q) {
  const float len = (q - p).Length();
  // The ends coincide when the band has no width; the zero vector avoids dividing by a length of
  // 0.
  const znVector2 d = len > 0 ? (q - p) / len : znVector2();
  const znVector2 n = d.PerpCW();
  Segment s;
  s.back = 1;
  s.a = p;
  s.b = q;
  segments.push_back(s);
  // The two sharp corners, so that the wheel meets the cap's ends as points.
  auto corner = [&](const znVector2& at, const znVector2& from, const znVector2& to) {
    Arc arc;
    arc.back = 1;
    arc.side = 1;
    arc.centre = at;
    arc.a0 = AngleOf(from);
    arc.a1 = AngleOf(to);
    // Keeps the sweep rising: from 170 to -100 degrees becomes 170 to 260, a quarter turn.
    if (arc.a1 < arc.a0) arc.a1 += 2 * kPi;
    arcs.push_back(arc);
  };
  corner(p, n, -d);
  corner(q, d, n);
}

GOGyroPolyline::BandEdges GOGyroPolyline::GenEdges() const {
  BandEdges edges;
  // The two offsets always differ by the width. Width 2 with displacement 0.5 gives 1 and -1, and
  // with displacement 0 it gives 0 and -2, which leaves the left edge on the node line.
  edges.left = GenComponents(width * displacement);
  edges.right = GenComponents((displacement - 1) * width);
  // The smaller size, so that one index is valid in both edges.
  edges.count = std::min(edges.left.size(), edges.right.size());
  edges.closed = IsClosed();
  return edges;
}

void GOGyroPolyline::GenComponents() {
  segments.clear();
  arcs.clear();
  const BandEdges edges = GenEdges();
  const std::vector<XComp>& left = edges.left;
  const std::vector<XComp>& right = edges.right;
  const size_t m = edges.count;
  const bool closed = edges.closed;
  // The caps below read right[0] and left[m - 1], which need at least one record.
  if (m == 0) return;
  // The left edge along the direction of travel, the right edge back against it.
  for (int back = 0; back < 2; ++back) {
    const std::vector<XComp>& edge = back ? right : left;
    for (size_t i = 0; i < m; ++i) {
      if (edge[i].hasArc) {
        arcs.push_back(edge[i].arc);
        arcs.back().back = static_cast<uint8_t>(back);
        // A set side means that the arc is travelled from a1 back to a0. The right edge is run
        // against the direction of travel, so each of its arcs changes over.
        if (back) arcs.back().side = 1 - arcs.back().side;
      }
      // The last corner of an open band has no successor. In a closed one the index wraps: with
      // four corners, corner 3 joins corner 0.
      if (i + 1 >= m && !closed) continue;
      const size_t j = (i + 1) % m;
      // Corners that touch leave no straight piece between them. Written as a negated comparison,
      // the test also drops a length that is NaN.
      if (!((edge[j].a - edge[i].b).Length() > kEps)) continue;
      Segment s;
      s.back = static_cast<uint8_t>(back);
      // A straight piece lies between the end of corner i and the start of corner j. On the right
      // edge its ends are swapped, so that it runs backwards like the rest of that edge.
      s.a = back ? edge[j].a : edge[i].b;
      s.b = back ? edge[i].b : edge[j].a;
      segments.push_back(s);
    }
  }
  // A loop has two separate outlines and no ends to cap.
  if (closed) return;
  // The start is capped from right to left and the end from left to right. Both caps bulge to the
  // left of their own direction, which is outwards from the band at either end, and together with
  // the edges they run once around the outline.
  if (round_ends) {
    arcs.push_back(MakeEndCapArc(right[0].b, left[0].b));
    arcs.push_back(MakeEndCapArc(left[m - 1].a, right[m - 1].a));
  } else {
    AddFlatEndCap(right[0].b, left[0].b);
    AddFlatEndCap(left[m - 1].a, right[m - 1].a);
  }
}

// ---- band ---------------------------------------------------------------------------------

void GOGyroPolyline::GenGraphics(std::vector<GraphicsElement>& list) {
  list.clear();
  const BandEdges edges = GenEdges();
  const std::vector<XComp>& left = edges.left;
  const std::vector<XComp>& right = edges.right;
  const size_t m = edges.count;
  const bool closed = edges.closed;
  if (m == 0) return;
  // Flat ends need no element of their own, as the band's last piece already stops there.
  const bool caps = !closed && round_ends;
  // Goes in before the corners, since the starts summed up at the end follow the order of the
  // list.
  if (caps) list.push_back(MakeEndCapGraphics(right[0].b, left[0].b, col));
  for (size_t i = 0; i < m; ++i) {
    if (left[i].hasArc && right[i].hasArc) {
      // Both edges turn around one centre; the larger arc is the outer side of the ring.
      const Arc* outer = &left[i].arc;
      const Arc* inner = &right[i].arc;
      if (inner->radius > outer->radius) std::swap(outer, inner);
      if (outer->radius > kEps) {
        GraphicsElement e;
        // The outer arc's angles are passed for both edges, so that inner and outer points pair up
        // on the same ray from the centre. The inner centre goes along for the case where that
        // edge has shrunk to a point.
        e.Arc(outer->centre, inner->centre, inner->radius, outer->radius, outer->a0, outer->a1,
              outer->a0, outer->a1, col);
        e.reverse = outer->side;
        list.push_back(e);
      }
    }
    if (i + 1 >= m && !closed) continue;
    const size_t j = (i + 1) % m;
    // One edge with some length is enough: in a tight bend the other may shrink to a point, and
    // the piece left between them is still a triangle to fill.
    if ((left[j].a - left[i].b).Length() > kEps || (right[j].a - right[i].b).Length() > kEps) {
      GraphicsElement e;
      e.Segment(left[i].b, left[j].a, right[i].b, right[j].a, col);
      list.push_back(e);
    }
  }
  if (caps) list.push_back(MakeEndCapGraphics(left[m - 1].a, right[m - 1].a, col));
  // Each element starts where the one before it ends: lengths 2, 3 and 1 give starts 0, 2 and 5.
  // The texture runs on across the joints because of this.
  float start = 0;
  for (GraphicsElement& e : list) {
    e.start = start;
    start += e.GetLength();
  }
}

// The box stays in node space; GetAABB adds offset, so a moving band needs no new box.
void GOGyroPolyline::CalcAABB() {
  bbox = AABB2::Empty();
  for (const GraphicsElement& e : graphics) {
    bbox.Add(e.GetAABB());
    if (e.kind != GraphicsElement::kArc) continue;
    // The band is drawn around c1 out to r2; where the inner edge collapsed, c2 is the point
    // the inner side fans from, and the element's own box is around that point instead.
    bbox.Add(AABB2::FromArc(e.c1, e.r2, e.a2, e.b2));
    if (e.r1 < kEps) bbox.Add(e.c2);
  }
}

// The order matters: the box is measured from the elements. GenGraphics is virtual, so a
// subclass's own elements are measured too.
void GOGyroPolyline::Adjust() {
  GOPolyline::Adjust();
  GenGraphics(graphics);
  CalcAABB();
}

// ---- drawing ------------------------------------------------------------------------------

float GOGyroPolyline::BandTexScale() const {
  // Width 0.5 and textureRatio 2 give one repeat per unit. Over a band 3.4 long, adjust_texscale
  // rounds the 3.4 repeats up to 4, and k becomes 4 / 3.4, about 1.18.
  float k = 1 / (width * textureRatio);
  if (adjust_texscale) {
    float total = 0;
    for (const GraphicsElement& e : graphics) total += e.GetLength();
    // Whole repeats over the band; a band of no length has nothing to stretch.
    k = total > 0 ? std::ceil(k * total) / total : 1;
  }
  // A width or textureRatio of 0 makes k infinite; 1 is used in its place.
  return std::isfinite(k) ? k : 1;
}

void GOGyroPolyline::RenderBandElement(Renderer* r, const GraphicsElement& e, float k) const {
  // Only the start is wrapped, and the end is counted on from it. A start at 5.25 repeats becomes
  // 0.25, and an element two repeats long then ends at 2.25, so its length in texture is kept.
  float u0 = std::fmod(k * e.start + u_offset, 1.0f);
  float u1 = u0 + k * e.GetLength();
  // Arc points are laid out from a2 to b2 whichever way the band travels, so for a reversed
  // element u has to fall along them.
  if (e.reverse) std::swap(u0, u1);
  if (!std::isfinite(u0) || !std::isfinite(u1)) return;
  auto at = [this](const znVector2& p) { return znVector3(p.x + offset.x, p.y + offset.y, z); };

  if (e.kind == GraphicsElement::kSegment) {
    if (!Finite(e.p1) || !Finite(e.p2) || !Finite(e.p3) || !Finite(e.p4)) return;
    const znVector2 d = (e.p2 - e.p1).Normalized();
    // The right edge's texture runs ahead or behind by how far its corners lie along the left.
    const znVector2 uv1(u0, tex_v0), uv2(u1, tex_v0);
    // If p3 lies 0.5 behind p1 along the band and k is 1, its u is 0.5 lower. This keeps the
    // texture from shearing where the ends are cut at a slant.
    const znVector2 uv3(u0 + k * (e.p3 - e.p1).Dot(d), tex_v1);
    const znVector2 uv4(u1 + k * (e.p4 - e.p2).Dot(d), tex_v1);
    FillTriangleTex(r, at(e.p1), uv1, at(e.p2), uv2, at(e.p3), uv3, col);
    FillTriangleTex(r, at(e.p3), uv3, at(e.p2), uv2, at(e.p4), uv4, col);
    return;
  }
  if (e.kind != GraphicsElement::kArc) return;
  if (!Finite(e.c1) || !Finite(e.c2)) return;
  for (float f : {e.r1, e.r2, e.a1, e.b1, e.a2, e.b2})
    if (!std::isfinite(f)) return;
  // Counted on the outer arc, the longer one. The inner edge uses the same n, so that the points
  // pair up one to one.
  const uint32_t n = ArcPieces(e.r2, e.a2, e.b2);
  if (n == 0) return;
  znVector2 outer[kMaxArcPieces + 1];
  float u[kMaxArcPieces + 1];
  for (uint32_t i = 0; i <= n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    const float angle = e.a2 + (e.b2 - e.a2) * f;
    outer[i] = e.c1 + znVector2(std::cos(angle), std::sin(angle)) * e.r2;
    u[i] = u0 + (u1 - u0) * f;
  }
  // Whichever way the band turns, the left edge gets tex_v0 and the right edge tex_v1.
  const float v_out = u1 > u0 ? tex_v1 : tex_v0;
  // Where u rises with the angle the band travels counterclockwise and its outer side is the right
  // edge; travelling the other way swaps the two.
  const float v_in = u1 > u0 ? tex_v0 : tex_v1;
  // With the inner edge shrunk to a point there is no ring to fill, so the pieces become a fan
  // around c2.
  if (e.r1 < kEps) {
    for (uint32_t i = 0; i < n; ++i)
      FillTriangleTex(r, at(e.c2), {u[i], v_in}, at(outer[i]), {u[i], v_out}, at(outer[i + 1]),
                      {u[i + 1], v_out}, col);
    return;
  }
  znVector2 inner[kMaxArcPieces + 1];
  for (uint32_t i = 0; i <= n; ++i) {
    const float angle = e.a1 + (e.b1 - e.a1) * (static_cast<float>(i) / static_cast<float>(n));
    inner[i] = e.c1 + znVector2(std::cos(angle), std::sin(angle)) * e.r1;
  }
  for (uint32_t i = 1; i <= n; ++i) {
    FillTriangleTex(r, at(outer[i - 1]), {u[i - 1], v_out}, at(outer[i]), {u[i], v_out},
                    at(inner[i - 1]), {u[i - 1], v_in}, col);
    FillTriangleTex(r, at(outer[i]), {u[i], v_out}, at(inner[i]), {u[i], v_in}, at(inner[i - 1]),
                    {u[i - 1], v_in}, col);
  }
}

// The caller sets the texture first. k comes in as an argument so that the band's length is summed
// once per drawing and not once per element.
void GOGyroPolyline::RenderBand(Renderer* r, float k) const {
  for (const GraphicsElement& e : graphics) RenderBandElement(r, e, k);
}

void GOGyroPolyline::RenderRibs(Renderer* r) const {
  const float zf = z, zb = z - rib_depth;
  // One wall piece from a to b, texture u from ua to ub, v 0 at the front.
  auto wall = [&](znVector2 a, znVector2 b, float ua, float ub) {
    a += offset;
    b += offset;
    const znVector3 af(a.x, a.y, zf), ab(a.x, a.y, zb), bf(b.x, b.y, zf), bb(b.x, b.y, zb);
    FillTriangleTex(r, af, {ua, 0}, bf, {ub, 0}, ab, {ua, rib_vscale}, rib_col);
    FillTriangleTex(r, ab, {ua, rib_vscale}, bf, {ub, 0}, bb, {ub, rib_vscale}, rib_col);
  };
  const bool closed = IsClosed();
  float u = 0;
  // Lets u restart just once, at the first back component; the later ones carry on from there. An
  // open band never restarts, as its outline is a single loop through the caps.
  bool restarted = false;
  for (const Component* c : components) {
    float us = u;
    // The back loop of a closed band is a wall of its own.
    if (c->back && closed && !restarted) {
      restarted = true;
      us = 0;
    }
    if (c->type == kComponentSegment) {
      const auto* s = static_cast<const Segment*>(c);
      const float ue = us + (s->b - s->a).Length() * rib_uscale;
      // u is advanced only after this test, so one component that is out of range can't spoil the
      // texture of those after it.
      if (!std::isfinite(ue)) continue;
      u = ue;
      wall(s->a, s->b, us, u);
      continue;
    }
    ZN_CHECK_MSG(c->type == kComponentArc, "c->type == kComponentArc");
    const auto* a = static_cast<const Arc*>(c);
    // Arc length is sweep times radius: a half turn of radius 2 adds about 6.28 at rib_uscale 1,
    // and a sharp corner of radius 0 adds nothing.
    const float ue = us + (a->a1 - a->a0) * a->radius * rib_uscale;
    if (!std::isfinite(ue) || !Finite(a->centre) || !std::isfinite(a->a0)) continue;
    u = ue;
    // The points below go from a0 to a1. With side set the outline is travelled the other way, so
    // u starts at its end value and falls.
    const float from = a->side ? u : us, to = a->side ? us : u;
    const uint32_t n = ArcPieces(a->radius, a->a0, a->a1);
    znVector2 prev = a->centre + znVector2(std::cos(a->a0), std::sin(a->a0)) * a->radius;
    for (uint32_t i = 1; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      const float fp = static_cast<float>(i - 1) / static_cast<float>(n);
      const float angle = a->a0 + (a->a1 - a->a0) * f;
      const znVector2 p = a->centre + znVector2(std::cos(angle), std::sin(angle)) * a->radius;
      wall(prev, p, from + (to - from) * fp, from + (to - from) * f);
      prev = p;
    }
  }
}

void GOGyroPolyline::RenderOutlineView(Renderer* r, uint32_t flags) const {
  const VIColor dim = ColorScale(col, 0.5f);
  auto outline = [&](float depth) {
    for (const Segment& s : segments) {
      const VIColor c = s.back ? dim : col;
      RenderLine(r, s.a + offset, s.b + offset, c, c, depth, depth);
    }
    for (const Arc& a : arcs)
      if (a.radius > kEps)
        RenderArc(r, a.centre + offset, a.radius, a.a0, a.a1, a.back ? dim : col,
                  kOutlineArcPieces, depth);
  };
  outline(z);
  if (!(flags & kRenderFlagPerspective) || !rib_vis) return;
  outline(z - rib_depth);
  // These depth lines stand at the nodes themselves, not on the edges of the band.
  for (const gePolylineNode& n : nodes) {
    const znVector2 p = NodePos(n) + offset;
    RenderLine(r, p, p, col, col, z, z - rib_depth);
  }
}

void GOGyroPolyline::Render(Renderer* r) {
  const uint32_t flags = r->GetU32(kRKeyFlags);
  // RenderBasic draws such a band only under the debug flag. Passing bDoubleSide limits the view
  // to the components that auxPhysics lets become collision shapes.
  if (!enabled || (!bVisible && !rib_vis)) {
    RenderBasic(r, bDoubleSide);
    return;
  }
  if (flags & kRenderFlagOutline) {
    RenderOutlineView(r, flags);
    return;
  }
  const float k = BandTexScale();
  if (bVisible) {
    r->SetTexture(tex);
    RenderBand(r, k);
  }
  // The walls run straight along z, so without perspective they would be seen edge-on.
  if ((flags & kRenderFlagPerspective) && rib_vis) {
    r->SetTexture(rib_tex);
    RenderRibs(r);
  }
}

// ---- shadows ------------------------------------------------------------------------------

void GOGyroPolyline::DeclareShadowyItems(IShadowProcessor* processor) {
  if (!receives_shadow || !enabled || !rib_vis) return;
  // Handed over at once, not one call each.
  static thread_local std::vector<ShadowItem> batch;
  // The buffer outlives the call to save allocations, so the items of the previous band have to go
  // first.
  batch.clear();
  for (const Component* c : components) {
    ShadowItem item;
    if (c->type == kComponentSegment) {
      const auto* s = static_cast<const Segment*>(c);
      item.type = ShadowItem::kSegment;
      item.x = s->a.x + offset.x;
      item.y = s->a.y + offset.y;
      item.c = s->b.x + offset.x;
      item.d = s->b.y + offset.y;
    } else if (c->type == kComponentArc) {
      const auto* a = static_cast<const Arc*>(c);
      item.type = ShadowItem::kArc;
      item.x = a->centre.x + offset.x;
      item.y = a->centre.y + offset.y;
      // c and d hold the second end of a segment, but the two angles of an arc.
      item.c = a->a0;
      item.d = a->a1;
      item.r = a->radius;
      item.upper = a->side;
    } else {
      continue;
    }
    batch.push_back(item);
  }
  processor->AddItems(batch.data(), batch.size());
}

}  // namespace Zarnith

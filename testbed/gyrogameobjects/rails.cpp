/*
 * Gives three kinds of rail their motion on top of a shared polyline band. The accelerator and the
 * animated rail only change texture coordinates in Update and leave drawing to the base. The burn
 * rail moves a front t along the band and draws it in two parts that meet there, which needs the
 * rail_length that Adjust sums. Each CheckFields asks its base first and then tests its own
 * numbers.
 */
#include "testbed/gyrogameobjects/rails.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/triangulation/arcs.h"
#include "engine/util/finite.h"

namespace Zarnith {

namespace {

constexpr uint32_t kNotifyBurn = 1;
// Marks a string field that names a level object, as the polylines' pos_var.
constexpr uint32_t kNameFlags = 2;
// An arc is drawn in at most this many pieces, so its points fit fixed arrays.
constexpr uint32_t kMaxArcPieces = 64;

bool Finite(const znVector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---- accelerator ------------------------------------------------------------------------------

bool GOAccelerator::Describe() {
  if (!GOGyroPolyline::Describe()) return false;
  SetName("GOAccelerator");
  AddField("speed", &GOAccelerator::speed, false, 0.0f);
  AddField("acc", &GOAccelerator::acc, false, Json::Value(20));
  return true;
}

bool GOAccelerator::CheckFields() {
  // The wheel takes both into its spin.
  return GOGyroPolyline::CheckFields() && AllFinite("GOAccelerator", {{"speed", speed}, {"acc", acc}});
}

void GOAccelerator::Update(float dt) {
  // Replaces the polyline's update: an accelerator never follows pos_var.
  u_offset = static_cast<float>(u_offset + static_cast<double>(speed) * dt * 0.25);
}

// ---- animated rail ----------------------------------------------------------------------------

bool GOAnimRail::Describe() {
  if (!GOGyroPolyline::Describe()) return false;
  SetName("GOAnimRail");
  AddField("n_frames", &GOAnimRail::n_frames, false, 1u);
  AddField("u_speed", &GOAnimRail::u_speed, false, 0.0f);
  AddField("frame_time", &GOAnimRail::frame_time, false, 0.1f);
  AddField("t", &GOAnimRail::t, true, 0.0f);
  AddField("cur_frame", &GOAnimRail::cur_frame, true, 0u);
  return true;
}

bool GOAnimRail::CheckFields() {
  if (!GOGyroPolyline::CheckFields() ||
      !AllFinite("GOAnimRail", {{"u_speed", u_speed}, {"frame_time", frame_time}}))
    return false;
  // The frame advance divides by both, from the update that runs during loading on.
  if (n_frames == 0) {
    EngineMessage("GOAnimRail: \"n_frames\" must be at least 1\n");
    return false;
  }
  if (!(frame_time > 0)) {
    EngineMessage("GOAnimRail: \"frame_time\" must be above 0\n");
    return false;
  }
  return true;
}

void GOAnimRail::Update(float dt) {
  GOPolyline::Update(dt);
  t += dt;
  u_offset += u_speed * dt;
  const float frames = static_cast<float>(n_frames);
  // The band shows one slice of the texture's height: frame 1 of 4 takes v from 0.25 to 0.5. The
  // slice is set before the frame advances, so a new frame shows from the next update on.
  tex_v0 = static_cast<float>(cur_frame) / frames;
  tex_v1 = static_cast<float>(cur_frame + 1) / frames;
  // One frame at most per update; the rest stays in t.
  if (t >= frame_time) {
    // Whole frame times beyond the first are dropped, not caught up: with frame_time 0.1, a t of
    // 0.25 advances one frame and leaves 0.05.
    t = std::fmod(t, frame_time);
    cur_frame = (cur_frame + 1) % n_frames;
  }
}

// ---- burn rail --------------------------------------------------------------------------------

bool GOBurnRail::Describe() {
  if (!GOGyroPolyline::Describe()) return false;
  SetName("GOBurnRail");
  AddField("burn_speed", &GOBurnRail::burn_speed, false, Json::Value(1));
  AddField("listener", &GOBurnRail::listener, false, std::string(), kNameFlags);
  AddField("notify_param", &GOBurnRail::notify_param, false, 0u);
  AddField("tex2", &GOBurnRail::tex2, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("t", &GOBurnRail::t, true, 0.0f);
  AddField("state", &GOBurnRail::state, true, kIntact);
  return true;
}

bool GOBurnRail::CheckFields() {
  return GOGyroPolyline::CheckFields() && AllFinite("GOBurnRail", {{"burn_speed", burn_speed}});
}

bool GOBurnRail::InitStatic() {
  if (!GOGyroPolyline::InitStatic()) return false;
  // A negative speed becomes 0, so the front never runs backwards; a lit rail of some length then
  // stays burning.
  burn_speed = std::max(burn_speed, 0.0f);
  return true;
}

void GOBurnRail::Adjust() {
  GOGyroPolyline::Adjust();
  // Starts again from 0, so a repeated Adjust does not add to the old length.
  rail_length = 0;
  for (const GraphicsElement& e : graphics) rail_length += e.GetLength();
}

void GOBurnRail::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code != kNotifyBurn) {
    GOGyroPolyline::ProcessNotification(sender, code, param);
    return;
  }
  // Only an intact rail catches fire; a repeated notification neither restarts the front nor
  // relights a burnt rail.
  if (state == kIntact) state = kBurning;
}

void GOBurnRail::Update(float dt) {
  GOPolyline::Update(dt);
  if (state != kBurning) return;
  t += dt * burn_speed;
  // A rail of length 10 at burn_speed 2 gets past this after 5 seconds; one of length 0 does so on
  // its first burning update.
  if (!(t >= rail_length)) return;
  // Leaving kBurning before sending is what limits the message to one, and it happens even with no
  // listener or level.
  state = kBurnt;
  if (listener.empty() || !level) return;
  SendNotification(level->GetNamedObject(listener), notify_param, 0);
}

void GOBurnRail::Render(Renderer* r) {
  // With t = 4 on a rail of length 10, tex2 covers 0 to 4 and tex covers 4 to 10. Each call has
  // one limit at an end of the band, which keeps RenderFragment's rule of at most one cut in an
  // element.
  if (t > 0) RenderFragment(r, 0, t, tex2);
  if (rail_length > t) RenderFragment(r, t, rail_length, tex);
}

void GOBurnRail::RenderFragment(Renderer* r, float from, float to, unsigned int texture) {
  if (!bVisible) return;
  r->SetTexture(texture);
  // Texture repeats per unit of length: width 2 and textureRatio 4 give 1/8. A zero product would
  // give infinity, hence the fallback to 1.
  float ku = 1 / (width * textureRatio);
  if (!std::isfinite(ku)) ku = 1;
  auto at = [this](const znVector2& p) { return znVector3(p.x + offset.x, p.y + offset.y, z); };
  for (const GraphicsElement& e : graphics) {
    const float s = e.start, len = e.GetLength(), end = s + len;
    // Nothing to draw, and nothing to divide by.
    if (!(len > 0) || from >= end) continue;
    // Relies on the elements being ordered by start: once one begins at or past the limit, so do
    // the rest.
    if (to <= s) break;
    // Dropping whole repeats keeps u small however far the texture has scrolled. u1 builds on the
    // wrapped u0, so u does not jump back inside an element.
    const float u0 = std::fmod(ku * s + u_offset, 1.0f), u1 = u0 + ku * len;
    if (!std::isfinite(u0) || !std::isfinite(u1)) continue;
    if (e.kind == GraphicsElement::kSegment) {
      znVector2 p1 = e.p1, p2 = e.p2, p3 = e.p3, p4 = e.p4;
      float ua = u0, ub = u1;
      if (from > s) {
        // For an element from 2 to 10 and a front at 4, f is 0.25. Both edges and u are cut at
        // that same share here and in the branch below, so the burnt and unburnt parts join
        // without a gap.
        const float f = (from - s) / len;
        p1 = p1 + (p2 - p1) * f;
        p3 = p3 + (p4 - p3) * f;
        ua = ua + (ub - ua) * f;
      } else if (to < end) {
        const float f = (to - s) / len;
        p2 = p1 + (p2 - p1) * f;
        p4 = p3 + (p4 - p3) * f;
        ub = ua + (ub - ua) * f;
      }
      if (!Finite(p1) || !Finite(p2) || !Finite(p3) || !Finite(p4)) continue;
      FillTriangleTex(r, at(p1), {ua, 0}, at(p2), {ub, 0}, at(p3), {ua, 1}, col);
      FillTriangleTex(r, at(p3), {ua, 1}, at(p2), {ub, 0}, at(p4), {ub, 1}, col);
      continue;
    }
    if (e.kind != GraphicsElement::kArc) continue;
    if (!Finite(e.c1) || !std::isfinite(e.r1) || !std::isfinite(e.r2) || !std::isfinite(e.a2) ||
        !std::isfinite(e.b2))
      continue;
    // th0 is the angle where the band enters the arc and th1 where it leaves, so the cuts below
    // work in the order of travel, as they do for a segment.
    float th0 = e.reverse ? e.b2 : e.a2, th1 = e.reverse ? e.a2 : e.b2;
    float w0 = u0, w1 = u1;
    if (from > s) {
      const float f = (from - s) / len;
      th0 = th0 + (th1 - th0) * f;
      w0 = w0 + (w1 - w0) * f;
    } else if (to < end) {
      const float f = (to - s) / len;
      th1 = th0 + (th1 - th0) * f;
      w1 = w0 + (w1 - w0) * f;
    }
    // Back to order by angle for the subdivision; u is swapped along with it, so each angle keeps
    // its own u.
    const float th_lo = e.reverse ? th1 : th0, th_hi = e.reverse ? th0 : th1;
    const float u_lo = e.reverse ? w1 : w0, u_hi = e.reverse ? w0 : w1;
    const uint32_t n = std::min(GetArcSegmentsCount(e.r2, th_lo, th_hi), kMaxArcPieces);
    // Without pieces there is nothing to draw, and the loop below would divide by zero.
    if (n == 0) continue;
    // On a reversed arc u falls as the angle rises and the outer edge changes its side of the
    // travel direction. Swapping v with it keeps the same edge of the texture on the same side of
    // the rail.
    const float v_outer = u_hi > u_lo ? 1.0f : 0.0f, v_inner = 1 - v_outer;
    // n pieces have n + 1 boundaries, so the limit of 64 pieces needs 65 entries.
    znVector2 outer[kMaxArcPieces + 1], inner[kMaxArcPieces + 1];
    float u[kMaxArcPieces + 1];
    for (uint32_t i = 0; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      const float th = th_lo + (th_hi - th_lo) * f;
      const znVector2 dir(std::cos(th), std::sin(th));
      outer[i] = e.c1 + dir * e.r2;
      inner[i] = e.c1 + dir * e.r1;
      u[i] = u_lo + (u_hi - u_lo) * f;
    }
    for (uint32_t i = 1; i <= n; ++i) {
      // Each piece is a four-cornered patch between neighbouring boundaries, split into two
      // triangles along the line from the outer point i to the inner point i - 1.
      FillTriangleTex(r, at(outer[i - 1]), {u[i - 1], v_outer}, at(outer[i]), {u[i], v_outer}, at(inner[i - 1]),
                      {u[i - 1], v_inner}, col);
      FillTriangleTex(r, at(outer[i]), {u[i], v_outer}, at(inner[i]), {u[i], v_inner}, at(inner[i - 1]),
                      {u[i - 1], v_inner}, col);
    }
  }
}

}  // namespace Zarnith

// What the wheel shows: sparks, the gyro ring and blades, the visible wheel, the control arrows.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/render/draw.h"
#include "engine/render/special_renderers.h"
#include "engine/util/random.h"
#include "testbed/gyrogameobjects/wheel.h"

namespace Zarnith {

namespace {

constexpr VIColor kSparkColour{255, 224, 127, 255};
constexpr VIColor kRimColour{127, 127, 255, 255};
constexpr float kSparkSlip = 5;

// Scales x by sx about p.
znAffineTransform2 ScaleXAbout(const znVector2& p, float sx) {
  // The shift keeps p in place: with p.x at 4 and sx 0.5, x = 4 stays and x = 6 moves to 5.
  return znAffineTransform2(znMatrix22(sx, 0, 0, 1), p.x - sx * p.x, 0);
}

// Stretches by 1 + k along the unit d and by 1 - k across it, about p.
znAffineTransform2 StretchAbout(const znVector2& p, const znVector2& d, float k) {
  // d must have unit length, or the matrix would scale by more than k asks for. A k of 0.2
  // stretches to 1.2 along d and shrinks to 0.8 across it.
  const float a = 1 + k, b = 1 - k;
  // R diag(a, b) R^-1 with R = [[d.x, -d.y], [d.y, d.x]].
  const float m00 = a * d.x * d.x + b * d.y * d.y;
  const float m01 = (a - b) * d.x * d.y;
  const float m11 = a * d.y * d.y + b * d.x * d.x;
  const znMatrix22 m(m00, m01, m01, m11);
  const znVector2 moved = m * p;
  // Adding p minus its own image brings p back to where it was.
  return znAffineTransform2(m, p.x - moved.x, p.y - moved.y);
}

VertexC V(const znVector2& p, float z, VIColor c) { return VertexC{p.x, p.y, z, c}; }

// A closed outline through the points, in order.
void Outline(Renderer* r, std::initializer_list<znVector2> pts, float z, VIColor c) {
  const znVector2* first = pts.begin();
  for (const znVector2* p = first; p != pts.end(); ++p) {
    // The last point joins up with the first.
    const znVector2* next = p + 1 == pts.end() ? first : p + 1;
    r->Line(V(*p, z, c), V(*next, z, c));
  }
}

}  // namespace

// ---- sparks ----------------------------------------------------------------------------------

void Spark::Update(const znVector2& g, float dt) {
  // The trail shifts before the spark moves, so trail[2] holds the position just left and the
  // three drawn segments cover the last three updates.
  trail[0] = trail[1];
  trail[1] = trail[2];
  trail[2] = pos;
  vel += g * dt;
  pos += vel * dt;
  t += dt;
}

uint8_t Spark::Alpha() const {
  if (t > kLife) return 0;
  // Falls from 1 at 0.25 s through 0.5 at 0.375 s to 0 at 0.5 s, meeting the two constant
  // stretches without a jump.
  if (t > kLife / 2) return FtoU8(2 - 4 * t);
  return 255;
}

void Spark::Render(Renderer* r) const {
  const VIColor c = ColorSetAlpha(kSparkColour, Alpha());
  RenderLine(r, trail[0], trail[1], c, c, 1.0f, 1.0f);
  RenderLine(r, trail[1], trail[2], c, c, 1.0f, 1.0f);
  RenderLine(r, trail[2], pos, c, c, 1.0f, 1.0f);
}

// The list owns the new spark; ProcessSparks frees it when its time is up, ClearSparks when the
// wheel is reset or destroyed.
void GOGyroWheel::AddSpark(const znVector2& pos, const znVector2& vel) { sparks.push_back(new Spark(pos, vel)); }

// Adds at most one spark per update, then ages them all, the new one included.
void GOGyroWheel::ProcessSparks(float dt) {
  if (!midair) {
    const float a = Rnd(kPi / 4);
    if (std::fabs(slip) > kSparkSlip) {
      // Follows the slide along tan with its sign, tilted away from the surface by the angle a.
      // The factor k then scales the speed down at random.
      const znVector2 dir = norm * (std::fabs(slip) * std::sin(a)) + tan * (slip * std::cos(a));
      const float k = Rnd(0.5f) + 0.5f;
      AddSpark(cs.phys.pos - norm * r, dir * k);
    }
  }
  // Closes the gaps in place: kept cannot overtake the reading position, so a write lands on an
  // entry already handled, and the order of the survivors is kept.
  size_t kept = 0;
  for (Spark* s : sparks) {
    s->Update(g, dt);
    if (s->IsDead()) delete s;
    else sparks[kept++] = s;
  }
  sparks.resize(kept);
}

void GOGyroWheel::ClearSparks() {
  for (Spark* s : sparks) delete s;
  sparks.clear();
}

// ---- drawing ---------------------------------------------------------------------------------

void RenderCircleLt(Renderer* r, const znVector2& centre, float radius, VIColor colour, uint32_t n, float z,
                    const znVector2& light) {
  // Also guards the division below.
  if (n == 0) return;
  const float step = 2 * kPi / n;
  const float len = light.Length();
  const znVector2 l = len > 0 ? light / len : znVector2(0, 0);
  auto end = [&](uint32_t k) {
    const float a = k * step;
    const double f = 0.7 * (std::cos(a) * l.x + std::sin(a) * l.y) + 0.3;
    return V(centre + znVector2(std::cos(a), std::sin(a)) * radius, z, ColorScale(colour, float(f)));
  };
  // The last segment ends at a full turn, which closes the circle.
  for (uint32_t i = 0; i < n; ++i) r->Line(end(i), end(i + 1));
}

void GOGyroWheel::Render(Renderer* rr) {
  const znVector2 p = cs.phys.pos;

  // The factor goes from 1 through 0 at half glow and back to 1, so a flip looks like the ring
  // turning over about its upright axis.
  TransformRenderer flip(rr, ScaleXAbout(p, std::fabs(std::cos(kPi * flip_glow))));
  VIColor c(95, 95, 255, 255);
  // The later assignment wins: type 1 is red whether coupled or not.
  if (decoupled) c = VIColor(0, 0, 255, 255);
  if (w_type == 1) c = VIColor(255, 63, 63, 255);
  FillPie(&flip, p, 2.0f, 2.5f, 0, 2 * kPi, c, c, 64, -0.5f);
  RenderCircleLt(&flip, p, 2.5f, kRimColour, 32, -0.4f, znVector2(-1, 1));
  RenderCircleLt(&flip, p, 2.0f, kRimColour, 32, -0.4f, znVector2(1, -1));
  // Blades with tails that grow with the spin, to pi/6 each at 30 rad/s.
  const VIColor c2 = ColorScale(c, 0.8f);
  const VIColor c2t = ColorSetAlpha(c2, 0);
  // At 15 rad/s s is 0.5 and each tail spans pi/12. The max keeps the tails from growing further
  // above 30 rad/s.
  const float s = std::max(0.0f, 1 - std::fabs(w) / 30);
  // Within a turn, so that the blades' angles keep their precision however long it spins.
  const float spin = std::fmod(theta, 2 * kPi);
  for (int i = 0; i < 4; ++i) {
    const float a = spin + i * kPi / 2;
    FillPie(&flip, p, 0.4f, 2.1f, a - (1 - s) * kPi / 6, a, c2t, c2, 16, -0.6f);
    FillPie(&flip, p, 0.4f, 2.1f, a, a + kPi / 6, c2, c2, 16, -0.6f);
    FillPie(&flip, p, 0.4f, 2.1f, a + kPi / 6, a + (2 - s) * kPi / 6, c2, c2t, 16, -0.6f);
  }
  // An arc that starts empty at the top and grows as the glow fades: half a turn at 0.5, nearly a
  // full one at the end. A positive boost runs counter-clockwise, a negative one clockwise.
  if (boost_glow != 0) {
    const VIColor y(255, 255, 0, 255), yt(255, 255, 0, 0);
    if (boost_glow > 0)
      FillPie(&flip, p, 2.1f, 2.4f, kPi / 2, kPi / 2 + (1 - boost_glow) * 2 * kPi, yt, y, 64, -0.39f);
    else
      FillPie(&flip, p, 2.1f, 2.4f, kPi / 2 - (1 + boost_glow) * 2 * kPi, kPi / 2, y, yt, 64, -0.39f);
  }

  if (jump_glow <= 0) jump_dir = znVector2(1, 0);
  // The glow starts at 0.2, so a jump draws the inner wheel 20% longer along the jump and 20%
  // narrower across it, easing back to round.
  TransformRenderer jump(rr, jump_glow > 0 ? StretchAbout(p, jump_dir, jump_glow) : znAffineTransform2());
  // The inner wheel turns by theta0 and the blades by theta, so the two visibly part while the
  // wheel is decoupled.
  const float turn = std::fmod(theta0, 2 * kPi);
  for (int k = 0; k < 4; ++k) {
    const VIColor q = k % 2 == 0 ? VIColor(0, 255, 144, 255) : VIColor(0, 144, 255, 255);
    FillPie(&jump, p, 0, 0.75f, turn + k * kPi / 2, turn + (k + 1) * kPi / 2, q, q, 8, -0.1f);
  }
  RenderCircleLt(&jump, p, 0.75f, ColorGray, 32, -0.05f, znVector2(-1, 1));

  for (const Spark* spark : sparks) spark->Render(rr);

  // In debug drawing, the contact normal at three times its length, shown while on the ground.
  if ((rr->GetU32(kRKeyFlags) & kRenderFlagDebug) && !midair)
    RenderLine(rr, p, p + norm * 3, ColorWhite, ColorWhite, 10, 10);
}

void GOGyroWheel::RenderParticles(Renderer* out) {
  if (w_type != 0) return;
  // Stays at 0.6 on the ground and reaches zero after 0.6 s in the air, the moment at which the
  // chance of a boost ends as well.
  const uint8_t alpha = FtoU8Clamped(0.6f - midair_time);
  if (alpha == 0) return;
  const znVector2 p = cs.phys.pos;
  const znVector2 n = norm;
  const znVector2 t(n.y, -n.x);
  const float s = 4 * r;

  // The spin: points along -t for a positive w, the way it drives the wheel when coupled.
  {
    const float z = 5.0f;
    const VIColor fill(255, 255, 0, alpha);
    // Every length scales with w, so the arrow turns round with its sign and shrinks to nothing at
    // zero. With r 0.75 and w 15, the tip lies 1.5 along -t, the head is 1.125 long and the shaft
    // ends 1.5 behind the centre.
    const float a = (-w / 15) * s * 0.5f, h = (-w / 20) * s * 0.5f, e = (-w / 20) * s * 0.2f;
    const znVector2 P0 = p + t * a;
    const znVector2 P1 = P0 - n * h - t * h, P6 = P0 + n * h - t * h;
    const znVector2 P2 = P0 - n * e - t * h, P5 = P0 + n * e - t * h;
    const znVector2 P4 = p - t * a - n * e, P3 = p - t * a + n * e;
    out->Triangle(V(P0, z, fill), V(P5, z, fill), V(P6, z, fill));
    out->Triangle(V(P0, z, fill), V(P2, z, fill), V(P5, z, fill));
    out->Triangle(V(P0, z, fill), V(P1, z, fill), V(P2, z, fill));
    out->Triangle(V(P2, z, fill), V(P3, z, fill), V(P5, z, fill));
    out->Triangle(V(P2, z, fill), V(P4, z, fill), V(P3, z, fill));
    // The points are listed in order round the edge, which is why P4 comes before P3. The outline
    // goes as soon as the wheel leaves the ground.
    if (midair_time == 0) Outline(out, {P0, P1, P2, P4, P3, P5, P6}, z + 0.1f, VIColor(255, 255, 224, 255));
  }

  if (base_speed != 0) {
    const float z = 5.5f;
    const VIColor fill(255, 0, 0, 160);
    // Uses the same scale as the spin arrow, so equal lengths mean the spin has reached the
    // accelerator's speed. At a base_speed of 15 the tip lies 1.5 along -t, and Q3 cuts a notch
    // into the tail 0.9 behind the centre.
    const float b = s * (-base_speed / 15), hb = 0.5f * b;
    const znVector2 Q0 = p + t * hb;
    const znVector2 Q1 = p - t * hb + n * 0.25f, Q2 = p - t * hb - n * 0.25f;
    const znVector2 Q3 = p - t * (0.3f * b);
    out->Triangle(V(Q0, z, fill), V(Q1, z, fill), V(Q3, z, fill));
    out->Triangle(V(Q0, z, fill), V(Q2, z, fill), V(Q3, z, fill));
    Outline(out, {Q0, Q1, Q3, Q2}, z + 0.1f, VIColor(255, 127, 127, 255));
  }
}

}  // namespace Zarnith

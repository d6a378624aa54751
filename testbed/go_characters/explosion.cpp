/*
 * Builds and draws a burst of particles that do not move. The constructor draws random values for
 * each star and line once and records the longest lifetime in t_end. Update only advances the
 * shared clock t, and Render derives each particle's size and opacity from t and its own lifetime,
 * so drawing changes no particle. Die asks the level to remove the object when the clock passes
 * t_end or a state is loaded.
 */
#include "testbed/go_characters/explosion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"
#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/util/mathutil.h"
#include "engine/util/random.h"
#include "engine/util/uvquad.h"

namespace Zarnith {

namespace {

constexpr const char* kTexture = "data/textures/particles.png";
constexpr float kLineAlpha = 0.7f;
constexpr float kLineHalfWidth = 0.075f;

const UVQuad kLineUV{{{0, 0}, {0.25f, 0}, {0.25f, 0.03125f}, {0, 0.03125f}}};
// One cell of a four by four division of the texture; the line's strip above is as wide but only
// an eighth as high.
const UVQuad kStarUV{{{0.25f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.5f}}};

}  // namespace

// With no particles and t_end at 0, an object made this way expires at its first update with a
// positive dt.
GOExplosion::GOExplosion() { tex_id.Set(kTexture, ZNRESCLASS_TEXTURE); }

GOExplosion::GOExplosion(znVector2 pos_, VIColor star_col, VIColor line_col, unsigned n_stars,
                         unsigned n_lines, float star_radius, float star_size, float line_len,
                         float star_life, float line_life)
    : pos(pos_), scs(n_stars), lines(n_lines) {
  for (Star& s : scs) {
    s.col = star_col;
    // The jitter is up to half the value either way: a star_life of 0.25 gives at most 0.375.
    s.t = RndJitt(star_life, 0.5f);
    s.pos = pos + RndCircle(star_radius);
    s.s1 = RndJitt(star_size, 0.5f);
    s.s2 = 2 * s.s1;
    // Half a turn is enough here, because a square turned by 180 degrees has the same outline; the
    // lines below need the full circle.
    const float a = Rnd(kPi);
    s.dir = znVector2(std::cos(a), std::sin(a));
    t_end = std::max(t_end, s.t);
  }
  for (Line& l : lines) {
    l.col = line_col;
    const float a = Rnd(2 * kPi);
    const float len = RndJitt(line_len, 0.5f);
    const znVector2 d(std::cos(a), std::sin(a));
    // The streak leaves the centre free: a length of 2 runs from 0.6 to 2.0 away from pos.
    l.p1 = pos + d * (0.3f * len);
    l.p2 = pos + d * len;
    l.t = RndJitt(line_life, 0.5f);
    t_end = std::max(t_end, l.t);
  }
  tex_id.Set(kTexture, ZNRESCLASS_TEXTURE);
}

GOExplosion::~GOExplosion() = default;

bool GOExplosion::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOExplosion");
  AddField("pos", &GOExplosion::pos, false, znVector2(0, 0));
  AddField("t_end", &GOExplosion::t_end, false, 0.0f);
  AddField("scs", &GOExplosion::scs, false, Json::Value(Json::arrayValue));
  AddField("lines", &GOExplosion::lines, false, Json::Value(Json::arrayValue));
  AddField("tex_id", &GOExplosion::tex_id, false, Json::Value(kTexture), ZNRESCLASS_TEXTURE);
  AddField("t", &GOExplosion::t, true, 0.0f);
  return true;
}

void GOExplosion::Update(float dt) {
  t += dt;
  // The comparison is strict, matching Render, which still draws a particle at exactly the end of
  // its lifetime.
  if (t > t_end) Die();
}

void GOExplosion::LoadState(ReadStream*, uint32_t mode) {
  ZN_CHECK_MSG(mode == 0, "mode == 0");
  Die();
}

void GOExplosion::Die() {
  if (dying) return;
  // Set before the request, so that a later Update or LoadState cannot ask for the removal again.
  dying = true;
  if (auto* lev = dynamic_cast<Level*>(GetLevel())) lev->DestroyObject(this, false);
}

void GOExplosion::Render(Renderer* r) {
  r->SetParticleTexture(tex_id);
  for (const Line& l : lines) {
    // A particle without a lifetime is never seen (and never divides by it).
    if (!(t <= l.t) || !(l.t > 0)) continue;
    const float fade = MathAuxF1(0.5f, t / l.t);
    const znVector2 d = l.p2 - l.p1;
    const float len = d.Length();
    // Two equal end points give a zero direction instead of a division by zero.
    const znVector2 dir = len > 0 ? d / len : d;
    const znVector2 c = (l.p1 + l.p2) * 0.5f;
    RenderParticle(r, znVector3(c.x, c.y, 0), len / 2, kLineHalfWidth, kLineUV,
                   ColorScaleAlpha(l.col, kLineAlpha * fade), dir);
  }
  for (const Star& s : scs) {
    // The negated comparisons also skip a lifetime that is not a number, which a plain t > s.t
    // would let through.
    if (!(t <= s.t) || !(s.t > 0)) continue;
    const float x = t / s.t;
    // The size grows linearly: from 0.2 to 0.4 it is 0.3 halfway through, and the quad is then
    // given 0.6.
    const float size = s.s1 + (s.s2 - s.s1) * x;
    RenderParticle(r, znVector3(s.pos.x, s.pos.y, 0), 2 * size, 2 * size, kStarUV,
                   ColorScaleAlpha(s.col, MathAuxF1(0.5f, x)), s.dir);
  }
}

GOExplosion* CreateMooExplosion(const znVector2& pos) {
  // The stars last longest here: up to 0.25 * 1.5 = 0.375 s, against 0.15 * 1.5 = 0.225 s for the
  // lines.
  return new GOExplosion(pos, ColorWhite, ColorWhite, 8, 10, 1.25f, 0.2f, 2.0f, 0.25f, 0.15f);
}

GOExplosion* CreateRespawnExplosion(const znVector2& pos) {
  const VIColor c = VIColorRGB(10, 0, 128);
  return new GOExplosion(pos, c, c, 3, 10, 0.5f, 0.25f, 2.0f, 1.2f, 0.8f);
}

}  // namespace Zarnith

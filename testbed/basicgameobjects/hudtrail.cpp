/*
 * Flies a row of fading particles along a spline and asks the level to destroy the trail once it
 * has run its course. Update advances only the head's progress; Render derives each particle's
 * place, size and alpha from it, so no particle has state of its own.
 */
#include "testbed/basicgameobjects/hudtrail.h"

#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/resource/resource.h"
#include "engine/util/curves.h"

namespace Zarnith {

namespace {
}  // namespace

GOHUDTrail::GOHUDTrail(ISpline* spline, float duration, const UVQuad& quad, float first_size, float last_size,
                       uint32_t count, float spacing, float z, bool owns_spline)
    : spline_(spline),
      duration_(duration),
      quad_(quad),
      first_size_(first_size),
      last_size_(last_size),
      count_(count),
      spacing_(spacing),
      owns_spline_(owns_spline),
      z_(z) {
  texture_.Set("data/textures/particles.png", ZNRESCLASS_TEXTURE);
}

GOHUDTrail::~GOHUDTrail() {
  // Without ownership, the caller must keep the spline alive as long as the trail.
  if (owns_spline_) delete spline_;
}

void GOHUDTrail::Update(float dt) {
  progress_ += dt / duration_;
  // The tail lags the head by (count - 1) steps; fewer than two particles are a head alone.
  const float lag = count_ > 1 ? static_cast<float>(count_ - 1) : 0.0f;
  if (progress_ - dt * lag > 1 && level && !IsStatic())
    static_cast<Level*>(level)->DestroyObject(this, false);
}

void GOHUDTrail::Render(Renderer* r) {
  if (!spline_) return;
  r->SetParticleTexture(texture_);
  const uint32_t n = count_ > 1 ? count_ : 1;
  // Counting down draws the tail first and the head last.
  for (uint32_t i = n; i-- > 0;) {
    const float p = progress_ - spacing_ * static_cast<float>(i);
    // Skips particles not yet started or already arrived; the negated test also rejects a progress
    // that is no number.
    if (!(p >= 0 && p <= 1)) continue;
    // With n = 5, particle 2 gets f = 0.5: half alpha and a size midway between first and last. A
    // lone head avoids the division by zero.
    const float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    const float size = first_size_ + (last_size_ - first_size_) * f;
    const znVector2 s = spline_->At(p);
    RenderParticle(r, znVector3(s.x, s.y, z_), size, size, quad_, ColorScaleAlpha(ColorWhite, 1 - f),
                   znVector2(1, 0));
  }
}

}  // namespace Zarnith

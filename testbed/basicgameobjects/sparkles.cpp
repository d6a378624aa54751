/*
 * Derives a short particle burst entirely from one age value. Update advances t and, past
 * kLifetime, asks the level to destroy the object, while Render computes size, spread, spin and
 * fade afresh from t, so no particle has state of its own.
 */
#include "testbed/basicgameobjects/sparkles.h"

#include <cmath>

#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {
constexpr int kCount = 8;
}  // namespace

GOSparkles::GOSparkles() { texture_.Set("data/textures/particles.png", ZNRESCLASS_TEXTURE); }

GOSparkles::GOSparkles(const znVector2& p, const UVQuad& uv) : GOSparkles() {
  pos = p;
  uvquad = uv;
}

bool GOSparkles::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOSparkles");
  AddField("pos", &GOSparkles::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("t", &GOSparkles::t, false, 0.0f);
  AddField("uvquad", &GOSparkles::uvquad, false, UVQuad());
  return true;
}

void GOSparkles::Update(float dt) {
  t += dt;
  if (t > kLifetime && level && !IsStatic()) static_cast<Level*>(level)->DestroyObject(this, false);
}

void GOSparkles::LoadState(ReadStream*, uint32_t) {
  if (level && !IsStatic()) static_cast<Level*>(level)->DestroyObject(this, false);
}

void GOSparkles::Render(Renderer* r) {
  const float k = t / kLifetime;
  const float size = 0.4f * k + 0.1f;
  const float radius = 2.5f * k + 0.5f;
  // Full strength for the first half of the life, then linear to zero: k = 0.75 gives 0.5.
  const float fade = k > 0.5f ? 2 * (1 - k) : 1.0f;
  const VIColor colour = ColorScaleAlpha(ColorWhite, fade);
  r->SetParticleTexture(texture_);
  for (int i = 0; i < kCount; ++i) {
    // Steps of pi/4 space the eight evenly round a full turn; the ring turns by pi per second, 72
    // degrees over the lifetime.
    const float a = static_cast<float>(i) * 0.7853982f - kPi * t;
    const znVector2 c = GetEllipsePoint(pos, znVector2(-1, -2), radius, 0.5f * radius, a);
    RenderParticle(r, znVector3(c.x, c.y, std::sin(a) * radius), 1.5f * size, 1.5f * size, uvquad, colour,
                   znVector2(1, 0));
  }
}

}  // namespace Zarnith

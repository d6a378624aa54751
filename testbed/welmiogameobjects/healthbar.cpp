/*
 * Draws one heart per point of an int variable and animates losses. Update reads the variable,
 * works out the pulse and starts a fade when the count drops; Render turns those fields into quads
 * through DrawHeart and changes none of them. The standing hearts are 0 to hp - 1, and the fading
 * ones follow from hp up to decay_cnt - 1.
 */
#include "testbed/welmiogameobjects/healthbar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {
constexpr float kPulseTime = 0.4f;
constexpr float kPulseDepth = 0.15f;
// Centres of neighbouring hearts, in half-sides.
constexpr float kHeartSpacing = 2.2f;
}  // namespace

bool GOHealthBar::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHealthBar");
  AddField("z", &GOHealthBar::z, false, 50.0f);
  AddField("sz", &GOHealthBar::sz, false, 1.0f);
  AddField("pos", &GOHealthBar::pos, false, znVector2(-24, 13), kFieldTranslatable);
  AddField("max_drawn", &GOHealthBar::max_drawn, false, 20);
  AddField("var", &GOHealthBar::var, false, std::string("hud_hp"));
  AddField("tex", &GOHealthBar::tex, false, Json::Value("data/textures/heart.png"), ZNRESCLASS_TEXTURE);
  AddField("t", &GOHealthBar::t, true, 0.0f);
  AddField("ds", &GOHealthBar::ds, true, 0.0f);
  AddField("hp", &GOHealthBar::hp, true, 0);
  AddField("decay_cnt", &GOHealthBar::decay_cnt, true, 0);
  AddField("decay_time", &GOHealthBar::decay_time, true, 0.0f);
  return true;
}

void GOHealthBar::Update(float dt) {
  t = static_cast<float>(std::fmod(static_cast<double>(t + dt), static_cast<double>(kPulsePeriod)));
  // The pulse is one sine wave in the first 0.4 s of each period: at t = 0.1 ds is 0.15, so
  // DrawHeart makes hearts 1.15 times as wide and 0.85 times as high.
  ds = t <= kPulseTime ? kPulseDepth * std::sin(2 * kPi * t / kPulseTime) : 0.0f;
  const int n = std::max(std::min(GVarI(var).Get(), max_drawn), 0);
  // From 5 to 3, decay_cnt becomes 5 and hearts 3 and 4 fade. Another loss during the fade starts
  // it again from the lower count.
  if (n < hp) {
    decay_cnt = hp;
    decay_time = kFadeTime;
  }
  hp = n;
  decay_time -= dt;
}

void GOHealthBar::Render(Renderer* r) {
  if (r->GetU32(kRKeyFlags) & kRenderFlagDebug)
    RenderRect(r, AABB2(pos - znVector2(sz, sz), pos + znVector2(sz, sz)), z, ColorPink);
  r->SetTexture(tex);
  // Only the drawing is bounded: a "max_drawn" from the data could otherwise ask for
  // millions of quads in one frame.
  const int full = std::min(hp, kMostHearts);
  // At the pulse's height hearts are 2.3 half-sides wide but 2.2 apart, so each gets a depth of
  // its own.
  const auto centre = [this](int i) {
    return znVector3(pos.x + kHeartSpacing * sz * static_cast<float>(i), pos.y, z + 0.1f * static_cast<float>(i));
  };
  for (int i = 0; i < full; ++i) DrawHeart(r, centre(i), false);
  if (!(decay_time > 0)) return;
  const int lost = std::min(decay_cnt, kMostHearts);
  for (int i = std::max(hp, 0); i < lost; ++i) DrawHeart(r, centre(i), true);
}

void GOHealthBar::DrawHeart(Renderer* r, const znVector3& c, bool lost) {
  // Halfway through the fade f is 0.5, so a lost heart has half its opacity and grow is 0.125.
  const float f = decay_time / kFadeTime;
  const float grow = lost ? 0.25f * (1 - f) : 0.0f;
  const float hx = sz * (1 + ds + grow), hy = sz * (1 - ds + grow);
  const VIColor colour = lost ? VIColorARGB(FtoU8Clamped(f), 255, 255, 255) : ColorWhite;
  const float L = c.x - hx, R = c.x + hx, T = c.y + hy, B = c.y - hy;
  r->TriangleTex({L, T, c.z, colour, 0, 0}, {R, T, c.z, colour, 1, 0}, {R, B, c.z, colour, 1, 1});
  r->TriangleTex({L, B, c.z, colour, 0, 1}, {L, T, c.z, colour, 0, 0}, {R, B, c.z, colour, 1, 1});
}

}  // namespace Zarnith

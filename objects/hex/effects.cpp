/*
 * Ages and draws the hex game's decorations. The constructors that take arguments put their values
 * into a JSON object and load them through the fields that Describe registers, so an effect made
 * in play and one read from a level are set up alike. Update then adds to the age and asks the
 * level for removal once it passes Limit(). Each Render works out its picture from the age alone,
 * without changing any state.
 */
#include "objects/hex/effects.h"

#include <algorithm>
#include <cmath>

#include "engine/data/dictionary.h"
#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/resource/resource.h"
#include "engine/util/mathutil.h"
#include "engine/util/random.h"
#include "engine/util/uvquad.h"
#include "objects/hex/tiles.h"

using namespace Zarnith;

namespace {


// Corners of the two pictures of the particle texture.
const UVQuad kGlowQuad{{{0.5f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.5f}}};
const UVQuad kSparkQuad{{{0.0f, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.5f}, {0.0f, 0.5f}}};

const znVector2 kRight(1, 0);

// Level data may carry a lifetime or period of 0; the part of the formula that divides by it
// is then left out (an effect with no lifetime counts as already at its end).
float Ratio(float num, float den, float otherwise) { return den > 0 ? num / den : otherwise; }

// Depth 1.9 lies between the sparks at 1.8 and the letter's text at 2.0.
void Glow(Renderer* r, const znVector2& at, VIColor colour) {
  RenderParticle(r, znVector3(at.x, at.y, 1.9f), 1.0f, 1.0f, kGlowQuad, colour, kRight);
}

}  // namespace

// ---- shared ---------------------------------------------------------------------------------

void GOHexEffect::DescribePos() {
  AddField("pos", &GOHexEffect::pos, false, znVector2(0, 0), kFieldTranslatable);
}

void GOHexEffect::DescribeTimeAndTexture() {
  AddField("time", &GOHexEffect::time, true, 0.0f);
  AddField("tex_id", &GOHexEffect::tex_id, true, Json::Value("data/textures/particles.png"),
           ZNRESCLASS_TEXTURE);
}

// Set pos before calling this: its current value is written into the JSON, over any "pos" the
// caller passed. The work is done on a copy, so the caller's object stays as it was.
void GOHexEffect::LoadValues(const Json::Value& values) {
  Json::Value json = values;
  json["pos"] = serializeJson(pos);
  ZN_CHECK_MSG(LoadJV(json, false), "effect values load");
}

AABB2 GOHexEffect::GetAABB() {
  const znVector2 half(0.5f, 0.5f);
  return AABB2(pos - half, pos + half);
}

// The limit itself is still within the life, as the comparison is strict. With a lifetime of 0 the
// first step of positive length ends the effect.
void GOHexEffect::Update(float dt) {
  time += dt;
  // One placed by the level file is static and stays: the level would refuse, and say so,
  // every step.
  if (time > Limit() && level && !IsStatic()) static_cast<Level*>(level)->DestroyObject(this, false);
}

// ---- letter ---------------------------------------------------------------------------------

GOHexLetter::GOHexLetter(const znVector2& p, char ch) {
  pos = p;
  Json::Value values(Json::objectValue);
  values["text"] = std::string(1, ch);
  LoadValues(values);
}

bool GOHexLetter::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHexLetter");
  DescribePos();
  AddField("text", &GOHexLetter::text, false, std::string());
  AddField("font", &GOHexLetter::font, false, Json::Value("data/textures/font_menu.xml"), ZNRESCLASS_FONT);
  DescribeTimeAndTexture();
  return true;
}

void GOHexLetter::Render(Renderer* r) {
  // Full strength for the first second, then a straight fade that reaches 0 at the age of 2 given
  // by Limit(); at 1.5 the letter is half transparent.
  const float fade = time <= 1.0f ? 1.0f : 2.0f - time;
  r->SetParticleTexture(tex_id);
  Glow(r, pos, ColorScaleAlpha(ColorWhite, fade));
  RenderText(r, font, znVector3(pos.x, pos.y, 2.0f), ColorScaleAlpha(ColorCyan, fade), 1.3f, 1, 0,
             text.c_str(), 1, false, true);
}

// ---- row of particles -----------------------------------------------------------------------

GOCollapsedRow::GOCollapsedRow(const znVector2& p, int n, float life) {
  pos = p;
  Json::Value values(Json::objectValue);
  values["cnt"] = n;
  values["lifetime"] = life;
  LoadValues(values);
}

bool GOCollapsedRow::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOCollapsedRow");
  DescribePos();
  AddField("lifetime", &GOCollapsedRow::lifetime, false, 0.0f);
  DescribeTimeAndTexture();
  AddField("cnt", &GOCollapsedRow::cnt, false, 0);
  return true;
}

// The box starts at the first particle and grows to the right with cnt. Taking the minimum and
// maximum of both ends keeps it the right way round for a negative count: with pos.x 0 and cnt -2
// it spans -2.5 to 0.5.
AABB2 GOCollapsedRow::GetAABB() {
  const float end = pos.x + static_cast<float>(cnt);
  return AABB2({std::min(pos.x - 0.5f, end - 0.5f), pos.y - 0.5f},
               {std::max(pos.x + 0.5f, end + 0.5f), pos.y + 0.5f});
}

void GOCollapsedRow::Render(Renderer* r) {
  const bool red = HexRedMode(level);
  // Falls from 1 to 0 over the lifetime: 0.25 s into a life of 0.5 s it is 0.5. With no lifetime
  // it is 0.
  const float k = Ratio(lifetime - time, lifetime, 0.0f);
  const VIColor colour = ColorScaleAlpha(red ? ColorRed : ColorWhite, k);
  r->SetParticleTexture(tex_id);
  // The game makes rows at most a board wide; a count from level data is held to that.
  const int n = std::min(cnt, static_cast<int>(kHexMaxColumns));
  // A count of 0 or less draws nothing.
  for (int i = 0; i < n; ++i) Glow(r, {pos.x + static_cast<float>(i), pos.y}, colour);
}

// ---- spark ----------------------------------------------------------------------------------

GOHexSparkle::GOHexSparkle(const znVector2& p) {
  pos = p;
  // Drawn one after the other, in this order.
  const float life = 2.0f + Rnd(3.0f);
  const float shift = Rnd(2 * kPi);
  const float period = 0.25f + Rnd(0.25f);
  Json::Value values(Json::objectValue);
  values["lifetime"] = life;
  values["sinshift"] = shift;
  values["twinkle_per"] = period;
  LoadValues(values);
}

bool GOHexSparkle::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHexSparkle");
  DescribePos();
  AddField("lifetime", &GOHexSparkle::lifetime, false, 0.0f);
  DescribeTimeAndTexture();
  AddField("cnt", &GOHexSparkle::cnt, false, 0);
  AddField("sinshift", &GOHexSparkle::sinshift, false, 0.0f);
  AddField("twinkle_per", &GOHexSparkle::twinkle_per, false, 0.0f);
  return true;
}

// The whole path follows from age and lifetime; pos stays at the starting point, and so does the
// box from GetAABB.
void GOHexSparkle::Render(Renderer* r) {
  const float t = time, L = lifetime;
  // Share of the life already spent, 0 at the start and 1 at the end.
  const float f = Ratio(t, L, 1.0f);
  const float twinkle = twinkle_per > 0 ? std::sin(2 * kPi * t / twinkle_per) * 0.15f : 0.0f;
  // The steady fade 1 - f carries a ripple of up to 0.15 either way, so the sum can leave the
  // range 0 to 1 near both ends of the life and has to be clamped.
  const float brightness = ClampF(twinkle + (1 - f), 0, 1);
  // Two full swings to the sides over the life, each reaching a quarter of the lifetime in units:
  // 1 unit for a life of 4 s.
  const float x = pos.x + L * 0.25f * std::sin(4 * kPi * f);
  // Sinks at a steady speed that is higher for longer lives: 2.4 units a second for a life of 4 s.
  const float y = pos.y - (L * 0.1f + 2.0f) * t;
  // Shrinks with age but keeps some size to the end: for a life of 4 s it goes from 0.48 * 1.2 =
  // 0.576 down to 0.48 * 0.2 = 0.096.
  const float half = (L * 0.07f + 0.2f) * (1.2f - f);
  r->SetParticleTexture(tex_id);
  RenderParticle(r, znVector3(x, y, 1.8f), half, half, kSparkQuad, ColorScaleAlpha(ColorWhite, brightness),
                 kRight);
}

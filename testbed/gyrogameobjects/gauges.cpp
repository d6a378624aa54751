/*
 * Draws three HUD gauges, a speed bar with its number, a line of text and a gravity dial, from
 * variables read anew for each frame. InitStatic vets only the numbers placed in the level data.
 * Variables can hold anything a script writes, so the checks on them sit on the drawing path:
 * FormatValue bounds the text, BarShare signals when there is no bar to draw, and the dial leaves
 * out its arrow when gravity has no usable direction.
 */
#include "testbed/gyrogameobjects/gauges.h"

#include <cmath>
#include <cstdio>

#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/util/finite.h"
#include "engine/util/mathutil.h"
#include "testbed/gyrogameobjects/var_names.h"

namespace Zarnith {

namespace {

constexpr uint32_t kCapSegments = 16;
constexpr uint32_t kDialSegments = 32;
constexpr float kDialRadius = 3;
// The number's buffer holds at most this many characters.
constexpr size_t kNumberChars = 19;

const VIColor kPlateBlue = ColorSetAlpha(ColorBlue, 127);
const VIColor kPlateGreen = ColorSetAlpha(ColorGreen, 127);
const VIColor kDiscBlack = ColorSetAlpha(ColorBlack, 127);

// A bar from (x0, y0) to (x1, y1) with half discs of radius (y1 - y0) / 2 on both ends.
void Capsule(Renderer* r, float x0, float y0, float x1, float y1, VIColor colour, float z) {
  // The caps reach beyond x0 and x1 by the radius, so callers leave room for them. They are half
  // discs because whole ones would overlap the bar and show through in a translucent colour.
  const float rad = (y1 - y0) / 2, yc = (y0 + y1) / 2;
  FillBar(r, x0, y0, x1, y1, colour, z);
  FillPie(r, znVector2(x0, yc), 0, rad, kPi / 2, 3 * kPi / 2, colour, colour, kCapSegments, z);
  FillPie(r, znVector2(x1, yc), 0, rad, -kPi / 2, kPi / 2, colour, colour, kCapSegments, z);
}

}  // namespace

// ---- speed ----------------------------------------------------------------------------------

bool GOHUDSpeed::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHUDSpeed");
  AddField("pos", &GOHUDSpeed::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("z", &GOHUDSpeed::z, false, 0.0f);
  AddField("var", &GOHUDSpeed::var, false, std::string());
  AddField("font", &GOHUDSpeed::font, false, Json::Value(""), ZNRESCLASS_FONT);
  AddField("max_val", &GOHUDSpeed::max_val, false, 0.0f);
  return true;
}

bool GOHUDSpeed::InitStatic() {
  return GameObject::InitStatic() &&
         AllFinite("GOHUDSpeed", {{"pos.x", pos.x}, {"pos.y", pos.y}, {"z", z}, {"max_val", max_val}});
}

std::string GOHUDSpeed::FormatValue(float val) {
  char text[kNumberChars + 1];
  const int n = std::snprintf(text, sizeof text, "%.0f", val);
  // snprintf returns the length the full text would need, even when it cut it short. 1e20 needs 21
  // characters and is written again as 1.00e+20, while 123.4 stays 123.
  if (n < 0 || static_cast<size_t>(n) > kNumberChars) std::snprintf(text, sizeof text, "%.2e", val);
  return text;
}

float GOHUDSpeed::BarShare(float val, float max_val) {
  // Zero over zero has no length to draw.
  if (max_val == 0) return -1;
  // With max_val 100, a value of 25 gives 0.25 and 150 gives 1. The result -1 stands for no bar,
  // which Render tests before drawing.
  const float f = ClampF(val, 0, max_val) / max_val;
  return std::isfinite(f) ? f : -1;
}

void GOHUDSpeed::Render(Renderer* r) {
  const float x = pos.x, y = pos.y;
  const float val = level ? GVarF(var).Get() : 0.0f;
  // The half discs have radius 1, so the plate spans x - 4 to x + 12.
  Capsule(r, x - 3, y - 2, x + 11, y, kPlateBlue, z);
  const float f = BarShare(val, max_val);
  // A full bar is 10 long: a share of 0.25 runs from x + 1 to x + 3.5.
  if (f >= 0) FillBar(r, x + 1, y - 1.5f, x + 1 + 10 * f, y - 0.5f, ColorYellow, z + 0.1f);
  RenderText(r, font, znVector3(x, y - 0.2f, z + 0.1f), ColorWhite, 1.6f, 2, 0, FormatValue(val).c_str(), 0, false,
             false);
}

// ---- text -----------------------------------------------------------------------------------

bool GOHUDVarText::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHUDVarText");
  AddField("pos", &GOHUDVarText::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("z", &GOHUDVarText::z, false, 0.0f);
  AddField("var", &GOHUDVarText::var, false, std::string());
  AddField("font", &GOHUDVarText::font, false, Json::Value(""), ZNRESCLASS_FONT);
  AddField("h", &GOHUDVarText::h, false, 0.0f);
  AddField("w", &GOHUDVarText::w, false, 0.0f);
  AddField("draw_back", &GOHUDVarText::draw_back, false, false);
  AddField("halignment", &GOHUDVarText::halignment, false, 1u);
  AddField("no_var", &GOHUDVarText::no_var, false, false);
  AddField("debug", &GOHUDVarText::debug, false, false);
  return true;
}

bool GOHUDVarText::InitStatic() {
  return GameObject::InitStatic() &&
         AllFinite("GOHUDVarText", {{"pos.x", pos.x}, {"pos.y", pos.y}, {"z", z}, {"h", h}, {"w", w}});
}

void GOHUDVarText::Render(Renderer* r) {
  if (debug && !(r->GetU32(kRKeyFlags) & kRenderFlagDebug)) return;
  // With no_var set, var holds the text itself rather than the name of a variable.
  const std::string text = no_var ? var : level ? GVarS(var).Get() : std::string();
  const float x = pos.x, y = pos.y;
  // The ends are pulled in by h, the radius of the caps, so the whole plate is 2 × w wide: w = 5
  // and h = 1 give a bar from x - 4 to x + 4 and caps out to x - 5 and x + 5. This needs w to be
  // no less than h.
  if (draw_back) Capsule(r, x - w + h, y - h, x + w - h, y + h, kPlateGreen, z - 0.1f);
  RenderText(r, font, znVector3(x, y, z), ColorWhite, 1.6f * h, static_cast<uint8_t>(halignment & 0xFF), 0,
             text.c_str(), 1, false, false);
}

// ---- gravity pointer ------------------------------------------------------------------------

bool GOHUDGravityPointer::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHUDGravityPointer");
  AddField("pos", &GOHUDGravityPointer::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("z", &GOHUDGravityPointer::z, false, 0.0f);
  return true;
}

bool GOHUDGravityPointer::InitStatic() {
  return GameObject::InitStatic() &&
         AllFinite("GOHUDGravityPointer", {{"pos.x", pos.x}, {"pos.y", pos.y}, {"z", z}});
}

void GOHUDGravityPointer::Render(Renderer* r) {
  const znVector2 grav = level ? LVarV(VarName::kGravity).Get() : znVector2(0, 0);
  // Disc and rim come before the test of the gravity, so the dial stays visible without an arrow.
  FillEllipse(r, kDiscBlack, kDialSegments, z - 0.1f, pos, kDialRadius, kDialRadius, znVector2(1, 0));
  RenderEllipse(r, pos, kDialRadius, kDialRadius, ColorGray, kDialSegments, z);
  const float len = grav.Length();
  // No direction to show: none at all, or one a script made up of NaN or infinities.
  if (!(len > 0) || !std::isfinite(len)) return;
  // Only the direction counts; the arrow is equally long for weak and strong gravity.
  const znVector2 u = grav / len;
  const znVector2 tip = pos + u * kDialRadius, tail = pos - u * kDialRadius;
  r->Line(VertexC{tip.x, tip.y, z, ColorYellow}, VertexC{tail.x, tail.y, z, ColorYellow});
  // The head is 1 long and 0.8 wide, from 2 units off the centre to the rim at 3. For gravity (0,
  // -10), u is (0, -1), the tip lies 3 below pos and the base corners 0.4 to either side.
  const znVector2 base = pos + u * 2.0f, side = znVector2(u.y, -u.x) * 0.4f;
  const znVector2 b1 = base + side, b2 = base - side;
  FillTriangle(r, znVector3(tip.x, tip.y, z), znVector3(b1.x, b1.y, z), znVector3(b2.x, b2.y, z), ColorYellow);
}

}  // namespace Zarnith

/*
 * Does channel arithmetic in float and brings each result back to a byte through ClampByte, so
 * fractions are dropped, not rounded.
 */
#include "engine/render/color.h"

#include <algorithm>

namespace Zarnith {

namespace {
// Clamped to 0..255 and truncated; NaN gives 0.
uint8_t ClampByte(float s) {
  // Written as a negation so that NaN, which fails every comparison, returns here and never
  // reaches the cast.
  if (!(s > 0)) return 0;
  if (s >= 255) return 255;
  return uint8_t(s);
}
uint8_t ScaleChannel(uint8_t v, float k) { return ClampByte(v * k); }
}  // namespace

void VIColorGetRGB(VIColor c, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = c.r;
  g = c.g;
  b = c.b;
}

void VIColorGetARGB(VIColor c, uint8_t& a, uint8_t& r, uint8_t& g, uint8_t& b) {
  a = c.a;
  VIColorGetRGB(c, r, g, b);
}

VIColor ColorScale(VIColor c, float k) {
  return VIColor(ScaleChannel(c.r, k), ScaleChannel(c.g, k), ScaleChannel(c.b, k), c.a);
}

VIColor ColorScaleAlpha(VIColor c, float k) {
  c.a = ScaleChannel(c.a, k);
  return c;
}

VIColor ColorSetAlpha(VIColor c, uint8_t a) {
  c.a = a;
  return c;
}

VIColor ColorLERP(VIColor c0, VIColor c1, float t) {
  // The weight t belongs to the first colour: channels 200 and 100 at t = 0.25 give 50 + 75 = 125.
  auto mix = [t](uint8_t a, uint8_t b) { return ClampByte(a * t + b * (1 - t)); };
  return VIColor(mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), mix(c0.a, c1.a));
}

uint8_t FtoU8(float f) { return ClampByte(f * 255); }

uint8_t FtoU8Clamped(float f) { return FtoU8(std::min(1.0f, std::max(0.0f, f))); }

}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <limits>

namespace Json {
class Value;
}

namespace Zarnith {

class ReadStream;
class WriteStream;

// RGBA colour, one byte per channel, laid out red, green, blue, alpha in memory.
struct VIColor {
  uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr VIColor() = default;
  constexpr VIColor(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

  // The memory word read as a little-endian u32: alpha << 24 | blue << 16 | green << 8 | red.
  constexpr uint32_t Word() const {
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
  }
  static constexpr VIColor FromWord(uint32_t w) {
    return VIColor(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
  }
  // The JSON form 0xAARRGGBB: red and blue trade places against the memory word.
  constexpr uint32_t ToARGB() const {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  }
  static constexpr VIColor FromARGB(uint32_t w) {
    return VIColor(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24));
  }

  constexpr bool operator==(const VIColor& o) const { return Word() == o.Word(); }
  constexpr bool operator!=(const VIColor& o) const { return !(*this == o); }
  // Ordered by the memory word, so maps keyed by colour list them red-lowest first.
  constexpr bool operator<(const VIColor& o) const { return Word() < o.Word(); }
};

inline constexpr VIColor ColorRed{255, 0, 0, 255};
inline constexpr VIColor ColorGreen{0, 255, 0, 255};
inline constexpr VIColor ColorBlue{0, 0, 255, 255};
inline constexpr VIColor ColorWhite{255, 255, 255, 255};
inline constexpr VIColor ColorGray{127, 127, 127, 255};
inline constexpr VIColor ColorBlack{0, 0, 0, 255};
inline constexpr VIColor ColorDarkGreen{0, 63, 0, 255};
inline constexpr VIColor ColorYellow{255, 255, 0, 255};
inline constexpr VIColor ColorMagenta{255, 0, 255, 255};
inline constexpr VIColor ColorCyan{0, 255, 255, 255};
inline constexpr VIColor ColorBrown{150, 75, 0, 255};
inline constexpr VIColor ColorPink{255, 192, 203, 255};

inline constexpr float znInfinity = std::numeric_limits<float>::infinity();

constexpr VIColor VIColorRGB(uint8_t r, uint8_t g, uint8_t b) { return VIColor(r, g, b, 255); }
constexpr VIColor VIColorARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return VIColor(r, g, b, a); }
void VIColorGetRGB(VIColor c, uint8_t& r, uint8_t& g, uint8_t& b);
void VIColorGetARGB(VIColor c, uint8_t& a, uint8_t& r, uint8_t& g, uint8_t& b);

// Channel arithmetic clamps to 0..255 and truncates.
VIColor ColorScale(VIColor c, float k);
VIColor ColorScaleAlpha(VIColor c, float k);
VIColor ColorSetAlpha(VIColor c, uint8_t a);
// t = 1 gives c0, t = 0 gives c1.
VIColor ColorLERP(VIColor c0, VIColor c1, float t);
uint8_t FtoU8(float f);
uint8_t FtoU8Clamped(float f);

// Stream forms: red, green, blue (opaque on reading); ReadColorA reads alpha first.
VIColor ReadColor(ReadStream* s);
VIColor ReadColorA(ReadStream* s);
void WriteColor(WriteStream* s, VIColor c);

// JSON form for records: the unsigned integer 0xAARRGGBB.
Json::Value serializeJson(VIColor c);
bool deserializeJson(VIColor& c, const Json::Value& v);

}  // namespace Zarnith

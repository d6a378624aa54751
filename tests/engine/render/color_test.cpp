/*
 * Fixes the colour rules that other data depends on: rounding and clamping of channels, and the
 * different byte orders used in memory, JSON and streams. Arithmetic is checked through tables of
 * results, the storage forms by writing a colour and inspecting the word or reading it back.
 * Tinted carries a colour through the record serializer, so the JSON form is also tested as a
 * field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "engine/render/color.h"

namespace Zarnith {
namespace {

void ExpectColor(VIColor got, VIColor want) {
  EXPECT_EQ(got.r, want.r);
  EXPECT_EQ(got.g, want.g);
  EXPECT_EQ(got.b, want.b);
  EXPECT_EQ(got.a, want.a);
}

// The blend weight belongs to the first colour: red to blue at 0.25 gives 255 * 0.25 = 63.75, cut
// to 63, and 255 * 0.75 = 191.25, cut to 191.
TEST(Color, ChannelArithmeticClampsAndTruncates) {
  struct Case {
    const char* what;
    VIColor got, want;
  } cases[] = {
      {"lerp truncates", ColorLERP(ColorRed, ColorBlue, 0.25f), {63, 0, 191, 255}},
      {"lerp t=1 is first", ColorLERP(ColorPink, ColorBrown, 1), ColorPink},
      {"lerp t=0 is second", ColorLERP(ColorPink, ColorBrown, 0), ColorBrown},
      {"scale clamps, keeps alpha", ColorScale({200, 100, 0, 128}, 2), {255, 200, 0, 128}},
      {"scale truncates", ColorScale({255, 10, 3, 7}, 0.4f), {102, 4, 1, 7}},
      {"negative scale is black", ColorScale({200, 100, 50, 9}, -1), {0, 0, 0, 9}},
      {"NaN scale is black", ColorScale({200, 100, 50, 9}, NAN), {0, 0, 0, 9}},
      {"scale alpha", ColorScaleAlpha({1, 2, 3, 200}, 0.5f), {1, 2, 3, 100}},
      {"scale alpha clamps", ColorScaleAlpha({1, 2, 3, 200}, 3), {1, 2, 3, 255}},
      {"set alpha", ColorSetAlpha(ColorCyan, 100), {0, 255, 255, 100}},
      {"ARGB argument order", VIColorARGB(4, 1, 2, 3), {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectColor(c.got, c.want);
  }
}

// Values are cut, not rounded: 0.999 * 255 = 254.7 becomes 254, so only inputs from 1 up reach 255
// here.
TEST(Color, FloatToByte) {
  struct Case {
    float f;
    uint8_t plain, clamped;
  } cases[] = {{0.5f, 127, 127}, {1, 255, 255}, {2, 255, 255}, {-0.5f, 0, 0}, {0.999f, 254, 254}};
  for (const Case& c : cases) {
    EXPECT_EQ(FtoU8(c.f), c.plain) << c.f;
    EXPECT_EQ(FtoU8Clamped(c.f), c.clamped) << c.f;
  }
}

TEST(Color, MemoryWordIsRedLowest) {
  VIColor c{0x11, 0x22, 0x33, 0x44};
  uint32_t word;
  static_assert(sizeof(VIColor) == 4, "one byte per channel");
  // Copying the bytes out checks the real layout; red as the lowest byte of the word assumes a
  // little-endian machine.
  std::memcpy(&word, &c, 4);
  EXPECT_EQ(word, 0x44332211u);
  EXPECT_EQ(c.Word(), 0x44332211u);
}

TEST(Color, JsonIsArgbWithRedAndBlueSwapped) {
  VIColor c{0x11, 0x22, 0x33, 0x44};
  Json::Value v = serializeJson(c);
  ASSERT_TRUE(v.isUInt());
  EXPECT_EQ(v.asUInt(), 0x44112233u);

  VIColor back;
  ASSERT_TRUE(deserializeJson(back, Json::Value(Json::UInt(0xFF0000FFu))));
  ExpectColor(back, ColorBlue);

  // A negative number, a string, a fraction and null are all refused, and a refused value must
  // leave the target colour as it was.
  for (const Json::Value& bad : {Json::Value(-1), Json::Value("0xFFFFFFFF"), Json::Value(1.5), Json::Value()}) {
    VIColor keep = ColorPink;
    EXPECT_FALSE(deserializeJson(keep, bad)) << bad.toStyledString();
    ExpectColor(keep, ColorPink);
  }
}

struct Tinted {
  VIColor color;
  template <class V>
  void _enumerate(V& v) {
    v("color", color);
  }
};

TEST(Color, TakesPartInRecords) {
  Tinted t{ColorBrown};
  Json::Value v = _serialize(t);
  EXPECT_EQ(v["color"].asUInt(), 0xFF964B00u);
  Tinted back{};
  ASSERT_TRUE(deserializeJson(back, v));
  ExpectColor(back.color, ColorBrown);
}

// WriteColor stores three bytes and no alpha, so ReadColor fills in 255 and leaves the stream at
// the 9. ReadColorA takes alpha first, then red, green and blue.
TEST(Color, StreamForms) {
  MemoryStream s;
  WriteColor(&s, VIColor{1, 2, 3, 4});
  s.WriteU8(9);
  s.WriteU8(5);
  s.WriteU8(6);
  s.WriteU8(7);
  ExpectColor(ReadColor(&s), {1, 2, 3, 255});
  ExpectColor(ReadColorA(&s), {5, 6, 7, 9});
}

}  // namespace
}  // namespace Zarnith

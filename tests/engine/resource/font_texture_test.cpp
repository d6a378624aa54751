/*
 * Checks how fonts and texture settings are read from their XML descriptions. Font tests write a
 * description, build a ZNFont straight from it and look at its glyphs, or expect no font at all
 * when the description is unusable. The texture test loads a description into a FakeTexture of
 * known size and compares tiles, filter and wrapping, defaults included.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/resource/font.h"
#include "engine/resource/texture.h"
#include "tests/engine/resource/resource_fakes.h"

namespace Zarnith {
namespace {

std::string Character(const std::string& key, const std::string& coords) {
  return "<character key=\"" + key + "\">" + coords + "</character>";
}
// In the 256 by 128 atlas this is x = 32 / 256 = 0.125, y = 64 / 128 = 0.5, width 16 / 256 =
// 0.0625 and height 32 / 128 = 0.25.
const std::string kGlyph = "<x>32</x><y>64</y><width>16</width><height>32</height>";

// The atlas is 256 x 128 (the fake loader's texture size).
TEST_F(ResourceTest, FontGlyphsAreFractionsOfTheTexture) {
  WriteFile("f/atlas.png", "png");
  // The reader has to step over the byte order mark and the XML declaration. The atlas is looked
  // up beside the font, so "atlas.png" here means f/atlas.png.
  WriteFile("f/font.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<fontMetrics file=\"atlas.png\">" +
                              Character("65", kGlyph) + Character("66", "<x>1</x>") +  // missing coordinates
                              Character("300", kGlyph) + Character("-180", kGlyph) + Character("x", kGlyph) +
                              Character("67", "<x>0</x><y>0</y><width>8</width><height>8</height>") +
                              Character("67", "<x>128</x><y>0</y><width>64</width><height>128</height>") +
                              "</fontMetrics>");
  InitManager();
  std::unique_ptr<ZNFont> font(ZNFont::Create("f/font.xml", &fs));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetTextureID(), mgr().GetResId("f/atlas.png", ZNRESCLASS_TEXTURE));
  // Cut down to a byte, the keys 300 and -180 would land on codes 44 and 76, so those two are
  // probed.
  struct Case {
    int code;
    bool available;
    ZNFont::CharDescriptor d;
  } cases[] = {
      {65, true, {0.125f, 0.5f, 0.0625f, 0.25f}},
      {67, true, {0.5f, 0, 0.25f, 1}},  // the later element wins
      {66, false, {}},
      {300 & 255, false, {}},   // 300 is no code, and is not taken modulo 256
      {(-180) & 255, false, {}},  // nor is a negative key
      {0, false, {}},           // a key that is no number is not 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(font->IsAvailable(uint8_t(c.code)), c.available);
    // Asking for the descriptor of an absent glyph stops the program, as the end of this test
    // shows.
    if (!c.available) continue;
    ZNFont::CharDescriptor d = font->GetCharDescriptor(uint8_t(c.code));
    EXPECT_FLOAT_EQ(d.x, c.d.x);
    EXPECT_FLOAT_EQ(d.y, c.d.y);
    EXPECT_FLOAT_EQ(d.width, c.d.width);
    EXPECT_FLOAT_EQ(d.height, c.d.height);
  }
  EXPECT_DEATH(font->GetCharDescriptor(66), "is_available_\\[code\\]");
}

TEST_F(ResourceTest, FontWithoutItsDescriptionIsRefused) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"not XML", "<fontMetrics file=\"a.png\">"},
      {"no fontMetrics", "<font file=\"a.png\"></font>"},
      {"no file", "<fontMetrics></fontMetrics>"},
      {"texture name too long", "<fontMetrics file=\"" + std::string(1100, 'a') + "\"></fontMetrics>"},
  };
  InitManager();
  for (const Case& c : cases) {
    WriteFile("bad.xml", c.text);
    // Create is called directly and not through the manager, so each pass reads the file just
    // written under the same name.
    std::unique_ptr<ZNFont> font(ZNFont::Create("bad.xml", &fs));
    EXPECT_FALSE(font) << c.what;
  }
  EXPECT_FALSE(std::unique_ptr<ZNFont>(ZNFont::Create("missing.xml", &fs)));
}

TEST_F(ResourceTest, TextureDescriptionSetsTilesFilterAndWrap) {
  InitManager();
  // A tile count is the texture size divided by the tile size, but at least 1: 256 / 64 = 4, while
  // 100 / 128 = 0 becomes 1. A given count beats a tile size, so the third case has 3 columns and
  // not 100 / 10. Numbers are read leniently: " 1x" is 1 and "+2" is 2, while "abc" leaves one
  // tile.
  struct Case {
    uint32_t w, h;
    std::string attributes;  // empty: no description file
    uint32_t x_tiles, y_tiles, filter, wrapx, wrapy;
  } cases[] = {
      {256, 128, "x_tilesize=\"64\" y_tilesize=\"64\"", 4, 2, 1, 0, 0},
      {100, 100, "x_tilesize=\"128\"", 1, 1, 1, 0, 0},
      {100, 100, "x_tiles=\"3\" x_tilesize=\"10\"", 3, 1, 1, 0, 0},
      {64, 64, "filter=\"0\" wrapx=\"1\" wrapy=\" 1x\"", 1, 1, 0, 1, 1},
      {64, 64, "y_tiles=\"+2\" x_tilesize=\"abc\"", 1, 2, 1, 0, 0},
      // No tile grid can have no tiles: zero or negative counts and sizes leave one tile.
      {64, 64, "x_tiles=\"0\" y_tilesize=\"0\"", 1, 1, 1, 0, 0},
      {64, 64, "x_tiles=\"-3\" y_tilesize=\"-8\"", 1, 1, 1, 0, 0},
      {64, 64, "", 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // The file of the case before must go, or the case without attributes would read it instead of
    // falling back to the defaults.
    std::remove("t.png.xml");
    if (!c.attributes.empty()) WriteFile("t.png.xml", "<image " + c.attributes + "/>");
    FakeTexture t(c.w, c.h);
    t.LoadMetaData(&fs, "t.png");
    EXPECT_EQ(t.x_tiles, c.x_tiles);
    EXPECT_EQ(t.y_tiles, c.y_tiles);
    EXPECT_EQ(t.filter, c.filter);
    EXPECT_EQ(t.wrapx, c.wrapx);
    EXPECT_EQ(t.wrapy, c.wrapy);
  }
}

}  // namespace
}  // namespace Zarnith

/*
 * Draws the hud gauges into a recording renderer and compares what was recorded with positions
 * worked out by hand. Flat triangles are told apart by colour and textured ones are taken as text,
 * each reduced to a bounding box and a count. Each test sets the variables first, then places an
 * object from JSON and draws it, so the recording shows the values just set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testbed/gyrogameobjects/gauges.h"
#include "tests/testbed/gyrogameobjects/scenery_fixture.h"

namespace Zarnith {
namespace gyrotest {
namespace {

// The box of the flat triangles drawn in that colour (alpha ignored); empty when none.
AABB2 BoxOf(const RecordingRenderer& r, VIColor colour, size_t* count = nullptr) {
  AABB2 box = AABB2::Empty();
  size_t n = 0;
  for (const auto& t : r.Of(Kind::kTriangle)) {
    // The first vertex's colour classes the whole triangle.
    const VIColor c = t.v[0].color;
    if (c.r != colour.r || c.g != colour.g || c.b != colour.b) continue;
    ++n;
    for (const VertexCT& v : t.v) box.Add(znVector2(v.x, v.y));
  }
  // With no match the box stays empty, so a caller that expects nothing checks the count and not
  // the edges.
  if (count) *count = n;
  return box;
}

// The box of the text's glyph quads.
AABB2 TextBox(const RecordingRenderer& r, size_t* glyphs) {
  AABB2 box = AABB2::Empty();
  const auto tris = r.Of(Kind::kTriangleTex);
  // A glyph is a quad of two triangles, so 14 triangles count as 7 glyphs.
  for (const auto& t : tris)
    for (const VertexCT& v : t.v) box.Add(znVector2(v.x, v.y));
  *glyphs = tris.size() / 2;
  return box;
}

using Gauges = GyroObjectsTest;

// The bar starts 1 right of pos.x and is 10 long when full: at x = 10, a value of 5 out of 10 ends
// at 11 + 10 * 0.5 = 16. Values outside the range stop at 11 or 21.
TEST_F(Gauges, SpeedBarFillsToTheShareOfMaxVal) {
  const struct {
    const char* name;
    float val;  // NaN: the variable is not set
    float max_val;
    float bar_end;  // NaN: no bar
  } cases[] = {
      {"half full", 5, 10, 16},
      {"above max_val: full", 25, 10, 21},
      {"negative: empty", -3, 10, 11},
      {"unset: empty", std::nanf(""), 10, 11},
      {"a negative max_val: full", 2, -5, 21},
      {"max_val 0: no bar", 3, 0, std::nanf("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A value set by an earlier row may linger in "spin", so the unset row reads another name
    // instead.
    if (!std::isnan(c.val)) engine().SetVariable("spin", c.val);
    auto* g = Place<GOHUDSpeed>(R"({"pos": {"x": 10, "y": 5}, "z": 2, "font": "hud.xml", "var": ")" +
                                std::string(std::isnan(c.val) ? "nothing" : "spin") +
                                R"(", "max_val": )" + std::to_string(c.max_val) + "}");
    const RecordingRenderer& r = Draw(g);
    size_t n = 0;
    const AABB2 bar = BoxOf(r, ColorYellow, &n);
    // Only max_val 0 leaves the bar out. An empty bar is still drawn with no width, from 11 to 11;
    // without its triangles the box checks below would fail.
    if (std::isnan(c.bar_end)) {
      EXPECT_EQ(n, 0u);
    } else {
      EXPECT_FLOAT_EQ(bar.min.x, 11);
      EXPECT_FLOAT_EQ(bar.max.x, c.bar_end);
      EXPECT_FLOAT_EQ(bar.min.y, 3.5f);
      EXPECT_FLOAT_EQ(bar.max.y, 4.5f);
    }
    // Every vertex is a number, and the plate is the capsule from x - 4 to x + 12.
    for (const auto& call : r.calls)
      for (const VertexCT& v : call.v) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    // Bar and plate share the centre line y = 4, 1 below pos.y; the plate reaches 1 to either side
    // of it and the bar 0.5.
    const AABB2 plate = BoxOf(r, ColorBlue);
    EXPECT_NEAR(plate.min.x, 6, 1e-4f);
    EXPECT_NEAR(plate.max.x, 22, 1e-4f);
    EXPECT_NEAR(plate.min.y, 3, 1e-4f);
    EXPECT_NEAR(plate.max.y, 5, 1e-4f);
    // The number ends at x.
    size_t glyphs = 0;
    EXPECT_NEAR(TextBox(r, &glyphs).max.x, 10, 1e-4f);
  }
}

// Ties round to even, so 2.5 gives 2 and 3.5 gives 4, and -0.4 keeps its sign. The 19 digits of
// 1e19f are still written out, while 2e19 needs 20 characters, as does -2e18 with its sign, and
// both switch to exponent form.
TEST_F(Gauges, SpeedPrintsWholeNumbersThatFitItsBuffer) {
  const struct {
    float val;
    const char* text;
  } cases[] = {{0, "0"}, {2.5f, "2"}, {3.5f, "4"}, {-3, "-3"}, {123456, "123456"}, {-0.4f, "-0"},
               {1e19f, "9999999980506447872"}, {2e19f, "2.00e+19"}, {-2e18f, "-2.00e+18"},
               {3e38f, "3.00e+38"}};
  for (const auto& c : cases) EXPECT_EQ(GOHUDSpeed::FormatValue(c.val), c.text) << c.val;
  // Shown as drawn: one glyph per character.
  engine().SetVariable("spin", 1e30f);
  auto* g = Place<GOHUDSpeed>(R"({"var": "spin", "font": "hud.xml", "max_val": 1})");
  size_t glyphs = 0;
  TextBox(Draw(g), &glyphs);
  EXPECT_EQ(glyphs, std::string("1.00e+30").size());
}

// At h = 1 a glyph is 1.6 wide. The seven characters of "0:12:34" take 11.2, or 5.6 to each side
// when centred; the nine of "lev_timer" take 14.4, or 7.2 to each side. A halignment of 256 is
// expected to act as 0.
TEST_F(Gauges, VarTextShowsAVariableOrItsOwnText) {
  engine().SetVariable("lev_timer", std::string("0:12:34"));
  const struct {
    const char* name;
    std::string json;
    uint32_t mode;
    size_t glyphs;
    float left, right;  // of the text
  } cases[] = {
      {"the variable, centred", R"({"var": "lev_timer"})", 0, 7, -5.6f, 5.6f},
      {"its own text", R"({"var": "lev_timer", "no_var": true})", 0, 9, -7.2f, 7.2f},
      {"an unset variable shows nothing", R"({"var": "nothing"})", 0, 0, 0, 0},
      {"alignment 2 ends at pos.x", R"({"var": "lev_timer", "halignment": 2})", 0, 7, -11.2f, 0},
      {"alignment 0 starts there", R"({"var": "lev_timer", "halignment": 256})", 0, 7, 0, 11.2f},
      {"debug text outside the debug view", R"({"var": "lev_timer", "debug": true})", 0, 0, 0, 0},
      {"debug text in the debug view", R"({"var": "lev_timer", "debug": true})", kRenderFlagDebug, 7, -5.6f, 5.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json = c.json;
    // Goes in just before the closing brace and begins with a comma, so a row's JSON must hold at
    // least one field and end in the brace.
    json.insert(json.size() - 1, R"(, "font": "hud.xml", "h": 1, "w": 8, "z": 3)");
    auto* text = Place<GOHUDVarText>(json);
    const RecordingRenderer& r = Draw(text, c.mode);
    size_t glyphs = 0;
    const AABB2 box = TextBox(r, &glyphs);
    EXPECT_EQ(glyphs, c.glyphs);
    // Without glyphs the box is empty and has no edges to compare.
    if (!glyphs) continue;
    EXPECT_NEAR(box.min.x, c.left, 1e-4f);
    EXPECT_NEAR(box.max.x, c.right, 1e-4f);
    // Centred vertically on pos.y, 1.6 h high.
    EXPECT_NEAR(box.min.y, -0.8f, 1e-4f);
    EXPECT_NEAR(box.max.y, 0.8f, 1e-4f);
  }
}

TEST_F(Gauges, VarTextPlateIsACapsuleBehindTheText) {
  auto* text = Place<GOHUDVarText>(
      R"({"var": "AB", "no_var": true, "font": "hud.xml", "h": 1.5, "w": 6, "z": 3, "draw_back": true,
          "pos": {"x": 2, "y": -1}})");
  const RecordingRenderer& r = Draw(text);
  size_t n = 0;
  const AABB2 plate = BoxOf(r, ColorGreen, &n);
  // A bar and two half discs of 16 pieces, each piece a ring sector of two triangles.
  EXPECT_EQ(n, 2u + 32u + 32u);
  // w and h are half extents here: 2 - 6 = -4 to 2 + 6 = 8 across, and -1 - 1.5 = -2.5 to -1 + 1.5
  // = 0.5 up.
  EXPECT_NEAR(plate.min.x, -4, 1e-4f);
  EXPECT_NEAR(plate.max.x, 8, 1e-4f);
  EXPECT_NEAR(plate.min.y, -2.5f, 1e-4f);
  EXPECT_NEAR(plate.max.y, 0.5f, 1e-4f);
  // BoxOf ignores alpha, so the plate's half opacity is checked here, along with its depth, 0.1
  // below the text's z of 3.
  for (const auto& t : r.Of(Kind::kTriangle)) {
    EXPECT_EQ(t.v[0].color.a, 127);
    EXPECT_NEAR(t.v[0].z, 2.9f, 1e-5f);
  }
  // No height, no text.
  auto* flat = Place<GOHUDVarText>(R"({"var": "AB", "no_var": true, "font": "hud.xml"})");
  // h is left out of this JSON. Glyph triangles may still be recorded, but their opposite corners
  // must lie at one height.
  for (const auto& t : Draw(flat).Of(Kind::kTriangleTex)) EXPECT_EQ(t.v[0].y, t.v[2].y);
}

// The tip lies 3 from the centre along the unit gravity vector: from (4, 3), both (0, -1) and (0,
// -5) lead to (4, 0). Gravity without a usable length draws no arrow; the squares of 3e38 overflow
// a float, so that vector's length is not finite.
TEST_F(Gauges, GravityPointerPointsAlongTheLevelsGravity) {
  const struct {
    const char* name;
    znVector2 grav;
    bool arrow;
    znVector2 tip;
  } cases[] = {
      {"down", {0, -1}, true, {4, 3 - 3}},
      {"any length", {0, -5}, true, {4, 0}},
      {"left", {-1, 0}, true, {1, 3}},
      {"none", {0, 0}, false, {}},
      {"not a number", {std::nanf(""), 1}, false, {}},
      {"too long to measure", {3e38f, 3e38f}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLevelVector("grav", c.grav.x, c.grav.y);
    auto* dial = Place<GOHUDGravityPointer>(R"({"pos": {"x": 4, "y": 3}, "z": 1})");
    const RecordingRenderer& r = Draw(dial);
    // The disc and its outline come first.
    size_t disc = 0;
    BoxOf(r, ColorBlack, &disc);
    EXPECT_EQ(disc, 32u);
    const auto lines = r.Of(Kind::kLine);
    size_t heads = 0;
    BoxOf(r, ColorYellow, &heads);
    // The outline takes 32 lines, and the shaft is the one more.
    EXPECT_EQ(lines.size(), c.arrow ? 33u : 32u);
    EXPECT_EQ(heads, c.arrow ? 1u : 0u);
    if (!c.arrow) continue;
    // The shaft is drawn after the outline, which makes it the last line; its first vertex is the
    // tip.
    const VertexCT& shaft = lines.back().v[0];
    EXPECT_NEAR(shaft.x, c.tip.x, 1e-5f);
    EXPECT_NEAR(shaft.y, c.tip.y, 1e-5f);
    // The head is likewise the last flat triangle, with its point at v[0] and its base between
    // v[1] and v[2].
    const auto head = r.Of(Kind::kTriangle).back();
    EXPECT_NEAR(head.v[0].x, c.tip.x, 1e-5f);
    EXPECT_NEAR(head.v[0].y, c.tip.y, 1e-5f);
    // 1 long and 0.8 wide.
    const znVector2 b1(head.v[1].x, head.v[1].y), b2(head.v[2].x, head.v[2].y);
    EXPECT_NEAR((b1 - b2).Length(), 0.8f, 1e-5f);
    EXPECT_NEAR(((b1 + b2) * 0.5f - c.tip).Length(), 1, 1e-5f);
  }
}

}  // namespace
}  // namespace gyrotest
}  // namespace Zarnith

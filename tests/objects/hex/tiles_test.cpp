/*
 * Checks what GOHexTiles keeps from its JSON and what it draws. Render sends its calls to
 * renderer_, which records them in order, and the tests pick them out by kind, by colour or by
 * bounding box. Calls pile up between renders, so a case that draws more than once clears the
 * recorder first. In the expected numbers a cell is 1 unit wide, odd rows are shifted right by
 * half a cell, and y falls from row to row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/dictionary.h"
#include "objects/hex/tiles.h"
#include "tests/objects/hex/hex_fixture.h"

namespace hextest {
namespace {

using Zarnith::VIColor;
using Kind = Zarnith::RecordingRenderer::Kind;

// Just the first vertex is compared, which is enough for shapes drawn in a single colour.
std::vector<Zarnith::RecordingRenderer::Call> Coloured(const Zarnith::RecordingRenderer& r, Kind kind, VIColor c) {
  std::vector<Zarnith::RecordingRenderer::Call> out;
  for (const auto& call : r.Of(kind))
    if (call.v[0].color == c) out.push_back(call);
  return out;
}

// With no calls the box stays empty, so a caller has to rule that out before using its corners.
Zarnith::AABB2 BoxOf(const std::vector<Zarnith::RecordingRenderer::Call>& calls) {
  Zarnith::AABB2 box = Zarnith::AABB2::Empty();
  for (const auto& c : calls)
    for (const auto& v : c.v) box.Add({v.x, v.y});
  return box;
}

using HexTiles = HexLevelTest;

// The width is held between 1 and 10000 first, then the height is cut so that the board has at
// most 1000000 cells: 1000000 / 10000 = 100 rows, or 1000000 / 3 = 333333. Cells left on the board
// keep their order.
TEST_F(HexTiles, SizesAreCappedAndOffBoardCellsDropped) {
  struct Case {
    const char* json;
    uint32_t w, h;
    std::vector<Cell> cells;
  } cases[] = {
      {R"({"w": 20000, "h": 500})", 10000, 100, {}},
      {R"({"w": 3, "h": 1000000})", 3, 333333, {}},
      {R"({"w": 0, "h": 7})", 1, 7, {}},
      {R"({"w": 4, "h": 2, "data": [{"x": 3, "y": 1}, {"x": 4, "y": 0}, {"x": -1, "y": 1},
          {"x": 0, "y": 2}, {"x": 0, "y": 0}]})",
       4, 2, {{3, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GOHexTiles> t(Make<GOHexTiles>(c.json));
    EXPECT_EQ(t->w, c.w) << c.json;
    EXPECT_EQ(t->h, c.h) << c.json;
    EXPECT_EQ(t->data, c.cells) << c.json;
  }
}

TEST_F(HexTiles, MarkedCellDotSitsOnTheCellCentre) {
  std::unique_ptr<GOHexTiles> t(Make<GOHexTiles>(R"({"w": 5, "h": 4, "pivot": {"x": 2, "y": 1}})"));
  t->Render(&renderer_);
  // Red triangles belong to the dot alone here, so the middle of their box is the dot's centre.
  // For cell (2, 1) x is 2 + 0.5 for the half width + 0.5 for the odd row = 3.
  const Zarnith::AABB2 dot = BoxOf(Coloured(renderer_, Kind::kTriangle, Zarnith::ColorRed));
  ASSERT_FALSE(dot.IsEmpty());
  EXPECT_NEAR((dot.min.x + dot.max.x) / 2, 3.0f, 1e-5f);
  EXPECT_NEAR((dot.min.y + dot.max.y) / 2, -1.442756f, 1e-5f);
}

// Which texture the background takes, and how many outlines, for the part of the board the
// camera shows.
TEST_F(HexTiles, OutlinesFollowTheCameraWindow) {
  // The camera's size is the height it shows, and size times aspect is the width. In the second
  // case the first outlined column is 9, whose left edge is at -10 + 9 = -1. In the third the view
  // is 86.6 * (120 / 86.6) = 120 wide and its top left corner is the board's.
  struct Case {
    const char* what;
    std::string json;
    float cam_x, cam_y, cam_size, aspect;
    bool fake;
    size_t lines;
    float min_line_x;
  } cases[] = {
      // 3 x 3 fully visible: the 7 border cells draw 6 lines, the other 2 their right half.
      {"whole board", R"({"w": 3, "h": 3})", 1.5f, -1.3f, 20, 1, false, 7 * 6 + 2 * 3, 0.0f},
      // A row from x -10 to 10 seen from x 0 to 10: columns 9 to 19 outlined, one of margin.
      {"board partly left", R"({"w": 20, "h": 1, "base": {"x": -10, "y": 0}})", 5, 0, 10, 1, false, 11 * 6,
       -1.0f},
      // 120 x 100 cells in view: one quad of the far-away texture, no outlines.
      {"far away", R"({"w": 200, "h": 200, "data": [{"x": 1, "y": 1}]})", 60, -43.3f, 86.6f, 120 / 86.6f, true,
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<GOHexTiles> t(Make<GOHexTiles>(c.json));
    // A texture name of its own lets the checks below tell the near background from the far-away
    // one.
    t->tex_uu.Set("uu.png", 2);
    renderer_.Clear();
    renderer_.camera.x = c.cam_x;
    renderer_.camera.y = c.cam_y;
    renderer_.camera.size = c.cam_size;
    renderer_.camera.aspect = c.aspect;
    t->Render(&renderer_);

    const auto textures = renderer_.Of(Kind::kSetTexture);
    ASSERT_FALSE(textures.empty());
    EXPECT_EQ(textures.front().id, c.fake ? TextureId("data/textures/fakehex.png") : TextureId("uu.png"));
    EXPECT_EQ(textures.back().id, TextureId("uu.png"));  // the cells draw with it
    const auto background = renderer_.Of(Kind::kTriangleTex);
    ASSERT_GE(background.size(), 2u);
    // The far-away texture is drawn in white, so its own colours show; the near one is tinted with
    // the board's background colour.
    EXPECT_EQ(background[0].v[0].color, c.fake ? Zarnith::ColorWhite : t->bcol);
    // Each filled cell takes four textured triangles, in the far-away view as well.
    EXPECT_EQ(Coloured(renderer_, Kind::kTriangleTex, t->col).size(), 4 * t->data.size());
    const auto lines = renderer_.Of(Kind::kLine);
    EXPECT_EQ(lines.size(), c.lines);
    if (!lines.empty()) {
      EXPECT_NEAR(BoxOf(lines).min.x, c.min_line_x, 1e-5f);
    }
    EXPECT_FALSE(Coloured(renderer_, Kind::kTriangle, Zarnith::ColorRed).empty());  // the marker
  }
}

// Hiding, showing and the level's red mode, one step after the other.
TEST_F(HexTiles, VisibilityAndRedMode) {
  // The object has to be in the level, since the red mode is read from a level variable. The steps
  // share this one object, so each starts from the visibility the previous one left.
  auto* t = Place<GOHexTiles>(R"({"w": 2, "h": 2, "hide_on_start": true, "data": [{"x": 0, "y": 0}]})");
  struct Step {
    uint32_t notify;  // 0: none
    int vred;
    bool drawn;
    VIColor background, cells;
  } steps[] = {
      {0, 0, false, {}, {}},
      {2, 0, true, t->bcol, t->col},
      {0, 1, true, kHexRedBackground, kHexRedCells},
      {0, 0, true, t->bcol, t->col},
      {3, 0, false, {}, {}},
  };
  for (const Step& s : steps) {
    if (s.notify) t->ProcessNotification(nullptr, s.notify, 0);
    // Changing the variable is enough: the next Render picks up the colours without a
    // notification, and setting it back to 0 restores the normal ones.
    level_->SetVariable("vred_v", s.vred);
    renderer_.Clear();
    t->Render(&renderer_);
    const auto tex = renderer_.Of(Kind::kTriangleTex);
    ASSERT_EQ(!tex.empty(), s.drawn) << s.notify << " " << s.vred;
    if (!s.drawn) continue;
    // The background is drawn first and the cells last, so the two ends of the list show both
    // colours.
    EXPECT_EQ(tex[0].v[0].color, s.background);
    EXPECT_EQ(tex.back().v[0].color, s.cells);
  }
}

}  // namespace
}  // namespace hextest

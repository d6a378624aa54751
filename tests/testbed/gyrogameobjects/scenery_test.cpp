/*
 * Places the gyro family's boxes, sprites, background decorations and animated fills from JSON and
 * compares their fields, level variables and recorded draw calls with numbers worked out by hand.
 * The suites are aliases of one fixture class, so gtest builds a new interpreter, texture loader
 * and level for each test. A table's rows place one object after another in the same level, but
 * Draw clears the record and renders a single object, so their triangles do not mix. Draw returns
 * a reference to the fixture's own record, which the next Draw overwrites, so results are read
 * before it or kept as a copy. Level vectors and the camera must be set before the step or draw
 * that is to see them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testbed/gyrogameobjects/box.h"
#include "testbed/gyrogameobjects/decorations.h"
#include "testbed/gyrogameobjects/filledpolyanim.h"
#include "testbed/gyrogameobjects/sprite.h"
#include "tests/testbed/gyrogameobjects/scenery_fixture.h"

namespace Zarnith {
namespace gyrotest {
namespace {

// ---- box ----------------------------------------------------------------------------------------

using Box = GyroObjectsTest;

// Corner A takes the smaller and B the larger of each coordinate, whichever point holds it: (3, 1)
// and (1, 4) are published as A (1, 1) and B (3, 4).
TEST_F(Box, PublishesItsNormalisedCornersFromTheMomentItIsAdded) {
  const size_t before = level_->Serialize().size();
  auto* box = Place<GOBox>(R"({"p1": {"x": 3, "y": 1}, "p2": {"x": 1, "y": 4}, "var": "zone"})");
  // Before any update.
  EXPECT_EQ(level_->GetVariableF("zone_A_x"), 1);
  EXPECT_EQ(level_->GetVariableF("zone_A_y"), 1);
  EXPECT_EQ(level_->GetVariableF("zone_B_x"), 3);
  EXPECT_EQ(level_->GetVariableF("zone_B_y"), 4);
  // Exactly four new entries, x and y of both corners, so a helper variable leaking into the level
  // would fail here.
  EXPECT_EQ(level_->Serialize().size(), before + 4);
  // An editor's move shows at the next update.
  std::vector<bool> sel(2, false);
  EXPECT_EQ(box->SetObjNodes({{-2, 0, 0}, {5, 6, 0}}, sel, kNodeMove), kNodesMoved);
  Step();
  EXPECT_EQ(level_->GetVariableF("zone_A_x"), -2);
  EXPECT_EQ(level_->GetVariableF("zone_B_y"), 6);
}

// A box has two nodes, one per corner. Counts on both sides of two are tried, and (9, 9) differs
// from both corners, so a partial write before the refusal would show.
TEST_F(Box, AMoveWithTheWrongNumberOfNodesChangesNothing) {
  auto* box = Place<GOBox>(R"({"p1": {"x": 3, "y": 1}, "p2": {"x": 1, "y": 4}})");
  for (size_t n : {0u, 1u, 3u}) {
    std::vector<ObjNode> nodes(n, ObjNode{9, 9, 0});
    std::vector<bool> sel(2, false);
    EXPECT_EQ(box->SetObjNodes(nodes, sel, kNodeMove), kNodesUnchanged) << n;
    // The fields keep the order they were loaded in, (3, 1) and then (1, 4); the normalising shows
    // in the published variables and is not written back to p1 and p2.
    EXPECT_EQ(box->p1, znVector2(3, 1));
    EXPECT_EQ(box->p2, znVector2(1, 4));
  }
}

TEST_F(Box, DrawsItsOutlineOnlyInTheDebugView) {
  const size_t before = level_->Serialize().size();
  auto* box = Place<GOBox>(R"({"p1": {"x": 3, "y": 1}, "p2": {"x": 1, "y": 4}})");
  EXPECT_EQ(level_->Serialize().size(), before) << "no var, no variables";
  EXPECT_TRUE(Draw(box).calls.empty());
  const auto lines = Draw(box, kRenderFlagDebug).Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.v[0].color.r, 255);
    EXPECT_EQ(l.v[0].color.g, 192);
    EXPECT_EQ(l.v[0].color.b, 203);
  }
  // 1e39 is valid JSON but beyond the largest float, about 3.4e38, so p1 has to stay at its
  // default instead of becoming infinite.
  ExpectDefaultKept(GOBox::kTypeId, R"({"p1": {"x": 1e39, "y": 0}})", "p1");
}

// ---- sprite -------------------------------------------------------------------------------------

using Sprite = GyroObjectsTest;

// The size and the box are known from the load on, before any draw.
TEST_F(Sprite, TakesItsSizeFromTheTileGridAndItsBoxFromItsCorners) {
  // The expected a and b are half extents: tile pixels / 16 * scale. A 512x256 texture in 4x2
  // tiles has 128x128 pixel tiles, hence 8 and 8; 64x64 in 2x1 tiles at scale 2 gives 32 / 16 * 2
  // = 4 and 64 / 16 * 2 = 8. The first lies along dir and the second across it, so with dir (0, 1)
  // the sizes 4 and 2 give a box reaching 2 sideways and 4 up and down.
  const struct {
    const char* name;
    std::string json;
    znVector2 dir;
    float a, b;
    AABB2 box;
  } cases[] = {
      {"512x256 in 4x2 tiles", R"({"tex": "w512h256c4r2.png", "pos": {"x": 1, "y": 2}})", {1, 0}, 8, 8,
       AABB2::From2Points({-7, -6}, {9, 10})},
      {"dir (0, 2) is stored as (0, 1)", R"({"tex": "w64h32c1r1.png", "dir": {"x": 0, "y": 2}})", {0, 1}, 4, 2,
       AABB2::From2Points({-2, -4}, {2, 4})},
      {"scale 2", R"({"tex": "w64h64c2r1.png", "scale": 2})", {1, 0}, 4, 8, AABB2::From2Points({-4, -8}, {4, 8})},
      // The corners of the turned square lie on the axes, 4·√2 out.
      {"45 degrees", R"({"tex": "w64h64c1r1.png", "dir": {"x": 1, "y": 1}})", {0.70710677f, 0.70710677f}, 4, 4,
       AABB2::From2Points({-5.656854f, -5.656854f}, {5.656854f, 5.656854f})},
      {"a grid of no tiles is one tile", R"({"tex": "w64h64c0r0.png"})", {1, 0}, 4, 4,
       AABB2::From2Points({-4, -4}, {4, 4})},
      {"scale 0", R"({"tex": "w64h64c1r1.png", "scale": 0, "pos": {"x": 3, "y": 3}})", {1, 0}, 0, 0,
       AABB2::From2Points({3, 3}, {3, 3})},
      // Measured at load from the 64x64 fallback that is drawn in their place.
      {"no texture", R"({"pos": {"x": 1, "y": 2}})", {1, 0}, 4, 4, AABB2::From2Points({-3, -2}, {5, 6})},
      {"a texture that does not load", R"({"tex": "missing.png", "scale": 2})", {1, 0}, 8, 8,
       AABB2::From2Points({-8, -8}, {8, 8})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = Place<GOSprite>(c.json);
    EXPECT_NEAR(s->dir.x, c.dir.x, 1e-6f);
    EXPECT_NEAR(s->dir.y, c.dir.y, 1e-6f);
    EXPECT_FLOAT_EQ(s->a_, c.a);
    EXPECT_FLOAT_EQ(s->b_, c.b);
    const AABB2 box = s->GetAABB();
    EXPECT_NEAR(box.min.x, c.box.min.x, 1e-4f);
    EXPECT_NEAR(box.min.y, c.box.min.y, 1e-4f);
    EXPECT_NEAR(box.max.x, c.box.max.x, 1e-4f);
    EXPECT_NEAR(box.max.y, c.box.max.y, 1e-4f);
    // Every drawn corner lies in the box, so a visible sprite is never culled.
    for (const auto& t : Draw(s).Of(Kind::kTriangleTex))
      for (const VertexCT& v : t.v) {
        // The slack of 1e-4 absorbs float rounding in the rotated corners, which may differ
        // between the box and the drawn vertices.
        EXPECT_TRUE(box.min.x - 1e-4f <= v.x && v.x <= box.max.x + 1e-4f);
        EXPECT_TRUE(box.min.y - 1e-4f <= v.y && v.y <= box.max.y + 1e-4f);
      }
  }
}

TEST_F(Sprite, ShowsItsTileMirroredAsAsked) {
  struct UV {
    float u, v;
  };
  // Tile c 1, r 1 of the 4x2 grid covers u from 1/4 to 2/4 and v from 1/2 to 1. Unflipped, the
  // upper right corner gets (0.5, 0.5) and the lower left (0.25, 1), so v grows downwards. A flip
  // swaps the two u or the two v values between the corners while the positions stay as they are.
  const struct {
    const char* name;
    const char* flips;
    UV p0, p2;  // the +dir+n corner and the -dir-n corner
  } cases[] = {
      {"plain", "", {0.5f, 0.5f}, {0.25f, 1}},
      {"u_flip", R"(, "u_flip": true)", {0.25f, 0.5f}, {0.5f, 1}},
      {"v_flip", R"(, "v_flip": true)", {0.5f, 1}, {0.25f, 0.5f}},
      {"both: half a turn", R"(, "u_flip": true, "v_flip": true)", {0.25f, 1}, {0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The colour 4278255360 is 0xFF00FF00, opaque green in ARGB order, which the green and red
    // checks below tell apart from a swapped channel order.
    auto* s = Place<GOSprite>(std::string(R"({"tex": "w512h256c4r2.png", "c": 1, "r": 1, "z": 3, "color": 4278255360)") +
                              c.flips + "}");
    const RecordingRenderer& r = Draw(s);
    // One texture change and two triangles. The count is asserted first because the lines below
    // index into the calls.
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0].kind, Kind::kSetTexture);
    EXPECT_EQ(r.calls[0].id, TextureId("w512h256c4r2.png"));
    // Vertices 0 and 2 of the first triangle are opposite corners of the quad, so these two show
    // both ends of the u and v ranges.
    const VertexCT& p0 = r.calls[1].v[0];
    const VertexCT& p2 = r.calls[1].v[2];
    EXPECT_EQ(p0.x, 8);
    EXPECT_EQ(p0.y, 8);
    EXPECT_EQ(p2.x, -8);
    EXPECT_EQ(p2.y, -8);
    EXPECT_EQ(p0.z, 3);
    EXPECT_EQ(p0.color.g, 255);
    EXPECT_EQ(p0.color.r, 0);
    EXPECT_FLOAT_EQ(p0.u, c.p0.u);
    EXPECT_FLOAT_EQ(p0.v, c.p0.v);
    EXPECT_FLOAT_EQ(p2.u, c.p2.u);
    EXPECT_FLOAT_EQ(p2.v, c.p2.v);
  }
}

// A direction has to be normalised, which fails for a zero or nearly zero length, and the squares
// of 1e30 overflow a float. Such a direction refuses the whole object.
TEST_F(Sprite, RefusesADirectionOfNoLengthAndNumbersThatAreNotFinite) {
  for (const char* json : {R"({"dir": {"x": 0, "y": 0}})", R"({"dir": {"x": 1e-7, "y": 0}})",
                           R"({"dir": {"x": 1e30, "y": 1e30}})"})
    EXPECT_EQ(TryPlace(GOSprite::kTypeId, json), nullptr) << json;
  // Unlike a bad direction, an overflowing position or scale does not refuse the sprite: it loads
  // with that field at its default.
  ExpectDefaultKept(GOSprite::kTypeId, R"({"pos": {"x": 1e39, "y": 0}})", "pos");
  ExpectDefaultKept(GOSprite::kTypeId, R"({"scale": -1e39})", "scale");
}

// ---- gears and stripes ----------------------------------------------------------------------------

using Decorations = GyroObjectsTest;

// The centres of the textured quads, two triangles each.
std::vector<znVector2> QuadCentres(const RecordingRenderer& r) {
  std::vector<znVector2> out;
  const auto tris = r.Of(Kind::kTriangleTex);
  // Steps over whole pairs; an unpaired last triangle is left out and an empty record gives no
  // centres.
  for (size_t i = 0; i + 1 < tris.size(); i += 2) {
    // The first triangle of a rotated quad holds two opposite corners.
    const VertexCT& a = tris[i].v[0];
    // The midpoint of two opposite corners is the centre at any rotation, so the gears' current
    // angles do not matter to the callers.
    const VertexCT& c = tris[i].v[2];
    out.push_back(znVector2((a.x + c.x) / 2, (a.y + c.y) / 2));
  }
  return out;
}

TEST_F(Decorations, GearsFillTheWindowCellByCellOnACheckerboard) {
  // The two gears of a pair sit on the cell's diagonal, at plus and minus k from its centre in
  // both x and y. k is about 2.015, which puts each 3 * 0.95 = 2.85 from the centre.
  const float k = 3.0f * 0.95f * 0.70710677f;
  // Expected centres are the cell's origin less the camera, plus half a cell, plus or minus k.
  // With d 10 and the camera at (25, 5) the cell is (2, 0) with origin (20, 0), so -5 + 5 on both
  // axes. A cell has gears when column plus row is even: (2, 0) and (-1, -1) do, (1, 0) does not.
  // Negative positions round down, so -5 falls in cell -1 and not in cell 0.
  const struct {
    const char* name;
    std::string json;
    znVector2 cam;
    std::vector<znVector2> centres;
  } cases[] = {
      {"a window of no size: the one cell holding (sx, sy)", R"({"d": 10, "scale": 1})", {25, 5},
       {{-5 + 5 + k, -5 + 5 + k}, {-5 + 5 - k, -5 + 5 - k}}},
      {"that cell's parity has no gears", R"({"d": 10, "scale": 1})", {15, 5}, {}},
      {"cell -1 is odd", R"({"d": 10, "scale": 1})", {-5, -5}, {{-5 + 5 + k, -5 + 5 + k}, {-5 + 5 - k, -5 + 5 - k}}},
      {"d 1 is used as 2", R"({"d": 1})", {0, 0}, {{1 + k, 1 + k}, {1 - k, 1 - k}}},
      {"scale 0 does not follow the camera", R"({"d": 10})", {1000, -77}, {{5 + k, 5 + k}, {5 - k, 5 - k}}},
      // Columns -1 to 1, rows -1 and 0: the even cells (-1, -1), (0, 0) and (1, -1).
      {"half a window of 100 at most", R"({"d": 100, "w2": 1e9, "h2": 1})", {0, 0},
       {{-50 + k, -50 + k}, {-50 - k, -50 - k}, {50 + k, 50 + k}, {50 - k, 50 - k}, {150 + k, -50 + k},
        {150 - k, -50 - k}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCamera(c.cam.x, c.cam.y);
    auto* gears = Place<GOBGGears>(c.json);
    const RecordingRenderer& r = Draw(gears);
    // The texture is set once for the whole background, also in the row where no cell has gears.
    EXPECT_EQ(r.Count(Kind::kSetTexture), 1u);
    const std::vector<znVector2> got = QuadCentres(r);
    ASSERT_EQ(got.size(), c.centres.size());
    // Compared by index, so the drawing order counts: column by column, and in each pair the gear
    // at plus k first.
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.centres[i].x, 1e-3f) << i;
      EXPECT_NEAR(got[i].y, c.centres[i].y, 1e-3f) << i;
    }
  }
}

TEST_F(Decorations, GearPairsTurnOppositeWays) {
  auto* gears = Place<GOBGGears>(R"({"d": 10})");
  // Sixty steps are one second. The first angle then stands at 0.5 and the second at 0.07 - 0.5 =
  // -0.43: the same turn in opposite directions, with the second gear offset by 0.07.
  Step(60);
  const auto& p = gears->pairs[1][1];
  EXPECT_NEAR(p.angle1, 0.5f, 1e-4f);
  EXPECT_NEAR(p.angle2, 0.07f - 0.5f, 1e-4f);
}

TEST_F(Decorations, StripeColoursRepeatEveryTwentyStripes) {
  SetCamera(0, 0);
  auto* strips = Place<GOBGStrips>(R"({"d": 2, "s": 1, "w2": 0.25, "h2": 0.5, "scale": 1, "z": 4})");
  // Before the first update the stripes have no width.
  for (const auto& t : Draw(strips).Of(Kind::kTriangle)) {
    // Equal x or equal y at vertices 0 and 2 means a triangle without area. Either will do, since
    // columns collapse in x and rows in y.
    const float x0 = t.v[0].x, x2 = t.v[2].x, y0 = t.v[0].y, y2 = t.v[2].y;
    EXPECT_TRUE(x0 == x2 || y0 == y2);
  }
  Step();
  // The stripe period is 2, so the entry is floor(cam / 2) modulo 20, kept non-negative: 41 gives
  // 20 and then 0, -1 gives -1 and then 19, and -39 gives -20 and then 0. Truncating towards zero
  // would put -1 in stripe 0 and fail.
  const struct {
    float cam;
    int entry;
  } cases[] = {{1, 0}, {-1, 19}, {-39, 0}, {41, 0}, {3, 1}, {-3, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cam);
    SetCamera(c.cam, 0);
    const auto tris = Draw(strips).Of(Kind::kTriangle);
    // One column of two triangles at depth z (the window lies inside one stripe period), then
    // the rows at z + 0.1.
    ASSERT_GE(tris.size(), 2u);
    // Entries are shuffled by a step of 7, which shares no factor with 20, so the twenty stripes
    // get twenty different shades. Entry 19 gives 133 % 20 = 13 and a factor of 2 * (0.13 + 0.2) =
    // 0.66.
    const int k = (7 * c.entry) % 20;
    const VIColor want = ColorScale(VIColorARGB(200, 127, 157, 127), 2 * (static_cast<float>(k) / 100 + 0.2f));
    EXPECT_EQ(tris[0].v[0].color.g, want.g);
    EXPECT_EQ(tris[0].v[0].color.a, 200);
    EXPECT_EQ(tris[0].v[0].z, 4);
    EXPECT_NEAR(tris.back().v[0].z, 4.1f, 1e-5f);
  }
}

// ---- flying things --------------------------------------------------------------------------------

using FlyingThings = GyroObjectsTest;

// The expected speeds move halfway to 15 times the gravity at each step: from 0 towards -15 that
// is -7.5 and then -11.25.
TEST_F(FlyingThings, DriftAlongTheGravityAndWrapInTheirCell) {
  SetLevelVector("grav", 0, -1);
  auto* things = Place<GOBGFlyingThings>(R"({"n": 1, "m": 1})");
  ASSERT_EQ(things->things.size(), 1u);
  const float y0 = things->things[0].y;
  Step();
  EXPECT_FLOAT_EQ(things->things[0].vy, -7.5f);
  Step();
  EXPECT_FLOAT_EQ(things->things[0].vy, -11.25f);
  EXPECT_EQ(things->things[0].vx, 0);
  const float moved = y0 - things->things[0].y;
  // Each step moves by the speed just updated, so two steps cover 18.75 / 60 = 0.3125. The start
  // height is not fixed; if the thing passed the bottom of the cell it reappears 40 higher, which
  // makes the difference negative until 40 is added back.
  EXPECT_NEAR(moved < 0 ? moved + 40 : moved, (7.5f + 11.25f) / 60, 1e-4f);

  SetLevelVector("grav", 1, 0);
  // The thing is put just short of the right edge, already at the final speed of 15 so that the
  // step leaves it unchanged: 59.9 + 15 / 60 = 60.15, which wraps at 60 to 0.15.
  GOBGFlyingThings::Thing& t = things->things[0];
  t.x = 59.9f;
  t.vx = 15;
  t.vy = 0;
  Step();
  EXPECT_FLOAT_EQ(t.vx, 15);
  EXPECT_NEAR(t.x, 0.15f, 1e-4f);
  EXPECT_GE(t.y, 0);
  EXPECT_LT(t.y, 40);
}

TEST_F(FlyingThings, GravityThatIsNoNumberMovesNothing) {
  SetLevelVector("grav", std::nanf(""), 1e30f);
  auto* things = Place<GOBGFlyingThings>(R"({"n": 2, "m": 2})");
  // A NaN that entered a speed or position would survive all later sums, so checking after ten
  // steps is enough to catch it from any of them.
  Step(10);
  for (const auto& t : things->things) {
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
    EXPECT_EQ(t.vx, 0);
  }
}

TEST_F(FlyingThings, OneThingPerGridCellEachDrawnOnce) {
  // The count is n times m after both are limited to 0 to 20, so 1000 by 7 gives 20 * 7 = 140. The
  // last row's window is 200 wide over a cell of 20, and its nine things must not be repeated to
  // fill it.
  const struct {
    const char* name;
    std::string json;
    size_t count;
  } cases[] = {
      {"defaults", "{}", 24},
      {"n x m of 0", R"({"n": 0})", 0},
      {"a negative count is none", R"({"n": -5, "m": 4})", 0},
      {"counts are capped at 20", R"({"n": 1000, "m": 7})", 140},
      {"a window wider than the cell", R"({"n": 3, "m": 3, "w2": 100, "xs": 20})", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCamera(13, -7);
    auto* things = Place<GOBGFlyingThings>(c.json);
    ASSERT_EQ(things->things.size(), c.count);
    const RecordingRenderer& r = Draw(things);
    EXPECT_EQ(r.Count(Kind::kTriangleTex), 2 * c.count);
    const float w2 = things->w2, h2 = things->h2;
    for (const znVector2& p : QuadCentres(r)) {
      // Things are wrapped into one cell that starts at the window's lower left corner, whatever
      // the camera position; the 1e-3 allows for rounding at the edges.
      EXPECT_GE(p.x, -w2 - 1e-3f);
      EXPECT_LT(p.x, -w2 + things->xs + 1e-3f);
      EXPECT_GE(p.y, -h2 - 1e-3f);
      EXPECT_LT(p.y, -h2 + things->ys + 1e-3f);
    }
    // Each in its own cell of the grid.
    for (size_t k = 0; k < things->things.size(); ++k) {
      const auto& t = things->things[k];
      const int m = things->m;
      // Holds for freshly placed things, before a step moves them. They are stored row by row: in
      // the 3 by 3 case thing 5 is in column 5 % 3 = 2 and row 5 / 3 = 1.
      EXPECT_EQ(static_cast<int>(t.x / (things->xs / m)), static_cast<int>(k) % m);
      EXPECT_EQ(static_cast<int>(t.y / (things->ys / things->n)), static_cast<int>(k) / m);
    }
  }
}

TEST_F(FlyingThings, ACellOfNoSizeIsRefused) {
  // Wrapping a position needs a cell of positive length, so zero and negative sizes refuse the
  // object, while a size beyond a float falls back to the default.
  for (const char* json : {R"({"xs": 0})", R"({"ys": -40})"})
    EXPECT_EQ(TryPlace(GOBGFlyingThings::kTypeId, json), nullptr) << json;
  ExpectDefaultKept(GOBGFlyingThings::kTypeId, R"({"xs": 1e39})", "xs");
}

// ---- animated fill --------------------------------------------------------------------------------

using FilledPolyAnim = GyroObjectsTest;

// Builds the node list of a closed rectangle as JSON. The fifth node repeats the first to close
// the outline.
std::string Rect(float x0, float y0, float x1, float y1) {
  auto node = [](float x, float y) {
    return R"({"p": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(}, "r": 0})";
  };
  // Counter-clockwise from (x0, y0), which becomes the fill's first point.
  return "[" + node(x0, y0) + ", " + node(x1, y0) + ", " + node(x1, y1) + ", " + node(x0, y1) + ", " +
         node(x0, y0) + "]";
}

// The texture coordinates drawn at the point.
bool UVAt(const RecordingRenderer& r, znVector2 p, znVector2& uv) {
  // Takes the first vertex within 1e-4 of the point; uv is left untouched when there is none, so
  // callers must check the result.
  for (const auto& t : r.Of(Kind::kTriangleTex))
    for (const VertexCT& v : t.v)
      if (std::fabs(v.x - p.x) < 1e-4f && std::fabs(v.y - p.y) < 1e-4f) {
        uv = znVector2(v.u, v.v);
        return true;
      }
  return false;
}

TEST_F(FilledPolyAnim, SlidesItsTextureByTheLevelVector) {
  // The expected values follow from scaling the point, adding the offset and taking off the whole
  // tiles of the fill's first point, with v then counted down from 1. In the second row u is 4 *
  // 0.5 + 0.25 = 2.25 less floor(1.85 + 0.25) = 2, so 0.25. In the first row v is 1 - 1.25 =
  // -0.25. An offset of 1.25 adds one more whole tile, which is taken off again.
  const struct {
    const char* name;
    std::string json;
    znVector2 offset, point, uv;
  } cases[] = {
      {"no offset", R"({"nodes": )" + Rect(0, 0, 2.5f, 1.25f) + "}", {0, 0}, {2.5f, 1.25f}, {2.5f, -0.25f}},
      {"scaled and shifted", R"({"tex_scale": {"x": 0.5, "y": 0.5}, "nodes": )" + Rect(3.7f, -1.2f, 4, 0) + "}",
       {0.25f, 0}, {4, 0}, {0.25f, 0}},
      {"1.25 looks like 0.25", R"({"tex_scale": {"x": 0.5, "y": 0.5}, "nodes": )" + Rect(3.7f, -1.2f, 4, 0) + "}",
       {1.25f, 0}, {4, 0}, {0.25f, 0}},
      {"0.25 moves every u by 0.25", R"({"nodes": )" + Rect(0, 0, 2.5f, 1.25f) + "}", {0.25f, 0},
       {2.5f, 1.25f}, {2.75f, -0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLevelVector("flow", c.offset.x, c.offset.y);
    std::string json = c.json;
    // Inserts before the last character, the closing brace, so that the shared fields land inside
    // the object.
    json.insert(json.size() - 1, R"(, "tex_offset_var": "flow", "tex": "water.png")");
    auto* fill = Place<GOFilledPolyAnim>(json);
    // Stops here if the outline was not triangulated, since the lines below read the first point
    // and the drawn triangles.
    ASSERT_FALSE(fill->tris.triangles.empty());
    // The examples name the fill's first point.
    EXPECT_EQ(fill->tris.points[0], GOPolylineBase::NodePos(fill->nodes[0]));
    const RecordingRenderer& r = Draw(fill);
    EXPECT_EQ(r.Of(Kind::kSetTexture).at(0).id, TextureId("water.png"));
    znVector2 uv;
    ASSERT_TRUE(UVAt(r, c.point, uv));
    EXPECT_NEAR(uv.x, c.uv.x, 1e-5f);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-5f);
  }
}

TEST_F(FilledPolyAnim, DrawsWhileEnabledWhateverItsVisibility) {
  // With lift_v at 0 the mover counts as hidden. It affects the row that names lift in pos_var;
  // the other two are not bound to it.
  level_->SetVariable("lift_v", 0);
  const struct {
    const char* name;
    std::string extra;
    bool drawn;
  } cases[] = {
      {"shown", "", true},
      {"not visible but enabled", R"(, "bVisible": false)", true},
      {"bound to a hidden mover", R"(, "pos_var": "lift")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fill = Place<GOFilledPolyAnim>(R"({"nodes": )" + Rect(0, 0, 1, 1) + c.extra + "}");
    EXPECT_EQ(Draw(fill).Count(Kind::kTriangleTex) > 0, c.drawn);
  }
  // Two nodes that do not return to the start enclose no area, so nothing is recorded, not even a
  // texture change.
  auto* open = Place<GOFilledPolyAnim>(R"({"nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 1, "y": 0}, "r": 0}]})");
  EXPECT_TRUE(Draw(open).calls.empty());
}

}  // namespace
}  // namespace gyrotest
}  // namespace Zarnith

// The scenery objects of the platformer: the tile map, the filled area and the mesh object, in
// levels of the family fixture, moved and shown through level variables as a path mover sets
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "testbed/basicgameobjects/filled_area.h"
#include "testbed/basicgameobjects/mesh_object.h"
#include "testbed/basicgameobjects/tiles.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

// Fed in as a level variable by the "no_number_hides" cases, to check that an object carried to no
// valid position is hidden.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives a test a level holding one scenery object and the calls the renderer recorded for it. The
// usual order is Load, then level variables if the object is carried, then fx.Step() so that it
// takes them up, and Drawn last. Tests that need several objects or their own source call fx
// directly and set level themselves.
class Scenery : public ::testing::Test {
 protected:
  // Runs before each test body, so the factory is registered before a level asks for objects by
  // type id.
  Scenery() { fx.AddFactory(new GOFactoryWelmio); }

  template <class T>
  T* Load(const std::string& fields) {
    // The level is kept in the member because tests set variables on it and unload it after the
    // object has been returned.
    level = fx.LoadObjects({{T::kTypeId, fields}});
    // A failed load and a level without a T both come back as null, so callers assert on the
    // result before using it.
    if (!level) return nullptr;
    std::vector<T*> all = fx.Objects<T>(level);
    return all.empty() ? nullptr : all[0];
  }
  // One frame of the level through its graphics collection, culling included.
  std::vector<RecordingRenderer::Call> Drawn(Kind kind) {
    // Each call renders a fresh frame. MovingAnAreaKeepsItsTexture compares the sizes of two
    // results, so a recording must hold the latest frame only, not a running total.
    fx.Render();
    return fx.renderer().Of(kind);
  }

  FamilyFixture fx;
  // Null until a level is loaded. It does not own the level, and the pointer is not to be used
  // after fx.UnloadLevel(level).
  Level* level = nullptr;
};

// ---- tile map -----------------------------------------------------------------------------

struct TilesInit {
  // Also becomes the test's name through the generator at the end of the suite, so it must be
  // unique and hold only letters, digits and underscores, as GoogleTest demands.
  const char* what;
  const char* fields;
  bool loads;
  // The outer array of "data" is the columns and the inner one the rows: [[0, 1], [2, 3], [4, 5]]
  // is 3 columns of 2 rows. Cases that fail to load leave these at 0, and they are not compared.
  size_t columns, rows;
  uint32_t tiles_count;
  std::string line;  // what the failure says
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const TilesInit& c, std::ostream* os) { *os << c.what; }

class TilesInitCases : public ::testing::TestWithParam<TilesInit> {};

TEST_P(TilesInitCases, ShapesTheGrid) {
  const TilesInit& c = GetParam();
  // Stands alone, outside a level, so only the reading and checking of the fields is under test.
  GOTiles tiles;
  testing::internal::CaptureStderr();
  EXPECT_EQ(tiles.Load(c.fields, false), c.loads);
  // The capture has to be ended before the early return below, since GoogleTest allows one stderr
  // capture at a time.
  const std::string err = testing::internal::GetCapturedStderr();
  if (!c.loads) {
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    return;
  }
  // Data is checked as columns first; the loop below then requires the same number of rows in
  // each, which is what the ragged case is refused for.
  ASSERT_EQ(tiles.data.size(), c.columns);
  for (const auto& column : tiles.data) EXPECT_EQ(column.size(), c.rows);
  EXPECT_EQ(tiles.tiles_count, c.tiles_count);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, TilesInitCases,
    ::testing::Values(
        TilesInit{"no_data_is_ten_by_ten_empty", R"({"scale": 2})", true, 10, 10, 1, ""},
        TilesInit{"tiles_count_kept", R"({"tiles_count": 4, "data": [[0, 1], [2, 3], [4, 5]]})",
                  true, 3, 2, 4, ""},
        TilesInit{"ragged_columns_fail", R"({"data": [[0, 1, 2], [0, 1, 2, 3]]})", false, 0, 0, 0,
                  "GOTiles: \"data\" column 1 has 4 rows, column 0 has 3\n"},
        TilesInit{"columns_without_rows_fail", R"({"data": [[], []]})", false, 0, 0, 0,
                  "GOTiles: \"data\" columns have no rows\n"},
        TilesInit{"a_cell_that_is_no_integer_fails", R"({"data": [[0, 1.5]]})", false, 0, 0, 0,
                  "Failed to assign field data"}),
    [](const ::testing::TestParamInfo<TilesInit>& i) { return std::string(i.param.what); });

// A map without data still covers ten cells square; it draws nothing.
TEST_F(Scenery, AnEmptyMapKeepsItsBox) {
  // Ten cells of 0.5 make a side of 5, so the box runs from (-2, -1) to (3, 4).
  GOTiles* tiles = Load<GOTiles>(R"({"scale": 0.5, "base": {"x": -2, "y": -1}, "tex_id": "t.png"})");
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->GetAABB(), AABB2({-2, -1}, {3, 4}));
  EXPECT_EQ(Drawn(Kind::kTriangleTex).size(), 0u);
}

// Cell 6 of a 4 x 4 atlas is column 2, row 1, inset by one texel of the 64 x 64 stand-in.
TEST_F(Scenery, ACellIsCutFromTheAtlasWithAOneTexelInset) {
  // 4294967295 is the largest 32-bit unsigned value and marks an empty cell. The single column
  // holds it in row 0 and cell 6 in row 1, so at scale 2 the drawn square spans x 0 to 2 and y 2
  // to 4.
  GOTiles* tiles = Load<GOTiles>(
      R"({"scale": 2, "z": 0.5, "tiles_count": 4, "tex_id": "atlas.png", "data": [[4294967295, 6]]})");
  ASSERT_NE(tiles, nullptr);
  const std::vector<RecordingRenderer::Call> tris = Drawn(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 2u);  // the empty cell draws nothing
  ASSERT_EQ(fx.renderer().Of(Kind::kSetTexture).at(0).id, tiles->tex_id.id);
  // One texel of a 64-pixel side in texture coordinates.
  const float t = 1.0f / 64;
  struct Corner {
    float x, y, u, v;
  };
  // Cell 6 covers u 0.5 to 0.75 (column 6 % 4 = 2) and v 0.25 to 0.5 (row 6 / 4 = 1), and each
  // edge is drawn in by t. The corners at the smaller y take the larger v, so v runs against world
  // y. The two triangles share the diagonal from (0, 2) to (2, 4), and the order of the corners is
  // checked too.
  const Corner want[2][3] = {{{0, 2, 0.5f + t, 0.5f - t}, {2, 2, 0.75f - t, 0.5f - t}, {2, 4, 0.75f - t, 0.25f + t}},
                             {{0, 2, 0.5f + t, 0.5f - t}, {2, 4, 0.75f - t, 0.25f + t}, {0, 4, 0.5f + t, 0.25f + t}}};
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 3; ++c) {
      const VertexCT& v = tris[k].v[c];
      EXPECT_FLOAT_EQ(v.x, want[k][c].x);
      EXPECT_FLOAT_EQ(v.y, want[k][c].y);
      EXPECT_FLOAT_EQ(v.z, 0.5f);
      EXPECT_FLOAT_EQ(v.u, want[k][c].u);
      EXPECT_FLOAT_EQ(v.v, want[k][c].v);
      EXPECT_EQ(v.color.Word(), ColorWhite.Word());
    }
}

struct ZeroSizeTexture : ZNTexture {
  uint32_t GetWidth() const override { return 0; }
  uint32_t GetHeight() const override { return 0; }
};
// Answers every request with a zero-size texture, whatever the name or resource class.
struct ZeroSizeLoader : IResourceLoader {
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override { return new ZeroSizeTexture; }
};

// The inset divides by the atlas size: an atlas of no pixels draws nothing.
TEST_F(Scenery, AnAtlasOfNoPixelsDrawsNothing) {
  ZeroSizeLoader loader;
  // Has to come before Load, so that the map's texture is taken from this loader.
  ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &loader);
  ASSERT_NE(Load<GOTiles>(R"({"scale": 1, "tex_id": "empty.png", "data": [[0]]})"), nullptr);
  EXPECT_EQ(Drawn(Kind::kTriangleTex).size(), 0u);
  fx.renderer().mode = kRenderFlagDebug;
  size_t outline = 0;  // the outline still shows where it is
  // Only blue lines are counted, each comparison adding 0 or 1, so debug lines of another colour
  // do not disturb the four sides expected.
  for (const RecordingRenderer::Call& c : Drawn(Kind::kLine)) outline += c.v[0].color.Word() == ColorBlue.Word();
  EXPECT_EQ(outline, 4u);
  // The loader is a local of this test, while fx lives until the fixture is destroyed. Unloading
  // here ends the level while the loader still exists.
  fx.UnloadLevel(level);
}

// mx, my and mv are published as m_x, m_y and m_v: the offset from the base and the visibility
// flag. box is the bounding box expected after one step, empty when the map is hidden.
struct Carried {
  const char* what;
  float scale;
  float mx, my;
  int mv;
  bool drawn;
  AABB2 box;
};

void PrintTo(const Carried& c, std::ostream* os) { *os << c.what; }

// Scenery already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TilesCarried : public Scenery, public ::testing::WithParamInterface<Carried> {};

// A map with base (10, 0) and "pos_var" "m", two cells wide and one high.
TEST_P(TilesCarried, FollowsTheVariables) {
  const Carried& c = GetParam();
  GOTiles* tiles = Load<GOTiles>(R"({"base": {"x": 10, "y": 0}, "pos_var": "m", "tex_id": "a.png", "scale": )" +
                                 std::to_string(c.scale) + R"(, "data": [[0], [1]]})");
  ASSERT_NE(tiles, nullptr);
  level->SetVariable("m_x", c.mx);
  level->SetVariable("m_y", c.my);
  level->SetVariable("m_v", c.mv);
  // The box and visibility are read after this step, which gives the map its chance to take up the
  // variables set above.
  fx.Step();
  EXPECT_EQ(tiles->IsVisible(), c.drawn);
  EXPECT_EQ(tiles->GetAABB(), c.box);
  const std::vector<RecordingRenderer::Call> tris = Drawn(Kind::kTriangleTex);
  // Two cells of two triangles each.
  ASSERT_EQ(tris.size(), c.drawn ? 4u : 0u);
  if (c.drawn) {
    // The first corner is base plus offset, whatever the sign of the scale: 10 + 2 = 12, with y =
    // 1.
    EXPECT_FLOAT_EQ(tris[0].v[0].x, 10 + c.mx);
    EXPECT_FLOAT_EQ(tris[0].v[0].y, c.my);
  }
}

// With offset (2, 1) the map's corner lies at (12, 1), and two cells by one reach (14, 2). At
// scale -1 they reach back to (10, 0) instead, and the box must still give its smaller corner
// first. A NaN offset hides the map even though m_v is 1.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TilesCarried,
    ::testing::Values(Carried{"shown", 1, 2, 1, 1, true, AABB2({12, 1}, {14, 2})},
                      Carried{"hidden", 1, 2, 1, 0, false, AABB2::Empty()},
                      Carried{"negative_scale_orders_the_box", -1, 2, 1, 1, true, AABB2({10, 0}, {12, 1})},
                      Carried{"no_number_hides", 1, kNaN, 1, 1, false, AABB2::Empty()}),
    [](const ::testing::TestParamInfo<Carried>& i) { return std::string(i.param.what); });

// Carried by a real path mover: the map and the area follow the variables published under the
// mover's instance name.
TEST_F(Scenery, APathMoverCarriesTilesAndAreas) {
  level = fx.LoadObjects({
      {5124, R"({"name": "lift", "move_time_": 2, "nodes": [{"p": {"x": 3, "y": 3}, "r": 0}, {"p": {"x": 13, "y": 3}, "r": 0}]})"},
      {GOTiles::kTypeId, R"({"base": {"x": 1, "y": 2}, "scale": 1, "pos_var": "lift", "tex_id": "a.png", "data": [[0]]})"},
      {GOFilledArea::kTypeId, std::string("{") + R"("pos_var": "lift", "vers": [{"x": 0, "y": -5}, {"x": 1, "y": -5}, {"x": 0, "y": -4}], "tris": [{"p": [0, 1, 2]}]})"},
  });
  ASSERT_NE(level, nullptr);
  fx.Step(60);
  // The published values are the distance from the first node, not the mover's position: y is 0
  // although both nodes lie at y = 3, and x is near 5, about half of the way from 3 to 13.
  const float x = level->GetVariableF("lift_x"), y = level->GetVariableF("lift_y");
  EXPECT_GT(x, 4);
  EXPECT_LT(x, 6);
  EXPECT_EQ(y, 0);
  const std::vector<RecordingRenderer::Call> tris = Drawn(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 3u);  // the map's cell and the area
  std::vector<float> left_x_at;  // the first corner's x, of the map's cell and of the area
  // Sorts the triangles by the y of their first corner, 2 for the map and -5 for the area, so the
  // checks below do not depend on which object is drawn first. The exact comparison works because
  // lift_y is 0.
  for (float y0 : {2.0f, -5.0f})
    for (const RecordingRenderer::Call& t : tris)
      if (t.v[0].y == y0) left_x_at.push_back(t.v[0].x);
  ASSERT_EQ(left_x_at.size(), 3u);
  EXPECT_FLOAT_EQ(left_x_at[0], 1 + x);
  EXPECT_FLOAT_EQ(left_x_at[1], 1 + x);
  EXPECT_FLOAT_EQ(left_x_at[2], x);
}

// ---- filled area --------------------------------------------------------------------------

const char* const kSquare =
    R"("vers": [{"x": 0, "y": 0}, {"x": 4, "y": 0}, {"x": 4, "y": 8}, {"x": 0, "y": 8}],
       "tris": [{"p": [0, 1, 2]}, {"p": [0, 2, 3]}])";

// The comma is added only when there are further fields, so the result stays valid JSON for an
// empty argument.
std::string Area(const std::string& more) { return std::string("{") + kSquare + (more.empty() ? "" : ", ") + more + "}"; }

// Texture coordinates follow the stored position: uv = p * scale + disp.
TEST_F(Scenery, AreaTextureFollowsThePosition) {
  // The colour is 0x80FFFFFF as ARGB: white with alpha 128.
  auto* area = Load<GOFilledArea>(Area(R"("scale": {"x": 0.25, "y": 0.25}, "z": 1, "col": 2164260863)"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetAABB(), AABB2({0, 0}, {4, 8}));
  const std::vector<RecordingRenderer::Call> tris = Drawn(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 2u);
  // With no "disp" given, u = 4 * 0.25 = 1 and v = 8 * 0.25 = 2.
  const VertexCT& top = tris[0].v[2];  // vertex 2 at (4, 8)
  EXPECT_FLOAT_EQ(top.u, 1);
  EXPECT_FLOAT_EQ(top.v, 2);
  EXPECT_FLOAT_EQ(top.z, 1);
  EXPECT_EQ(top.color.ToARGB(), 2164260863u);
  EXPECT_EQ(tris[1].v[2].x, 0);  // vertex 3, corners in the order given
  EXPECT_EQ(tris[1].v[2].y, 8);
}

// Moving the area in the editor keeps every vertex's texture coordinates.
TEST_F(Scenery, MovingAnAreaKeepsItsTexture) {
  auto* area = Load<GOFilledArea>(Area(R"("scale": {"x": 0.5, "y": 0.25}, "disp": {"x": 0.5, "y": 0})"));
  ASSERT_NE(area, nullptr);
  const std::vector<RecordingRenderer::Call> before = Drawn(Kind::kTriangleTex);
  area->Translate(znVector2(2, 0));
  // Translate takes the move times the scale off disp: 0.5 - 2 * 0.5 = -0.5. Vertex 1 then keeps
  // its u, 4 * 0.5 + 0.5 = 2.5 before and 6 * 0.5 - 0.5 = 2.5 after.
  EXPECT_FLOAT_EQ(area->disp.x, -0.5f);
  // Translate rewrites the stored vertices, whereas "pos_var" moves the area only as it is drawn.
  EXPECT_FLOAT_EQ(area->vers[1].x, 6);
  EXPECT_EQ(area->GetAABB(), AABB2({2, 0}, {6, 8}));
  const std::vector<RecordingRenderer::Call> after = Drawn(Kind::kTriangleTex);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); ++k)
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(after[k].v[c].x, before[k].v[c].x + 2);
      EXPECT_FLOAT_EQ(after[k].v[c].u, before[k].v[c].u);
      EXPECT_FLOAT_EQ(after[k].v[c].v, before[k].v[c].v);
    }
}

// With set_vars false the variables are not created at all, which is a different case from m_v
// being 0.
struct AreaCarried {
  const char* what;
  bool set_vars;
  float mx;
  int mv;
  bool drawn;
};

void PrintTo(const AreaCarried& c, std::ostream* os) { *os << c.what; }

class AreaCarriedCases : public Scenery, public ::testing::WithParamInterface<AreaCarried> {};

// A carried area is drawn through a translation: the texture moves with it.
TEST_P(AreaCarriedCases, FollowsTheVariables) {
  const AreaCarried& c = GetParam();
  auto* area = Load<GOFilledArea>(Area(R"("pos_var": "m", "scale": {"x": 0.25, "y": 0.25})"));
  ASSERT_NE(area, nullptr);
  if (c.set_vars) {
    level->SetVariable("m_x", c.mx);
    level->SetVariable("m_y", -1.0f);
    level->SetVariable("m_v", c.mv);
  }
  fx.Step();
  EXPECT_EQ(area->IsVisible(), c.drawn);
  const std::vector<RecordingRenderer::Call> tris = Drawn(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), c.drawn ? 2u : 0u);
  if (!c.drawn) return;
  EXPECT_EQ(area->GetAABB(), AABB2({c.mx, -1}, {c.mx + 4, 7}));
  const VertexCT& top = tris[0].v[2];
  EXPECT_FLOAT_EQ(top.x, 4 + c.mx);
  EXPECT_FLOAT_EQ(top.y, 7);
  // Computed from the stored vertex (4, 8), not the drawn one. Taken from the drawn x of 7, u
  // would be 1.75 and the texture would slide over the area as it moves.
  EXPECT_FLOAT_EQ(top.u, 1);
  EXPECT_FLOAT_EQ(top.v, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Area, AreaCarriedCases,
    ::testing::Values(AreaCarried{"shown", true, 3, 1, true},
                      AreaCarried{"hidden", true, 3, 0, false},
                      AreaCarried{"without_variables_stays_hidden", false, 0, 0, false},
                      AreaCarried{"no_number_hides", true, kNaN, 1, false}),
    [](const ::testing::TestParamInfo<AreaCarried>& i) { return std::string(i.param.what); });

struct AreaLoad {
  const char* what;
  const char* fields;
  bool loads;
  std::string line;
};

void PrintTo(const AreaLoad& c, std::ostream* os) { *os << c.what; }

class AreaLoadCases : public ::testing::TestWithParam<AreaLoad> {};

TEST_P(AreaLoadCases, RefusesTrianglesOutsideTheVertices) {
  const AreaLoad& c = GetParam();
  GOFilledArea area;
  testing::internal::CaptureStderr();
  EXPECT_EQ(area.Load(c.fields, false), c.loads);
  const std::string err = testing::internal::GetCapturedStderr();
  if (!c.loads) {
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
  }
}

// An index must be below the vertex count: with three vertices 2 is the last one allowed and 3 is
// refused. Indices are unsigned, so -1 is reported as 4294967295. A triangle with two corners
// fails earlier, while the field is being assigned, and so gives a different message.
INSTANTIATE_TEST_SUITE_P(
    Area, AreaLoadCases,
    ::testing::Values(
        AreaLoad{"last_vertex", R"({"vers": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 0, "y": 1}], "tris": [{"p": [0, 1, 2]}]})", true, ""},
        AreaLoad{"index_at_the_count", R"({"vers": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 0, "y": 1}], "tris": [{"p": [0, 1, 2]}, {"p": [2, 3, 0]}]})",
                 false, "GOFilledArea: triangle 1 uses vertex 3 of 3\n"},
        AreaLoad{"triangles_without_vertices", R"({"tris": [{"p": [0, 0, 0]}]})", false,
                 "GOFilledArea: triangle 0 uses vertex 0 of 0\n"},
        AreaLoad{"negative_index", R"({"vers": [{"x": 0, "y": 0}], "tris": [{"p": [0, 0, -1]}]})", false,
                 "GOFilledArea: triangle 0 uses vertex 4294967295 of 1\n"},
        AreaLoad{"two_corners", R"({"vers": [{"x": 0, "y": 0}], "tris": [{"p": [0, 0]}]})", false,
                 "Failed to assign field tris"}),
    [](const ::testing::TestParamInfo<AreaLoad>& i) { return std::string(i.param.what); });

// No vertices: the empty box, so the area is never drawn.
TEST_F(Scenery, AnAreaWithoutVerticesIsCulled) {
  auto* area = Load<GOFilledArea>("{}");
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->GetAABB().IsEmpty());
  fx.Render();
  // Counting texture changes shows that the area's drawing was not even begun, which a count of
  // triangles alone would not.
  EXPECT_EQ(fx.renderer().Count(Kind::kSetTexture), 0u);
}

// ---- mesh object --------------------------------------------------------------------------

// A level with a mesh keeps the mesh in use, draws it where it stands and saves it unchanged.
TEST_F(Scenery, AMeshStaysInUseAndSavesUnchanged) {
  const std::string fields =
      R"({"pos": {"x": 1.5, "y": 2.5, "z": -3.5}, "scale": 2.5, "mesh_id": "data/box.znm"})";
  auto* mesh = Load<GOMesh>(fields);
  ASSERT_NE(mesh, nullptr);
  ResourceManager& resources = ResourceManager::GetInstance();
  ASSERT_TRUE(mesh->mesh_id.IsSet());
  EXPECT_GE(resources.GetEntry(mesh->mesh_id).users_cnt, 1u);
  Json::Value want;
  ASSERT_TRUE(JsonFromText(fields, want));
  // Saved before Translate below, which changes pos and would make the comparison fail.
  const Json::Value saved = mesh->SaveJV(false, true);
  for (const char* f : {"pos", "scale", "mesh_id"}) EXPECT_EQ(saved[f], want[f]) << f;
  mesh->Translate(znVector2(1, 1));
  // The move is two-dimensional, so z keeps its value.
  EXPECT_EQ(mesh->pos, znVector3(2.5f, 3.5f, -3.5f));
  const std::vector<RecordingRenderer::Call> drawn = Drawn(Kind::kDrawMesh);
  ASSERT_EQ(drawn.size(), 1u);
  // Matrix products do not commute, so the order of base transform, scale and translation is part
  // of what is checked.
  const znMatrix44 want_m = znMatrix44::ModelToWorld() * znMatrix44::Scale(znVector3(2.5f, 2.5f, 2.5f)) *
                            znMatrix44::Translate(znVector3(2.5f, 3.5f, -3.5f));
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(drawn[0].matrix.m[k], want_m.m[k]) << k;
  // Copied out because the mesh object is gone once the level is unloaded, while its resource
  // entry is still looked up by id.
  const uint32_t id = mesh->mesh_id;
  fx.UnloadLevel(level);
  // The level's mesh was the last user, so a count above 0 here would mean a reference was not
  // given back.
  EXPECT_EQ(resources.GetEntry(id).users_cnt, 0u);
}

TEST_F(Scenery, TheFactoryMakesEachScenery) {
  GOFactoryWelmio factory;
  for (int id : {GOTiles::kTypeId, GOFilledArea::kTypeId, GOMesh::kTypeId}) {
    // The object belongs to the caller and is placed in no level, so the pointer here frees it.
    std::unique_ptr<GameObject> go(factory.CreateObject(id));
    ASSERT_NE(go, nullptr) << id;
    EXPECT_EQ(go->GetId(), id);
  }
}

}  // namespace
}  // namespace Zarnith

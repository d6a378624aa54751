/*
 * Renders a level into a RecordingRenderer, which keeps the calls it gets, and checks their kinds,
 * order, vertices and counts. Camera calls serve as landmarks: the level sets its own camera first
 * and then one for each layer it draws, so the calls after the n-th can be tied to a layer. Render
 * draws nothing until Update has run, which is why the tests call Update first.
 */
#include <cmath>

#include "tests/engine/level/level_fixture.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

class LevelRenderTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Entry 4 is the screen height and entry 5 the width, a 4:3 shape. The line counts of the grid
    // and the pixel sizes further down depend on both.
    r.u32_values[4] = 450;
    r.u32_values[5] = 600;
    engine.renderer = &r;
  }
  // Grid lines by depth: minor at -11, major 0.01 nearer.
  std::pair<int, int> GridLines() {
    // Tells the lines apart by the exact depth of their first vertex; a line at another depth
    // counts as neither.
    int minor = 0, major = 0;
    for (const auto& c : r.Of(Kind::kLine)) {
      if (c.v[0].z == -11.0f) ++minor;
      if (c.v[0].z == -11.0f + 0.01f) ++major;
    }
    return {minor, major};
  }
  RecordingRenderer r;
};

TEST_F(LevelRenderTest, NothingIsDrawnBeforeTheFirstUpdateOrWhileInvalidated) {
  level->Render();
  EXPECT_TRUE(r.calls.empty());
  level->Update(1);
  level->Invalidate();
  level->Render();
  EXPECT_TRUE(r.calls.empty());
  level->Update(1);
  level->Render();
  EXPECT_EQ(r.Count(Kind::kSetCamera), 4u);  // the level's camera, then one per layer
}

struct GridCase {
  float camera_size;
  int period;
  int minor, major;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << "size " << c.camera_size << " period " << c.period; }


class LevelGridTest : public LevelRenderTest, public ::testing::WithParamInterface<GridCase> {};

// A 20-high, 4:3 view over a grid of step 1: x lines -13..13, y lines -10..9.
TEST_P(LevelGridTest, LinesAndMajorLines) {
  const GridCase& c = GetParam();
  CameraInfo cam = level->GetCameraInfo();
  cam.size = c.camera_size;
  level->SetCameraInfo(cam);
  LevelGrid& g = level->GetGrid();
  g.shown = true;
  g.step = 1;
  g.period = c.period;
  level->Update(1);
  level->Render();
  EXPECT_EQ(GridLines(), std::make_pair(c.minor, c.major));
}

// 27 x lines and 20 y lines make 47. With period 5 the major ones are x = -10, -5, 0, 5, 10 and y
// = -10, -5, 0, 5, nine in total, which leaves 38 minor. A negative period counts like its
// absolute value.
INSTANTIATE_TEST_SUITE_P(Grid, LevelGridTest,
                         ::testing::Values(GridCase{20, 5, 47 - 9, 9},
                                           GridCase{20, 0, 47, 0},  // no major lines
                                           GridCase{20, -5, 47 - 9, 9},
                                           GridCase{2000, 5, 0, 0}));  // lines 0.225 px apart

TEST_F(LevelRenderTest, RenderOnlyLayer) {
  level->SetParam(kParamRenderOnlyLayer, 2);
  level->Update(1);
  level->Render();
  // The level's own camera and that of layer 2.
  EXPECT_EQ(r.Count(Kind::kSetCamera), 2u);
}

TEST_F(LevelRenderTest, LayerCameraScalesAndSnapsToPixels) {
  CameraInfo cam = level->GetCameraInfo();
  cam.x = 2.06f;
  cam.y = -1.0f;
  level->SetCameraInfo(cam);
  level->GetLayerData(1).disp_scale = 0.5f;
  CameraInfo plain = level->GetLayerCamera(1);
  EXPECT_FLOAT_EQ(plain.x, 1.03f);
  cam.pixel_snap = true;
  level->SetCameraInfo(cam);
  CameraInfo snapped = level->GetLayerCamera(1);
  // A view 20 high is 26.67 wide, so a pixel is 0.0444 units both ways. x = 1.03 is 23.175 pixels
  // and snaps to 23, or 1.0222; y = -0.5 is -11.25 pixels and snaps to -11, or -0.4889. Both round
  // toward zero, as fmod keeps the sign.
  float pixel = 20.0f * (4.0f / 3.0f) / 600;
  EXPECT_NEAR(snapped.x, 1.03f - std::fmod(1.03f, pixel), 1e-6);
  EXPECT_LE(snapped.x, 1.03f);
  EXPECT_NEAR(snapped.y, -0.5f - std::fmod(-0.5f, 20.0f / 450), 1e-6);
}

// The editing overlay is drawn on its layer only, after the layer's objects: lines and marks
// with the depth test off, marks as squares of 4 pixels each way at depth 0, then triangles.
TEST_F(LevelRenderTest, OverlayOnItsLayer) {
  r.f32_values[1] = 0.5f;  // world units per pixel
  const VIColor red(255, 0, 0, 255), blue(0, 0, 255, 255);
  const VertexC line[2] = {{0, 0, 0, red}, {1, 1, 0, red}};
  const VertexC mark[1] = {{3, 4, 7, blue}};
  const VertexC tri[3] = {{0, 0, 0, red}, {1, 0, 0, red}, {0, 1, 0, red}};
  // The last two arguments are the layer and the kind of primitive: 0 for lines, 1 for marks, 2
  // for triangles.
  level->SetPhantoms(line, 2, 1, 0);
  level->SetPhantoms(mark, 1, 1, 1);
  level->SetPhantoms(tri, 3, 1, 2);
  level->Update(1);
  level->Render();
  std::vector<Kind> after_layer1;
  int cameras = 0;
  for (const auto& c : r.calls) {
    // The third camera is layer 1's, after the level's and layer 0's, so this collects the calls
    // up to layer 2's camera.
    if (c.kind == Kind::kSetCamera) ++cameras;
    else if (cameras == 3) after_layer1.push_back(c.kind);
    if (c.kind == Kind::kTriangle) {
      for (const VertexCT& v : c.v) {
        // Four pixels at 0.5 units each are 2 units, so the mark at (3, 4) spans x 1 to 5 and y 2
        // to 6. Its own z of 7 is dropped.
        EXPECT_TRUE((v.x == 1 || v.x == 5) && (v.y == 2 || v.y == 6)) << v.x << "," << v.y;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.color, blue);
      }
    }
  }
  EXPECT_EQ(after_layer1, (std::vector<Kind>{Kind::kSetU32, Kind::kLine, Kind::kTriangle,
                                             Kind::kTriangle, Kind::kSetU32,
                                             Kind::kOverlayTriangle}));
  std::vector<std::pair<uint32_t, uint32_t>> depth;
  for (const auto& c : r.Of(Kind::kSetU32)) depth.push_back({c.id, c.value});
  // The depth test has to be switched on again, or what is drawn later would ignore depth.
  EXPECT_EQ(depth, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}, {2, 1}}));
}

TEST_F(LevelRenderTest, AxesOnlyForTheFocusLevelInDebugMode) {
  r.u32_values[1] = 1;
  level->Update(1);
  level->Render();
  EXPECT_EQ(r.Count(Kind::kTriangle), 0u);
  // Nothing but the focus changes between the two renders, so the two triangles come from it
  // alone.
  engine.focus = level.get();
  level->Render();
  EXPECT_EQ(r.Count(Kind::kTriangle), 2u);
}

}  // namespace
}  // namespace Zarnith

/*
 * Checks two fading HUD objects by stepping them and inspecting the draw calls a recording
 * renderer captures. The two suite names are aliases of one fixture, so both tests share its
 * placing, stepping and drawing helpers but report separately. The table-driven tests build an
 * object from JSON for each row, send it notifications, step it, then draw it and compare
 * vertices, depth and alpha. A last test feeds broken curves to the loader and reads the errors it
 * prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/testbed/welmiogameobjects/hud_fixture.h"

namespace Zarnith {
namespace hudtest {
namespace {

using Kind = RecordingRenderer::Kind;

using HudShade = HudTest;

// The expected values follow from 60 steps a second: vel 2 over 15 steps adds 2 * 15 / 60 = 0.5.
// With vel 100 a single step could cover 1.67, so the row expecting 128/255 also proves that the
// fade stops at its target instead of overshooting.
TEST_F(HudShade, OpacityApproachesItsTargetAtItsSpeed) {
  const struct {
    const char* name;
    const char* json;
    uint32_t code, param;  // code 0 sends nothing
    int steps;
    float alpha;
    int drawn_alpha;  // -1: nothing drawn
  } cases[] = {
      {"20501 fades in at vel", R"({"vel": 2})", 20501, 0, 15, 0.5f, 127},
      {"20502 with 255 fades in fully", R"({"vel": 2})", 20502, 255, 60, 1, 255},
      {"20502 with 128 gives 128/255", R"({"vel": 100})", 20502, 128, 1, 128.0f / 255, 127},
      {"20502 above 255 is full", R"({"vel": 100})", 20502, 1000, 1, 1, 255},
      {"20502 with 0 fades out", R"({"vel": 1, "cur_alpha0": 1, "tgt_alpha0": 1})", 20502, 0, 30, 0.5f, 127},
      {"vel 0 never changes", R"({"vel": 0, "cur_alpha0": 0.4, "tgt_alpha0": 1})", 20501, 0, 60, 0.4f, 102},
      {"a negative vel stands still", R"({"vel": -1, "cur_alpha0": 0.4})", 20501, 0, 60, 0.4f, 102},
      {"an opacity above 1 draws opaque", R"({"cur_alpha0": 3, "tgt_alpha0": 3})", 0, 0, 1, 3, 255},
      {"faded out draws nothing", R"({"vel": 1, "cur_alpha0": 0.5})", 0, 0, 60, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json(c.json);
    // Inserts before the closing brace. The text starts with a comma, so each row's JSON needs at
    // least one field of its own.
    json.insert(json.size() - 1, R"(, "w": 8, "h": 4, "z": 7, "col": 4278190335)");
    auto* shade = Place<GOHUDShade>(json);
    if (c.code) shade->ProcessNotification(nullptr, c.code, c.param);
    Step(c.steps);
    // cur_alpha itself is not clamped: the row starting at 3 still holds 3 here, and only the
    // drawn alpha is limited to 255.
    EXPECT_NEAR(shade->cur_alpha, c.alpha, 1e-4f);
    const RecordingRenderer& r = Draw(shade);
    if (c.drawn_alpha < 0) {
      EXPECT_TRUE(r.calls.empty());
      continue;
    }
    // Bracketed by flushes, so it covers what came before and nothing queued after it.
    ASSERT_EQ(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[0].kind, Kind::kFlush);
    EXPECT_EQ(r.calls[1].kind, Kind::kTriangle);
    EXPECT_EQ(r.calls[2].kind, Kind::kTriangle);
    EXPECT_EQ(r.calls[3].kind, Kind::kFlush);
    const VertexCT& v0 = r.calls[1].v[0];
    const VertexCT& v2 = r.calls[1].v[2];
    EXPECT_EQ(v0.x, -4);
    EXPECT_EQ(v0.y, -2);
    EXPECT_EQ(v2.x, 4);
    EXPECT_EQ(v2.y, 2);
    EXPECT_EQ(v0.z, 7);
    // The tolerance of 1 allows for either rounding, as 0.5 * 255 is 127.5.
    EXPECT_NEAR(v0.color.a, c.drawn_alpha, 1);
    // col is 0xFF0000FF, so blue sits in the lowest byte; swapped red and blue channels would fail
    // here.
    EXPECT_EQ(v0.color.b, 255);
    EXPECT_EQ(v0.color.r, 0);
  }
}

using HudImageEffect = HudTest;

// The glow's alpha is the product of both curves, limited only after multiplying: alpha 2 and glow
// 0.25 give 0.5, drawn as 127, while the image itself is capped at 255.
TEST_F(HudImageEffect, RunsItsCurvesOnceStarted) {
  const char* const ramp = R"({"key_x": [0, 1], "key_y": [0, 1]})";
  const char* const one = R"({"key_x": [0], "key_y": [1]})";
  const struct {
    const char* name;
    std::string alpha, glow;
    float duration;
    std::vector<int> starts;  // 20801 is sent after these many steps
    int steps;
    int image_alpha, glow_alpha;  // -1: nothing drawn
  } cases[] = {
      {"idle after load", one, one, 1, {}, 10, -1, -1},
      {"runs along its curves", ramp, one, 1, {0}, 30, 127, 127},
      {"alpha times glow above 1 is opaque", one, R"({"key_x": [0], "key_y": [3]})", 1, {0}, 1, 255, 255},
      {"an alpha above 1 is opaque", R"({"key_x": [0], "key_y": [2]})", R"({"key_x": [0], "key_y": [0.25]})", 1,
       {0}, 1, 255, 127},
      {"stops once past its duration", one, one, 0.5f, {0}, 31, -1, -1},
      {"duration 0 draws until the next update", one, one, 0, {0}, 0, 255, 255},
      {"duration 0 stops at the next update", one, one, 0, {0}, 1, -1, -1},
      {"20801 restarts a running effect", ramp, one, 1, {0, 50}, 50, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fx = Place<GOHUDImageEffect>(R"({"pos": {"x": 1, "y": 2}, "z": 5, "duration": )" +
                                      std::to_string(c.duration) + R"(, "alpha": )" + c.alpha + R"(, "glow": )" +
                                      c.glow + R"(, "size_x": {"key_x": [0], "key_y": [4]},
        "size_y": {"key_x": [0], "key_y": [2]}, "tex": "a.png", "glow_tex": "b.png"})");
    // Runs one pass more than there are steps, so that a start listed at the final step is still
    // sent, with no update after it. The zero-step row and the restart at step 50 depend on this;
    // the latter draws at alpha 0, the beginning of its ramp.
    for (int step = 0; step <= c.steps; ++step) {
      for (int s : c.starts)
        if (s == step) fx->ProcessNotification(nullptr, 20801, 0);
      if (step < c.steps) Step();
    }
    const RecordingRenderer& r = Draw(fx);
    if (c.image_alpha < 0) {
      EXPECT_TRUE(r.calls.empty());
      continue;
    }
    const auto textures = r.Of(Kind::kSetTexture);
    const auto tris = r.Of(Kind::kTriangleTex);
    // These must abort on a mismatch, because the indexing below relies on the counts: two
    // triangles for the image, then two for the glow, which begins at tris[2].
    ASSERT_EQ(textures.size(), 2u);
    ASSERT_EQ(tris.size(), 4u);
    EXPECT_EQ(textures[0].id, ResourceManager::GetInstance().GetResId("a.png", ZNRESCLASS_TEXTURE));
    EXPECT_EQ(textures[1].id, ResourceManager::GetInstance().GetResId("b.png", ZNRESCLASS_TEXTURE));
    const VertexCT& top_left = tris[0].v[0];
    const VertexCT& bottom_right = tris[0].v[2];
    // A 4 by 2 quad centred on (1, 2) spans x from -1 to 3 and y from 1 to 3.
    EXPECT_EQ(top_left.x, -1);
    EXPECT_EQ(top_left.y, 3);
    EXPECT_EQ(bottom_right.x, 3);
    EXPECT_EQ(bottom_right.y, 1);
    EXPECT_EQ(top_left.z, 5);
    EXPECT_NEAR(tris[2].v[0].z, 5.01f, 1e-5f);
    EXPECT_NEAR(top_left.color.a, c.image_alpha, 1);
    EXPECT_NEAR(tris[2].v[0].color.a, c.glow_alpha, 1);
  }
}

// Covers two ways a curve can be malformed: key_x running backwards, and fewer key_y values than
// key_x.
TEST_F(HudImageEffect, MalformedCurveFailsTheLoad) {
  GOHUDImageEffect fx;
  // One capture spans both loads, so the text read back must name both fields.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fx.Load(R"({"alpha": {"key_x": [1, 0], "key_y": [0, 1]}})", false));
  EXPECT_FALSE(fx.Load(R"({"glow": {"key_x": [0, 1], "key_y": [0]}})", false));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to assign field alpha"), std::string::npos) << err;
  EXPECT_NE(err.find("Failed to assign field glow"), std::string::npos) << err;
}

}  // namespace
}  // namespace hudtest
}  // namespace Zarnith

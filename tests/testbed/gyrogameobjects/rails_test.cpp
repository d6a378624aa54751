/*
 * Places accelerator, animated and burning rails in a test level from JSON, advances them, then
 * checks their state and what they draw. Most cases follow one path: the JSON is placed, time
 * passes through Step or a direct Update, and Draw hands back recorded calls whose textures and
 * coordinates are compared. A burning rail also needs notification code 1 before time moves its
 * front, though some tests write t directly to draw a chosen moment. Scripted counter objects
 * report through level variables what the rails send them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testbed/gyrogameobjects/rails.h"
#include "tests/testbed/gyrogameobjects/scenery_fixture.h"

namespace Zarnith {
namespace gyrotest {
namespace {

// Straight along x from 0 to 4 in two pieces of 2.
const char* const kTwoPieces =
    R"("width": 0.5, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 2, "y": 0}, "r": 0},
       {"p": {"x": 4, "y": 0}, "r": 0}])";
// East, then a right turn of radius 2 around (2, -2), then south.
const char* const kRightTurn =
    R"("width": 0.5, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 4, "y": 0}, "r": 2},
       {"p": {"x": 4, "y": -4}, "r": 0}])";

// A scripted object that counts the notifications it gets with the level int "<name>_heard"
// and keeps the last code in "<name>_code".
std::string Counter(const std::string& name) {
  // The name is pasted unescaped into a JSON string and into single-quoted script strings, so it
  // must hold no quotes or backslashes. The count relies on an unset level int reading as 0: the
  // first notification then makes it 1.
  return "{\"name\": \"" + name + "\", \"on_notify\": \"setvi('" + name + "_heard', getvi('" + name +
         "_heard') + 1) setvi('" + name + "_code', param)\"}";
}

using Rails = GyroObjectsTest;

// The texture moves by a quarter of the speed per second: 60 steps are one second, so speed 4
// gives 1, speed 1 gives 0.25 and a negative speed runs backwards.
TEST_F(Rails, AcceleratorScrollsWithItsSpeedAndNeverFollowsAVariable) {
  const struct {
    float speed, u_offset;
  } cases[] = {{4, 1}, {0, 0}, {-4, -1}, {1, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    auto* acc = Place<GOAccelerator>(std::string("{") + kTwoPieces + R"(, "speed": )" + std::to_string(c.speed) + "}");
    // The JSON names no acceleration, so this pins the default.
    EXPECT_EQ(acc->acc, 20);
    Step(60);
    EXPECT_NEAR(acc->u_offset, c.u_offset, 1e-5f);
  }
  // Set before the rail is placed and left nonzero, so a rail that did follow "lift" would have
  // left offset (0, 0) within the three steps.
  level_->SetVariable("lift_v", 1);
  level_->SetVariable("lift_x", 5.0f);
  auto* bound = Place<GOAccelerator>(std::string("{") + kTwoPieces + R"(, "speed": 4, "pos_var": "lift"})");
  Step(3);
  EXPECT_FALSE(bound->enabled);
  EXPECT_EQ(bound->offset, znVector2(0, 0));
  // 1e39 is beyond the largest float, about 3.4e38; such a speed must leave the default in place
  // instead of becoming infinite.
  ExpectDefaultKept(GOAccelerator::kTypeId, std::string("{") + kTwoPieces + R"(, "speed": 1e39})", "speed");
}

// With the default frame time of 0.1 s, an update of 0.25 s spans two whole frames, yet cur_frame
// goes up by one and t keeps the remainder, 0.05. The texture rows are set before the frame
// advances, so tex_v0 and tex_v1 lag one update: after four updates of 0.1 s cur_frame has wrapped
// to 0 while the rows are still those of frame 3, 0.75 to 1.
TEST_F(Rails, AnimatedRailAdvancesOneFrameAtMostPerUpdate) {
  const struct {
    const char* name;
    uint32_t n_frames;
    std::vector<float> updates;
    uint32_t frame;
    float t, v0, v1;  // after the updates
  } cases[] = {
      {"right after loading", 4, {}, 0, 0, 0, 0.25f},
      {"0.25 s advances one frame", 4, {0.25f}, 1, 0.05f, 0, 0.25f},
      {"the new frame shows from the next update", 4, {0.25f, 0.01f}, 1, 0.06f, 0.25f, 0.5f},
      {"frames wrap", 4, {0.1f, 0.1f, 0.1f, 0.1f}, 0, 0, 0.75f, 1},
      {"one frame is the whole texture", 1, {0.25f, 0.3f}, 0, 0.05f, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* rail = Place<GOAnimRail>(std::string("{") + kTwoPieces + R"(, "n_frames": )" + std::to_string(c.n_frames) +
                                   R"(, "u_speed": 2})");
    // Update is called directly because Step moves time only in steps of 1/60 s, and these cases
    // need exact and uneven ones.
    for (float dt : c.updates) rail->Update(dt);
    EXPECT_EQ(rail->cur_frame, c.frame);
    EXPECT_NEAR(rail->t, c.t, 1e-5f);
    EXPECT_FLOAT_EQ(rail->tex_v0, c.v0);
    EXPECT_FLOAT_EQ(rail->tex_v1, c.v1);
    float total = 0;
    for (float dt : c.updates) total += dt;
    // The scroll along the rail counts all the time passed, including what the frame counter
    // drops: 0.25 s at u_speed 2 gives 0.5.
    EXPECT_NEAR(rail->u_offset, 2 * total, 1e-5f);
  }
}

// A count of zero or a frame time that is not positive makes the placement fail, whereas a number
// too large for a float only falls back to the default and the rail still loads.
TEST_F(Rails, AnimatedRailRefusesFramesItCannotCount) {
  for (const char* fields : {R"("n_frames": 0)", R"("frame_time": 0)", R"("frame_time": -0.1)"})
    EXPECT_EQ(TryPlace(GOAnimRail::kTypeId, std::string("{") + kTwoPieces + ", " + fields + "}"), nullptr)
        << fields;
  ExpectDefaultKept(GOAnimRail::kTypeId, std::string("{") + kTwoPieces + R"(, "frame_time": 1e39})", "frame_time");
  ExpectDefaultKept(GOAnimRail::kTypeId, std::string("{") + kTwoPieces + R"(, "u_speed": -1e39})", "u_speed");
}

// ---- burn rail ------------------------------------------------------------------------------------

using BurnRail = GyroObjectsTest;

// The x extent of a run of triangles.
std::pair<float, float> XRange(const std::vector<RecordingRenderer::Call>& tris) {
  // With no triangles the result stays inverted, 1e30 to -1e30, so callers check the number of
  // triangles first.
  float lo = 1e30f, hi = -1e30f;
  for (const auto& t : tris)
    for (const VertexCT& v : t.v) {
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
    }
  return {lo, hi};
}

TEST_F(BurnRail, FrontRunsAlongTheBandAndTellsTheListenerOnce) {
  fx.Place(level_, 700, Counter("fuse_end"));
  auto* rail = Place<GOBurnRail>(std::string("{") + kTwoPieces +
                                 R"(, "tex": "fuse.png", "tex2": "burnt.png", "listener": "fuse_end",
                                    "notify_param": 7})");
  // One element for each straight piece, each drawn as two triangles when the front does not cut
  // it; the triangle counts below build on this.
  ASSERT_EQ(rail->graphics.size(), 2u);
  EXPECT_FLOAT_EQ(rail->rail_length, 4);
  const uint32_t fuse = TextureId("fuse.png"), burnt = TextureId("burnt.png");
  {
    TextureRuns intact(Draw(rail));
    ASSERT_EQ(intact.textures, std::vector<uint32_t>{fuse});
    EXPECT_EQ(intact.triangles[0].size(), 4u);
  }
  rail->ProcessNotification(nullptr, 1, 0);
  // At the default speed of 1 unit per second the front is at 1 after 60 steps. It cuts the first
  // piece, giving two burnt triangles for 0 to 1 and four intact ones for 1 to 2 and 2 to 4. At 3
  // it cuts the second piece and the counts swap.
  const struct {
    int steps;  // from the notification
    size_t burnt_tris, intact_tris;
    float front;
  } cases[] = {{60, 2, 4, 1}, {180, 4, 2, 3}};
  int stepped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // The table's steps count from the notification, so only the difference is stepped: 60, then
    // 120 more.
    Step(c.steps - stepped);
    stepped = c.steps;
    EXPECT_NEAR(rail->t, c.front, 1e-4f);
    TextureRuns runs(Draw(rail));
    ASSERT_EQ(runs.textures, (std::vector<uint32_t>{burnt, fuse}));
    ASSERT_EQ(runs.triangles[0].size(), c.burnt_tris);
    ASSERT_EQ(runs.triangles[1].size(), c.intact_tris);
    EXPECT_NEAR(XRange(runs.triangles[0]).first, 0, 1e-4f);
    EXPECT_NEAR(XRange(runs.triangles[0]).second, c.front, 1e-4f);
    EXPECT_NEAR(XRange(runs.triangles[1]).first, c.front, 1e-4f);
    EXPECT_NEAR(XRange(runs.triangles[1]).second, 4, 1e-4f);
  }
  // The listener hears in the update in which the front reaches the end.
  while (rail->state == GOBurnRail::kBurning) {
    // Checked before each step: a zero here and a one after the loop leave only the last update
    // for the notification to have come from.
    EXPECT_EQ(level_->GetVariableI("fuse_end_heard"), 0);
    Step();
  }
  EXPECT_EQ(rail->state, GOBurnRail::kBurnt);
  // Not an equality, since the front moves in whole steps and may pass the end.
  EXPECT_GE(rail->t, 4);
  EXPECT_EQ(level_->GetVariableI("fuse_end_heard"), 1);
  EXPECT_EQ(level_->GetVariableI("fuse_end_code"), 7);
  // A burnt rail ignores a second start: it neither burns again nor tells the listener twice.
  rail->ProcessNotification(nullptr, 1, 0);
  Step(120);
  EXPECT_EQ(rail->state, GOBurnRail::kBurnt);
  EXPECT_EQ(level_->GetVariableI("fuse_end_heard"), 1);
  TextureRuns done(Draw(rail));
  EXPECT_EQ(done.textures, std::vector<uint32_t>{burnt});
}

TEST_F(BurnRail, BurnsOnlyOnceAndPassesOtherNotificationsOn) {
  fx.Place(level_, 700, Counter("lift"));
  auto* rail = Place<GOBurnRail>(std::string("{") + kTwoPieces + R"(, "pos_var": "lift", "burn_speed": 2})");
  rail->ProcessNotification(nullptr, 1, 0);
  Step(30);
  rail->ProcessNotification(nullptr, 1, 0);
  EXPECT_EQ(rail->state, GOBurnRail::kBurning);
  // 30 steps at speed 2 make 1 unit, and the repeated start has not put the front back to 0.
  EXPECT_NEAR(rail->t, 1, 1e-4f);
  // Stood on: the polyline activates the object its pos_var names.
  rail->ProcessNotification(nullptr, 10001, 0);
  // A count of exactly one also shows that the two start notifications were kept by the rail and
  // not passed to "lift".
  EXPECT_EQ(level_->GetVariableI("lift_heard"), 1);
  EXPECT_EQ(level_->GetVariableI("lift_code"), 21003);
  // A listener that is not there: burnt all the same.
  auto* lonely = Place<GOBurnRail>(std::string("{") + kTwoPieces + R"(, "listener": "nobody", "burn_speed": 1000})");
  // One step at speed 1000 covers about 16.7 units, well past the rail's 4, so a single update
  // burns it whole.
  lonely->ProcessNotification(nullptr, 1, 0);
  Step();
  EXPECT_EQ(lonely->state, GOBurnRail::kBurnt);
  // Speed below 0 is 0: the burn never ends.
  auto* still = Place<GOBurnRail>(std::string("{") + kTwoPieces + R"(, "burn_speed": -3})");
  EXPECT_EQ(still->burn_speed, 0);
  still->ProcessNotification(nullptr, 1, 0);
  Step(60);
  EXPECT_EQ(still->state, GOBurnRail::kBurning);
  EXPECT_EQ(still->t, 0);
}

TEST_F(BurnRail, InvisibleDrawsNothingWhateverItsState) {
  auto* rail = Place<GOBurnRail>(std::string("{") + kTwoPieces + R"(, "bVisible": false})");
  // Writing t directly puts the front at the start, inside the rail and past its end at 4.
  for (float t : {0.0f, 1.0f, 5.0f}) {
    rail->t = t;
    EXPECT_TRUE(Draw(rail).calls.empty()) << t;
  }
}

TEST_F(BurnRail, AReversedArcHalfBurntShowsTheBurntHalfNearerTheStart) {
  auto* rail = Place<GOBurnRail>(std::string("{") + kRightTurn + R"(, "tex": "fuse.png", "tex2": "burnt.png"})");
  ASSERT_EQ(rail->graphics.size(), 3u);
  const GraphicsElement& arc = rail->graphics[1];
  ASSERT_EQ(arc.kind, GraphicsElement::kArc);
  ASSERT_TRUE(arc.reverse);
  // The turn goes from 90 degrees at (2, 0) down to 0 at (4, -2), so its middle is at 45 degrees
  // and the burnt half has the larger angles.
  const float mid = (arc.a2 + arc.b2) / 2;
  // The front is a distance along the whole rail, so the arc's own start is added. No notification
  // is needed, as drawing splits the rail by t.
  rail->t = arc.start + arc.GetLength() / 2;
  TextureRuns runs(Draw(rail));
  ASSERT_EQ(runs.textures.size(), 2u);
  // The first segment, then the arc's half from b2 (where a reversed arc starts) to the middle.
  const auto& burnt = runs.triangles[0];
  const auto& intact = runs.triangles[1];
  ASSERT_GT(burnt.size(), 2u);
  ASSERT_GT(intact.size(), 2u);
  auto angle = [&](const VertexCT& v) { return std::atan2(v.y - arc.c1.y, v.x - arc.c1.x); };
  // Skips the two triangles of the straight piece before the arc, whose angles about the arc's
  // centre fall outside the range.
  for (size_t i = 2; i < burnt.size(); ++i)
    for (const VertexCT& v : burnt[i].v) {
      EXPECT_GE(angle(v), mid - 1e-4f);
      EXPECT_LE(angle(v), arc.b2 + 1e-4f);
    }
  // Leaves out the last two triangles, the straight piece after the arc. The size check above
  // ensures that some of the arc remains to be tested.
  for (size_t i = 0; i + 2 < intact.size(); ++i)
    for (const VertexCT& v : intact[i].v) {
      EXPECT_GE(angle(v), arc.a2 - 1e-4f);
      EXPECT_LE(angle(v), mid + 1e-4f);
    }
}

TEST_F(BurnRail, ElementsOfNoLengthAndArcsOfHugeSpanStayDrawable) {
  auto* rail = Place<GOBurnRail>(std::string("{") + kTwoPieces + "}");
  GraphicsElement empty;
  empty.Segment(znVector2(0, 0), znVector2(0, 0), znVector2(0, -0.5f), znVector2(0, -0.5f), ColorWhite);
  GraphicsElement wide;
  wide.Arc(znVector2(9, 9), znVector2(9, 9), 1, 2, 0, 100, 0, 100, ColorWhite);
  // Elements hold their own start along the rail, so the added arc must begin where the straight
  // pieces end, and rail_length must grow with it.
  wide.start = 4;
  rail->graphics.insert(rail->graphics.begin(), empty);
  rail->graphics.push_back(wide);
  rail->rail_length = 4 + wide.GetLength();
  // The front cuts the first real piece: two burnt triangles, then four intact ones, then the
  // arc's 128. The arc spans 100 radians, about 16 turns, which must not raise its number of
  // pieces.
  rail->t = 1;
  const RecordingRenderer& r = Draw(rail);
  // The empty piece is skipped; the arc is drawn in 64 pieces of two triangles.
  EXPECT_EQ(r.Count(Kind::kTriangleTex), 2u + 4u + 128u);
  // Dividing by the empty piece's zero length would show up here as an infinite or undefined
  // coordinate.
  for (const auto& t : r.Of(Kind::kTriangleTex))
    for (const VertexCT& v : t.v) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.u) && std::isfinite(v.v));
}

// Sixteen corners near the origin and one 444,444 units away, from a fuzzed level that once made
// an accelerator draw 700,000 lines in the debug view.
const char* const kFarNode =
    R"("nodes": [{"p": {"x": 5, "y": 0}, "r": 1}, {"p": {"x": 3, "y": 0}, "r": 1},
       {"p": {"x": 444444, "y": 0}, "r": 5}, {"p": {"x": 2, "y": 0}, "r": 1}, {"p": {"x": 3, "y": 6}, "r": 1},
       {"p": {"x": 0, "y": 5}, "r": 0}, {"p": {"x": 3, "y": 0}, "r": 1}, {"p": {"x": 2, "y": 3}, "r": 0},
       {"p": {"x": 5, "y": 0}, "r": 5}, {"p": {"x": 2, "y": 0}, "r": 1}, {"p": {"x": 3, "y": 6}, "r": 1},
       {"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 3, "y": 0}, "r": 1}, {"p": {"x": 1, "y": 0}, "r": 1},
       {"p": {"x": 2, "y": 6}, "r": 1}, {"p": {"x": 0, "y": 0}, "r": 0}])";

TEST_F(Rails, AFarNodeCostsNoMoreDrawingThanANearOne) {
  // Every polyline kind that strokes, fills or lays a band, in every view.
  const int kinds[] = {5100, 5110, 5115, GOAccelerator::kTypeId, GOAnimRail::kTypeId, GOBurnRail::kTypeId, 759};
  const uint32_t views[] = {0, kRenderFlagDebug, kRenderFlagOutline, kRenderFlagDebug | kRenderFlagOutline};
  // A node's share at most: a stroke of 64 pieces and an arc of 64 pieces with its edge.
  const size_t kPerNode = 4 * 64 + 2 * 64 + 2;
  // Each kind is placed once and drawn in all four views. The limit is 386 calls a node, 6176 for
  // the sixteen, and depends on the number of nodes but not on the distance between them.
  for (int id : kinds) {
    GameObject* go = fx.Place(level_, id, std::string("{\"rib_vis\": true, ") + kFarNode + "}");
    ASSERT_NE(go, nullptr) << id;
    for (uint32_t view : views) {
      const RecordingRenderer& r = Draw(go, view);
      EXPECT_LE(r.calls.size(), 16 * kPerNode) << "type " << id << " view " << view;
    }
  }
}

}  // namespace
}  // namespace gyrotest
}  // namespace Zarnith

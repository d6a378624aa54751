// Goals, gravity switches and pick-up items, alone and touched by the wheel.
#include <gtest/gtest.h>

#include <string>

#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "testbed/gyrogameobjects/goal.h"
#include "testbed/gyrogameobjects/gravityswitch.h"
#include "testbed/gyrogameobjects/pickup.h"
#include "engine/object/notifications.h"
#include "tests/testbed/gyrogameobjects/gyro_fixture.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;
using Items = GyroGame;

// A printf format whose one conversion is the sphere count. The name is fixed, so a second goal in
// the same level needs its own JSON.
const char* const kGoal = R"({"name": "goal", "pos": {"x": 0, "y": 0}, "dir": {"x": 0, "y": 1}, "n_spheres": %d})";

std::string GoalJson(int n_spheres) {
  char text[200];
  // snprintf cuts the text at the buffer's size; the format with any int filled in stays well
  // below 200 characters.
  std::snprintf(text, sizeof text, kGoal, n_spheres);
  return text;
}

// These four ids are the ones that the creation loop in factory_test.cpp leaves out, so the two
// tests together create every listed type.
TEST(GyroFactory, MakesTheWheelGroupsTypes) {
  GOFactoryGyro factory;
  for (int id : {13, 39, 52, 800}) {
    std::unique_ptr<GameObject> go(factory.CreateObject(id));
    ASSERT_TRUE(go) << id;
    EXPECT_EQ(go->GetId(), id);
  }
  EXPECT_EQ(factory.CreateObject(754), nullptr);
}

TEST_F(Items, GoalActiveOnceEnoughSpheresAreCounted) {
  Start({{GOGoal::kTypeId, GoalJson(0)}, {GOGoal::kTypeId, R"({"name": "far", "dir": {"x": 1, "y": 0}, "n_spheres": 2})"}});
  auto* goal = Named<GOGoal>("goal");
  auto* far = Named<GOGoal>("far");
  EXPECT_TRUE(goal->IsActive()) << "an unset counter reads as 0";
  EXPECT_FALSE(far->IsActive());
  level->SetVariable("n_spheres", 2);
  fx.Step();
  EXPECT_TRUE(far->IsActive());
  // The tangent is the direction turned a quarter clockwise, (x, y) to (y, -x), so (1, 0) gives
  // (0, -1).
  EXPECT_EQ(far->GetTangentVector(), znVector2(0, -1));
  RecordingRenderer r;
  far->Render(&r);
  ASSERT_EQ(r.Count(Kind::kTriangle), 1u);
  EXPECT_EQ(r.Of(Kind::kTriangle)[0].v[0].color, VIColor(50, 255, 50, 127));
}

// Reached, the marker grows and fades for a second; its opacity is gone as it finishes.
TEST_F(Items, GoalMarkerFadesOutAsItFinishes) {
  Start({{GOGoal::kTypeId, GoalJson(0)}});
  auto* goal = Named<GOGoal>("goal");
  goal->ProcessNotification(nullptr, kNotifyTouched, 0);
  // 59 steps make about 0.98 s, just short of the end of the fade.
  fx.Step(59);
  EXPECT_EQ(goal->state, GOGoal::kReached);
  EXPECT_GT(goal->MarkerAlpha(), 0);
  // A second at 1/60 s: the sum of the steps reaches 1 within a step.
  fx.Step(2);
  EXPECT_EQ(goal->state, GOGoal::kDone);
  // The raw alpha runs below zero on the last step, so MarkerAlpha has to clamp it before it can
  // serve as an opacity.
  EXPECT_LT(goal->alpha, 0) << "faded past nothing";
  EXPECT_EQ(goal->MarkerAlpha(), 0);
  RecordingRenderer r;
  goal->Render(&r);
  EXPECT_EQ(r.calls.size(), 0u);
}

// A goal without a direction is kept: its marker is a point and the wheel gets no line.
TEST_F(Items, GoalWithoutDirectionIsKept) {
  Start({{GOGoal::kTypeId, R"({"name": "goal", "pos": {"x": 1, "y": 1}})"}});
  auto* goal = Named<GOGoal>("goal");
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->GetTangentVector(), znVector2(0, 0));
  // A few updates run first, so that a zero direction is also shown not to disturb the goal's
  // position.
  fx.Step(3);
  RecordingRenderer r;
  goal->Render(&r);
  const auto tris = r.Of(Kind::kTriangle);
  ASSERT_EQ(tris.size(), 1u);
  // With no direction to spread along, all three corners fall on pos.
  for (const auto& v : tris[0].v) {
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 1);
  }
}

TEST_F(Items, GravitySwitchReadsTheDirectionInForce) {
  Start({{GOGravitySwitch::kTypeId, R"({"name": "sw", "dir": 7})"}});
  auto* sw = Named<GOGravitySwitch>("sw");
  EXPECT_EQ(sw->dir, 0u) << "a direction past 3 becomes 0";
  struct Case {
    float x, y;
    uint32_t dir;
  };
  EXPECT_EQ(sw->GetDir(), GOGravitySwitch::kNoDir) << "unset";
  // Directions count counterclockwise from up: 0 up, 1 left, 2 down, 3 right. A stray component of
  // 5e-7 is tolerated and one of 0.001 is not; zero gravity matches no direction.
  for (const Case& c : {Case{0, 1, 0}, Case{-1, 0, 1}, Case{5e-7f, -1, 2}, Case{0.001f, -1, GOGravitySwitch::kNoDir},
                        Case{1, 0, 3}, Case{0, 0, GOGravitySwitch::kNoDir}}) {
    level->SetVariable("grav_x", c.x);
    level->SetVariable("grav_y", c.y);
    EXPECT_EQ(sw->GetDir(), c.dir) << c.x << ", " << c.y;
  }
}

// Touched every update, a switch turns gravity and sounds once; one already in force is silent.
TEST_F(Items, GravitySwitchTurnsGravityOnce) {
  Start({{GOGravitySwitch::kTypeId, R"({"name": "down", "dir": 2})"},
         {GOGravitySwitch::kTypeId, R"({"name": "left", "dir": 1})"}});
  auto* down = Named<GOGravitySwitch>("down");
  auto* left = Named<GOGravitySwitch>("left");
  // Captured to show that code 2 is accepted without a complaint, though it changes nothing.
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) down->ProcessNotification(nullptr, 1, 0);
  down->ProcessNotification(nullptr, 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(level->GetVariableF("grav_x"), 0.0f);
  EXPECT_EQ(level->GetVariableF("grav_y"), -1.0f);
  EXPECT_EQ(SoundsNamed("data/sound/switch.wav"), 1);
  left->ProcessNotification(nullptr, 1, 0);
  // GetDir reads the gravity in force in the level and not the switch's own dir, so the "down"
  // switch now reports left.
  EXPECT_EQ(down->GetDir(), 1u);
  EXPECT_EQ(SoundsNamed("data/sound/switch.wav"), 2);
}

// The tile shows the direction and whether it is in force; a sheet without tiles draws nothing.
TEST_F(Items, GravitySwitchSprite) {
  Start({{GOGravitySwitch::kTypeId, R"({"name": "sw", "dir": 3, "tex": "data/textures/gyro/gravity_switch.png"})"}});
  auto* sw = Named<GOGravitySwitch>("sw");
  // Fetches the texture that the switch draws from, so the tile counts set below change its
  // sprite.
  auto* sheet = dynamic_cast<ZNTexture*>(ResourceManager::GetInstance().Query(sw->tex, ZNRESCLASS_TEXTURE));
  ASSERT_TRUE(sheet);
  sheet->x_tiles = 2;
  sheet->y_tiles = 2;
  auto u_range = [&]() {
    RecordingRenderer r;
    sw->Render(&r);
    std::vector<float> us;
    for (const auto& call : r.Of(Kind::kTriangleTex))
      for (const VertexCT& v : call.v) us.push_back(v.u);
    return us;
  };
  // Not in force: column 0, mirrored horizontally (u runs from 0.5 down to 0).
  std::vector<float> us = u_range();
  // The element searches below return the end iterator for an empty list, which must not be
  // dereferenced.
  ASSERT_FALSE(us.empty());
  EXPECT_EQ(*std::max_element(us.begin(), us.end()), 0.5f);
  // The switch is now in force and shows column 1, whose u starts at 0.5 in a sheet two tiles
  // wide.
  sw->ProcessNotification(nullptr, 1, 0);
  us = u_range();
  EXPECT_EQ(*std::min_element(us.begin(), us.end()), 0.5f);
  sheet->x_tiles = 0;
  EXPECT_TRUE(u_range().empty());
}

// var names the object to tell, and notify_param goes out as the code with param 0, hence "1/0" in
// the probe's log.
TEST_F(Items, PickUpLightsOnceAndForwards) {
  Start({{Probe::kTypeId, R"({"name": "rail"})"},
         {GOPickUpItem::kTypeId, R"({"name": "item", "var": "rail", "notify_param": 1, "pickup_snd": "data/sound/pickup.wav"})"},
         {GOPickUpItem::kTypeId, R"({"name": "lost", "var": "nobody"})"}});
  auto* item = Named<GOPickUpItem>("item");
  RecordingRenderer before;
  item->Render(&before);
  ASSERT_EQ(before.Count(Kind::kTriangleTex), 4u);
  // The last of the four triangles carries the colour that shows the state: gray while waiting,
  // yellow once picked up.
  EXPECT_EQ(before.Of(Kind::kTriangleTex)[3].v[0].color, ColorGray);
  // The first touch sets state to 1, and the later ones must neither forward nor sound again.
  for (int i = 0; i < 3; ++i) item->ProcessNotification(nullptr, kNotifyTouched, 0);
  EXPECT_EQ(item->state, 1u);
  EXPECT_EQ(Told("rail"), std::vector<std::string>{"1/0"});
  EXPECT_EQ(SoundsNamed("data/sound/pickup.wav"), 1);
  RecordingRenderer after;
  item->Render(&after);
  EXPECT_EQ(after.Of(Kind::kTriangleTex)[3].v[0].color, ColorYellow);

  testing::internal::CaptureStderr();
  // An unknown code is reported under the item's type id, 39, and a missing target by its name.
  item->ProcessNotification(nullptr, kNotifyActivate, 0);
  Named<GOPickUpItem>("lost")->ProcessNotification(nullptr, kNotifyTouched, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("39: Unhandled notification 21003"), std::string::npos);
  EXPECT_NE(err.find("Failed to get named object nobody"), std::string::npos);
  EXPECT_EQ(Named<GOPickUpItem>("lost")->state, 1u) << "picked up all the same";
}

// The wheel rolls through a sphere and a plain item for several updates: the sphere counts
// once, the plain item not at all, and the goal needing one sphere opens.
TEST_F(Items, WheelCountsSpheresOnceEach) {
  // The wheel starts at the sphere, with the plain item 1 to the right. The goal stands at x = 30,
  // out of the wheel's reach, so it can only open through the counter.
  Start({WheelAt(0, 0.75f), Ground(), {GOPickUpItem::kTypeId, R"({"name": "sphere", "itemtype": 1, "pos": {"x": 0, "y": 1}})"},
         {GOPickUpItem::kTypeId, R"({"name": "plain", "itemtype": 0, "pos": {"x": 1, "y": 1}})"},
         {GOGoal::kTypeId, R"({"name": "goal", "pos": {"x": 30, "y": 0.75}, "dir": {"x": 0, "y": 1}, "n_spheres": 1})"}});
  fx.Step(3);
  EXPECT_EQ(Named<GOPickUpItem>("sphere")->state, 1u);
  EXPECT_EQ(Named<GOPickUpItem>("plain")->state, 1u);
  EXPECT_EQ(level->GetVariableI("n_spheres"), 1);
  // One more step gives the goal an update after the count has changed.
  fx.Step();
  EXPECT_TRUE(Named<GOGoal>("goal")->IsActive());
}

}  // namespace
}  // namespace Zarnith

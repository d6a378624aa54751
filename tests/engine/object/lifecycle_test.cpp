/*
 * Takes objects through loading, saving, reloading and single-field updates, and checks what
 * survives when a step fails. A load assigns the fields, then runs InitStatic and InitDynamic; the
 * counters in Sample show how far it got. A failed first load leaves what was assigned so far,
 * while a failed change to a live object restores its former state. The last tests cover base
 * class defaults, collision queries and the box of a non-visual object.
 */
#include <gtest/gtest.h>

#include "engine/object/gameobject.h"
#include "tests/engine/object/test_objects.h"

namespace Zarnith {
namespace {

using testobj::Sample;

using testobj::Parse;

TEST(GameObjectLifecycle, EmptyObjectLoadsEveryDefault) {
  // No Describe is called beforehand; Load describes the type when needed.
  Sample s;
  ASSERT_TRUE(s.Load("{}", false));
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.speed, 2.0f);
  EXPECT_EQ(s.mask, 1u);
  EXPECT_FALSE(s.flag);
  EXPECT_EQ(s.label, "none");
  EXPECT_EQ(s.spot, znVector2(1, 2));
  EXPECT_EQ(s.tint, ColorWhite);
  EXPECT_EQ(s.mood, testobj::Mood::kCalm);
  EXPECT_EQ(s.hp, 10);
  EXPECT_EQ(s.init_static_calls, 1);
  EXPECT_EQ(s.init_dynamic_calls, 1);
  // A float default written as an integer still counts as the default.
  EXPECT_EQ(s.SaveJV(false, true), Json::Value(Json::objectValue));
}

TEST(GameObjectLifecycle, DynamicFieldsLoadOnlyOnRequest) {
  const char* text = R"({"hp": 5, "count": 7})";
  for (bool with_dynamic : {false, true}) {
    Sample s;
    // Neither the default nor the loaded value, so it shows that hp is reset to 10 when dynamic
    // fields are not loaded, rather than left alone.
    s.hp = 99;
    ASSERT_TRUE(s.Load(text, with_dynamic));
    EXPECT_EQ(s.count, 7);
    EXPECT_EQ(s.hp, with_dynamic ? 5 : 10);
    // The first argument of SaveJV decides whether dynamic fields such as hp are written.
    EXPECT_EQ(s.SaveJV(false, false).isMember("hp"), false);
    EXPECT_EQ(s.SaveJV(true, false)["hp"].asInt(), s.hp);
  }
}

TEST(GameObjectLifecycle, SaveLoadRoundTrip) {
  Sample a;
  ASSERT_TRUE(a.Load(R"({"count": -4, "speed": 0.1, "label": "x", "spot": {"x": 3, "y": 4},
                         "tint": 4278190335, "mood": 2, "name": "a1"})", false));
  Sample b;
  ASSERT_TRUE(b.Load(a.Save(false, true).c_str(), false));
  EXPECT_EQ(b.SaveJV(true, false), a.SaveJV(true, false));
  EXPECT_EQ(b.GetName(), "a1");
}

// Anything but a JSON object is refused before the type is touched, so no field list may exist for
// id 9101 afterwards. This relies on no other test leaving that id described.
TEST(GameObjectLifecycle, NonObjectFailsWithoutDescribing) {
  struct Undescribed : GameObject {
    int GetId() override { return 9101; }
  };
  for (const char* text : {"[]", "3", "\"x\"", "null"}) {
    Undescribed u;
    EXPECT_FALSE(u.LoadJV(Parse(text), false)) << text;
  }
  EXPECT_EQ(GetObjectFields(9101), nullptr);
}

TEST(GameObjectLifecycle, MalformedTextFails) {
  Sample s;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.Load("{\"count\": ", false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Json parsing failure\n");
  // Parsing fails before any initialisation, so the object is as it was constructed.
  EXPECT_EQ(s.init_static_calls, 0);
}

TEST(GameObjectLifecycle, FailedAssignmentOfNewObjectIsReported) {
  Sample s;
  // Gets the describing message out before the capture, which must hold the failure line alone.
  s.Describe();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.Load(R"({"count": 1, "flag": 1})", false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to assign field flag\n");
  // An object never loaded before has no earlier state to return to, so the good count stays
  // although the load failed.
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.init_static_calls, 0);
}

TEST(GameObjectLifecycle, FailedInitStaticIsReported) {
  Sample s;
  s.Describe();
  // Makes InitStatic fail once the fields have been assigned; InitDynamic must then not run.
  s.fail_inits = 1;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.Load("{}", false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "InitStatic failed\n");
  EXPECT_EQ(s.init_dynamic_calls, 0);
}

// A live object that fails to reload must stay as it was, not half-assigned and torn down.
TEST(GameObjectLifecycle, FailedReloadRestoresLiveObject) {
  struct Case {
    const char* what;
    bool (*reload)(Sample&);
  };
  // The first two pair a good count with a mask that is refused, so something may already be
  // written at the moment of failure. The third assigns a good value and fails later, in
  // InitStatic.
  const Case cases[] = {
      {"LoadJV", [](Sample& s) { return s.LoadJV(Parse(R"({"count": 8, "mask": -1})"), true); }},
      {"UpdateStatic", [](Sample& s) { return s.UpdateStatic(Parse(R"({"count": 8, "mask": 1.5})")); }},
      {"AssignAndUpdate", [](Sample& s) { s.fail_inits = 1; return s.AssignAndUpdate("count", 8); }},
  };
  for (const Case& c : cases) {
    Sample s;
    ASSERT_TRUE(s.Load(R"({"count": 5, "hp": 4, "label": "keep"})", true));
    // Includes dynamic fields and values at their defaults, so a change to any field would show in
    // the comparison.
    Json::Value before = s.SaveJV(true, false);
    int inits = s.init_static_calls;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.reload(s)) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.SaveJV(true, false), before) << c.what;
    EXPECT_GT(s.init_static_calls, inits) << c.what << ": the restored object was reinitialised";
  }
}

// Static fields are loaded afresh from the given document, so count falls from 5 to its default 3,
// while the dynamic hp of 4 is carried over.
TEST(GameObjectLifecycle, UpdateStaticReloadsFromOwnState) {
  Sample s;
  ASSERT_TRUE(s.Load(R"({"count": 5, "hp": 4})", true));
  ASSERT_TRUE(s.UpdateStatic(Parse(R"({"label": "new"})")));
  EXPECT_EQ(s.label, "new");
  EXPECT_EQ(s.count, 3);  // missing members take their defaults
  EXPECT_EQ(s.hp, 4);     // dynamic state survives
}

// A dynamic field reruns InitDynamic alone, whereas a static one needs InitStatic again and must
// keep the dynamic state, here hp at 2 instead of its default 10. An unknown field or an unfitting
// value returns false.
TEST(GameObjectLifecycle, AssignAndUpdate) {
  Sample s;
  ASSERT_TRUE(s.Load("{}", false));
  int statics = s.init_static_calls, dynamics = s.init_dynamic_calls;
  EXPECT_TRUE(s.AssignAndUpdate("hp", 2));
  EXPECT_EQ(s.init_static_calls, statics);
  EXPECT_EQ(s.init_dynamic_calls, dynamics + 1);
  EXPECT_TRUE(s.AssignAndUpdate("count", 9));
  EXPECT_EQ(s.count, 9);
  EXPECT_EQ(s.hp, 2);
  EXPECT_EQ(s.init_static_calls, statics + 1);
  EXPECT_FALSE(s.AssignAndUpdate("missing", 1));
  EXPECT_FALSE(s.AssignAndUpdate("count", "x"));
}

// Returning true is not enough: an override has to call up to the base InitStatic, or Load stops
// at its check. The borrowed id lets Skipper use the fields of Sample.
TEST(GameObjectLifecycleDeathTest, InitStaticMustReachTheBase) {
  struct Skipper : Sample {
    int GetId() override { return Sample::kTypeId; }
    bool InitStatic() override { return true; }
  };
  Skipper s;
  EXPECT_DEATH(s.Load("{}", false), "!init_static_check");
}

TEST(GameObjectLifecycleDeathTest, NestedLoadFromInitStaticStops) {
  struct Nested : Sample {
    // The inner Load begins before the outer call has reached the base InitStatic, which trips the
    // same check.
    bool InitStatic() override { return Load("{}", false) && Sample::InitStatic(); }
  };
  Nested s;
  EXPECT_DEATH(s.Load("{}", false), "!init_static_check");
}

TEST(GameObjectBase, DefaultsOfTheBase) {
  Sample s;
  AABB2 box = s.GetAABB();
  // isinf accepts either sign, so the signs are tested separately: the default box reaches without
  // limit both ways.
  EXPECT_TRUE(std::isinf(box.min.x) && box.min.x < 0 && std::isinf(box.max.y) && box.max.y > 0);
  EXPECT_EQ(s.GetZOrder(), 0.0f);
  EXPECT_EQ(s.GetCollisionShape(), nullptr);
  EXPECT_FALSE(s.Is("enemy"));
  EXPECT_FALSE(s.IsNonVisual());
  s.InvalidateCS(nullptr);  // outside a level: nothing to check
}

// The world holds objects through their collidable base, which is not their first base: the
// querying object must still be recognised and skipped.
TEST(GameObjectCollision, WorldSkipsTheQueryingObject) {
  // The sphere points at body, and members are built in declaration order, so body must stay
  // declared before sphere.
  struct Ball : testobj::Box {
    Ball(float x) : body(this, 4, 1, {x, 0}), sphere(&body, 1) {}
    CollisionShape* GetCollisionShape() override { return &sphere; }
    Physical body;
    CSSphere sphere;
  };
  Ball a(0), b(1.5f);
  // Declared after the balls, so it is destroyed first and never holds pointers to dead objects.
  World world;
  world.Add(&a);
  world.Add(&b);
  std::vector<Collision> hits = world.DetectCollisions(&a, 4);
  // Both balls are in the world; a single hit means that a did not meet itself.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].a, &b.sphere);
  EXPECT_EQ(hits[0].b, &a.sphere);
  EXPECT_EQ(hits[0].b->body->owner, &a);
}

TEST(GONonVisual, BoxAndDepth) {
  testobj::Box b;
  ASSERT_TRUE(b.Load(R"({"pos": {"x": 2, "y": 3}, "z": 4})", false));
  // The box extends 0.5 each way from pos, so 2, 3 gives 1.5 to 2.5 and 2.5 to 3.5.
  EXPECT_EQ(b.GetAABB(), AABB2({1.5f, 2.5f}, {2.5f, 3.5f}));
  EXPECT_EQ(b.GetZOrder(), 4.0f);
  EXPECT_EQ(b.GetZRange(), std::make_pair(0.0f, 0.0f));
  EXPECT_TRUE(b.IsNonVisual());
}

}  // namespace
}  // namespace Zarnith

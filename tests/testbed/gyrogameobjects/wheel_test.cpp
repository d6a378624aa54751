// The wheel's controls, failure and success reports, and its contact physics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/collision/world.h"
#include "testbed/gyrogameobjects/gravityswitch.h"
#include "testbed/gyrogameobjects/gyro_common.h"
#include "tests/testbed/gyrogameobjects/gyro_fixture.h"

namespace Zarnith {
namespace {

constexpr uint8_t kX = GOGyroWheel::kKeyX;
constexpr uint8_t kZ = GOGyroWheel::kKeyZ;
constexpr float kSub = FamilyFixture::kStep / 10;

using Wheel = GyroGame;

TEST(WheelTimer, TextIsMinutesSecondsHundredths) {
  struct Case {
    float seconds;
    const char* text;
  };
  for (const Case& c : {Case{61.5f, "1:01:50"}, Case{6000, "100:00:00"}, Case{0, "0:00:00"}, Case{-3, "0:00:00"},
                        Case{NAN, "0:00:00"}, Case{1e30f, "715827:52:95"}})
    EXPECT_EQ(GOGyroWheel::TimerText(c.seconds), c.text) << c.seconds;
}

TEST_F(Wheel, LoadsWithFixedSizeAndPublishesEveryUpdate) {
  Start({WheelAt(0, 0.75f, R"(, "r": 2, "J": 9, "init_w": -4)")});
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->r, 0.75f);
  EXPECT_EQ(wheel->J, 2.25f);
  EXPECT_EQ(wheel->cs.radius, 0.75f);
  EXPECT_EQ(wheel->w_type, 1u);
  // No "grav": the usual downward gravity.
  EXPECT_EQ(wheel->g, znVector2(0, -15));
  level->SetVariable("grav_x", 1.0f);
  level->SetVariable("grav_y", 0.0f);
  fx.StepFor(1.0f);
  EXPECT_EQ(wheel->g, znVector2(15, 0));
  IEngineServices& e = fx.engine();
  EXPECT_FLOAT_EQ(e.GetVariableF("ang_speed"), std::fabs(wheel->w));
  EXPECT_EQ(e.GetVariableS("lev_timer"), GOGyroWheel::TimerText(wheel->lev_timer));
  EXPECT_FLOAT_EQ(e.GetVariableF("lev_timer"), wheel->lev_timer);
  EXPECT_EQ(level->GetVariableF("camtgt_x"), wheel->cs.phys.pos.x);
  EXPECT_EQ(level->GetVariableF("camtgt_y"), wheel->cs.phys.pos.y);
}

// Level data may give no usable gravity or no finite numbers.
TEST_F(Wheel, RefusesWhatIsNoNumberAndIgnoresUnusableGravity) {
  GameObject* bad = fx.engine().CreateObject(GOGyroWheel::kTypeId);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(bad->Load(R"({"init_pos": {"x": 0, "y": 1e39}})", false));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("GOGyroWheel: field init_pos is not finite"), std::string::npos);
  EXPECT_EQ(static_cast<GOGyroWheel*>(bad)->init_pos, znVector2(0, 0));
  delete bad;
  Start({WheelAt(0, 0.75f), Ground()});
  level->SetVariable("grav_x", NAN);
  fx.Step();
  EXPECT_EQ(wheel->g, znVector2(0, -15));
}

// With w_type 1 a jump also flips (on X) and kicks the spin; Z jumps without the flip.
TEST_F(Wheel, JumpFlipsAndKicks) {
  struct Case {
    uint8_t key;
    float w;
    float kicked;
    std::vector<std::string> sounds;
  };
  const std::string jump = "data/sound/moo_inflate.wav", flip = "data/sound/swoosh.wav",
                    boost = "data/sound/laser.mp3";
  for (const Case& c : {Case{kX, 3, -15, {jump, flip, boost}}, Case{kZ, 0, -15, {jump, boost}},
                        Case{kZ, 4, 15, {jump, boost}}, Case{kX, -20, 20, {jump, flip, boost}}}) {
    SCOPED_TRACE(std::to_string(c.key) + " at w " + std::to_string(c.w));
    ProbeLog().clear();
    Start({WheelAt(0, 0.75f), Ground()});
    Settle();
    fx.Sounds(level).played.clear();
    wheel->w = c.w;
    float w_after = 0, vy_after = 0;
    fx.Step(2, KeyScript().Tap(0, c.key), [&](int i) {
      if (i > 0) return;
      w_after = wheel->w;
      vy_after = wheel->cs.phys.vel.y;
    });
    EXPECT_GT(vy_after, 8);
    // Only the first sub-step touched the ground: its friction moves the spin a little.
    EXPECT_NEAR(w_after, c.kicked, 0.05f);
    EXPECT_EQ(fx.PlayedSounds(level), c.sounds);
    fx.UnloadLevel(level);
    fx.UnloadLevel(hud);
  }
}

TEST_F(Wheel, DisabledControlsStillFlipInTheAir) {
  Start({WheelAt(0, 5)});
  level->SetVariable("disable_controls", 1);
  wheel->w = 6;
  fx.Step(2, KeyScript().Tap(0, kX));
  EXPECT_FLOAT_EQ(wheel->flip_glow, 1 - 10 * FamilyFixture::kStep);
  EXPECT_LT(wheel->w, -5.9f);
  EXPECT_FALSE(wheel->bJump);
}

// Control scheme 0: a boost at most once per airborne phase, 0.6 s into it.
TEST_F(Wheel, BoostOnceWhenAirborneLongEnough) {
  struct Case {
    float w;
    bool release_and_press;
    float boosted;
  };
  for (const Case& c : {Case{4, false, 9}, Case{4, true, -1}, Case{12, false, 12}}) {
    SCOPED_TRACE(c.w);
    fx.input().ReleaseAll();
    Start({WheelAt(0, 0.75f), Ground()});
    Settle();
    wheel->w_type = 0;
    wheel->w = 0;
    KeyScript keys = KeyScript().Press(0, kZ);
    if (c.release_and_press) keys.Release(5, kZ).Press(10, kZ);
    int boost_step = -1;
    fx.Step(60, keys, [&](int i) {
      if (boost_step < 0 && wheel->midair_time >= 0.6f) boost_step = i;
      // Hold the spin until the boost so that its effect is exact.
      if (boost_step < 0) wheel->w = c.w;
    });
    ASSERT_GT(boost_step, 0);
    EXPECT_EQ(wheel->bBoost, 0);
    EXPECT_NEAR(wheel->w, c.boosted, 0.2f);
    fx.UnloadLevel(level);
    fx.UnloadLevel(hud);
  }
}

TEST_F(Wheel, CodeOneStopsOnlyHorizontalMotion) {
  Start({WheelAt(0, 10)});
  wheel->cs.phys.vel = znVector2(3, -2);
  wheel->ProcessNotification(nullptr, 1, 0);
  EXPECT_EQ(wheel->cs.phys.vel, znVector2(0, -2));
}

TEST_F(Wheel, WithoutLimitsItFailsInTheFirstUpdate) {
  Start({WheelAt(0, 0.75f), Ground()}, "");
  EXPECT_EQ(wheel->state, uint32_t(GOGyroWheel::kFailed));
  EXPECT_FALSE(wheel->suspended) << "leaving the limits keeps the wheel running";
  EXPECT_EQ(level->GetVariableI("camsuspend"), 1);
  EXPECT_TRUE(Told("shade").empty()) << "the shade is told by an event, at the next step";
  fx.Step();
  EXPECT_EQ(Told("shade"), std::vector<std::string>{"20501/0"});
  EXPECT_TRUE(Told("manager").empty());
  fx.StepFor(0.5f);
  EXPECT_EQ(Told("manager"), std::vector<std::string>{"1/0"});
  EXPECT_EQ(fx.Sounds(level).fades, std::vector<float>{0.5f});
}

// The shade's notice is an event of 0 s: it reaches the shade at the start of the wheel
// level's next step, one step after the failing one, whichever way the wheel fails.
TEST_F(Wheel, ShadeIsToldOneStepAfterTheFailure) {
  const struct {
    const char* what;
    bool fatal;
  } cases[] = {{"leaving the limits", false}, {"a fatal contact", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeLog().clear();
    Start({WheelAt(0, 0.75f), Ground()});
    Settle();
    ASSERT_EQ(wheel->state, uint32_t(GOGyroWheel::kPlaying));
    if (c.fatal)
      fx.Place(level, GOPolyline::kTypeId, R"({"mask": 20, "nodes": [{"p": {"x": -5, "y": 0.5}, "r": 0}, {"p": {"x": 5, "y": 0.5}, "r": 0}]})");
    else
      wheel->cs.phys.pos = znVector2(500, 0.75f);
    int failed_at = -1, told_at = -1;
    fx.Step(3, KeyScript(), [&](int i) {
      if (failed_at < 0 && wheel->state == GOGyroWheel::kFailed) failed_at = i;
      if (told_at < 0 && !Told("shade").empty()) told_at = i;
    });
    EXPECT_EQ(failed_at, 0);
    EXPECT_EQ(told_at, 1);
    EXPECT_EQ(Told("shade"), std::vector<std::string>{"20501/0"});
    EXPECT_EQ(wheel->suspended, c.fatal);
    fx.UnloadLevel(level);
    fx.UnloadLevel(hud);
  }
}

// A failure, a later fatal contact, more time: one report of each kind, one discharge.
TEST_F(Wheel, FailsOnceAndDischargesOnce) {
  Start({WheelAt(0, 3), Ground(), Line(4 | 16, {{-5, 1}, {5, 1}})}, Limits(-50, 2, 50, 50));
  fx.StepFor(2.0f);
  EXPECT_EQ(wheel->state, uint32_t(GOGyroWheel::kFailed));
  EXPECT_FALSE(wheel->suspended);
  EXPECT_EQ(Told("shade"), std::vector<std::string>{"20501/0"});
  EXPECT_EQ(Told("manager"), std::vector<std::string>{"1/0"});
  EXPECT_EQ(SoundsNamed("data/sound/discharge.wav"), 1);
  EXPECT_EQ(level->GetVariableI("moving_stuff"), 0);
}

// The report is addressed by name when it is due: a "hud" level unloaded meanwhile gets
// nothing, and one loaded in its place gets it.
TEST_F(Wheel, ReportGoesToTheHudLoadedWhenItIsDue) {
  for (bool reload : {false, true}) {
    SCOPED_TRACE(reload);
    ProbeLog().clear();
    Start({WheelAt(0, 0.75f), Ground()}, "");
    fx.UnloadLevel(hud);
    fx.StepFor(0.25f);
    if (reload) hud = fx.LoadObjects({{Probe::kTypeId, R"({"name": "manager"})"}}, "hud");
    fx.StepFor(0.5f);
    EXPECT_EQ(Told("manager"), reload ? std::vector<std::string>{"1/0"} : std::vector<std::string>{});
    fx.UnloadLevel(level);
    if (reload) fx.UnloadLevel(hud);
  }
}

TEST_F(Wheel, FatalContactSuspendsAndEndsTheTriggerPass) {
  Start({WheelAt(0, 0.75f), Ground(), Line(4 | 16, {{-5, 0.5f}, {5, 0.5f}}),
         {GOGravitySwitch::kTypeId, R"({"pos": {"x": 0, "y": 1}, "dir": 0})"}});
  fx.Step();
  EXPECT_TRUE(wheel->suspended);
  EXPECT_EQ(wheel->state, uint32_t(GOGyroWheel::kFailed));
  EXPECT_EQ(level->GetVariableF("grav_y"), 0.0f) << "the switch was never told";
  const znVector2 at = wheel->cs.phys.pos;
  fx.StepFor(1.0f);
  EXPECT_EQ(wheel->cs.phys.pos, at);
  EXPECT_EQ(Told("manager"), std::vector<std::string>{"1/0"});
  EXPECT_EQ(SoundsNamed("data/sound/discharge.wav"), 1);
}

// A wheel that has crossed the goal is finished: neither a fatal contact in the same update nor
// leaving the limits later fails it.
TEST_F(Wheel, AFinishedWheelNeverFails) {
  struct Case {
    const char* name;
    bool fatal_after_goal;
    bool leave_limits;
  };
  for (const Case& c : {Case{"fatal listed after the goal", true, false}, Case{"limits left", false, true}}) {
    SCOPED_TRACE(c.name);
    ProbeLog().clear();
    Objects objects{WheelAt(-0.1f, 0.75f), Ground(), {52, R"({"pos": {"x": 0, "y": 0.75}, "dir": {"x": 0, "y": 1}})"}};
    // Out of reach until the wheel reaches the goal's line.
    if (c.fatal_after_goal) objects.push_back(Line(4 | 16, {{0.1f, 0.5f}, {3, 0.5f}}));
    Start(objects);
    fx.Step(5);
    ASSERT_EQ(wheel->state, uint32_t(GOGyroWheel::kPlaying));
    wheel->cs.phys.vel = znVector2(18, 0);
    fx.Step();
    ASSERT_EQ(wheel->state, uint32_t(GOGyroWheel::kFinished));
    EXPECT_TRUE(wheel->suspended);
    if (c.leave_limits) wheel->cs.phys.pos = znVector2(500, 0);
    fx.StepFor(1.0f);
    EXPECT_EQ(Told("manager"), std::vector<std::string>{"2/0"});
    EXPECT_TRUE(Told("shade").empty());
    EXPECT_EQ(SoundsNamed("data/sound/discharge.wav"), 0);
    fx.UnloadLevel(level);
    fx.UnloadLevel(hud);
  }
}

// The goal counts a wheel that crosses its line on the ground; one flying through does not. A
// goal without a direction has no line: any grounded touch counts.
TEST_F(Wheel, GoalCountsOnlyAGroundedCrossing) {
  const struct {
    const char* what;
    const char* dir;
    float x;     // settles there, out of the goal's reach when it has no direction
    float to_x;  // then moved there for the step (the same: not moved)
    float vx;
    bool flying, counts;
  } cases[] = {
      {"rolling across", R"({"x": 0, "y": 1})", -0.1f, -0.1f, 18, false, true},
      {"flying across", R"({"x": 0, "y": 1})", -0.1f, -0.1f, 18, true, false},
      {"no direction, touched short of the point", R"({"x": 0, "y": 0})", -3, -1.2f, 0, false, true},
      {"no direction, flown over", R"({"x": 0, "y": 0})", -3, -0.5f, 18, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeLog().clear();
    Start({WheelAt(c.x, 0.75f), Ground(),
           {52, std::string(R"({"pos": {"x": 0, "y": 0.75}, "dir": )") + c.dir + "}"}});
    fx.Step(5);
    ASSERT_EQ(wheel->state, uint32_t(GOGyroWheel::kPlaying));
    wheel->cs.phys.pos.x = c.to_x;
    if (c.flying) {
      wheel->cs.phys.pos.y = 2;
      wheel->midair = true;
    }
    wheel->cs.phys.vel = znVector2(c.vx, 0);
    fx.Step();
    if (c.x == c.to_x) {
      EXPECT_GT(wheel->cs.phys.pos.x, 0) << "past the line";
    }
    EXPECT_EQ(wheel->state, uint32_t(c.counts ? GOGyroWheel::kFinished : GOGyroWheel::kPlaying));
    fx.StepFor(0.5f);
    EXPECT_EQ(Told("manager"), c.counts ? std::vector<std::string>{"2/0"} : std::vector<std::string>{});
    fx.UnloadLevel(level);
    fx.UnloadLevel(hud);
  }
}

// ---- one sub-step on prepared contacts --------------------------------------------------------

// A grounded wheel at rest on flat ground, touching it.
void RestOnFlat(GOGyroWheel* w, float spin) {
  w->midair = false;
  w->ground_shape = nullptr;
  w->norm = znVector2(0, 1);
  w->surf_v = znVector2(0, 0);
  w->cs.phys.pos = znVector2(0, 0.75f);
  w->cs.phys.vel = znVector2(0, 0);
  w->w = spin;
  w->decoupled = false;
  w->bJump = false;
}

// Friction drives the contact point to rest, but by no more than 30 per unit of time.
TEST_F(Wheel, FrictionIsClampedTo30) {
  Start({WheelAt(0, 0.75f), Ground()});
  const float k = float(std::pow(0.98, double(kSub)));
  struct Case {
    float w;
    bool clamped;
  };
  for (const Case& c : {Case{20, true}, Case{-20, true}, Case{0.01f, false}}) {
    SCOPED_TRACE(c.w);
    RestOnFlat(wheel, c.w);
    wheel->UpdatePhysics(kSub);
    if (c.clamped) {
      const float lambda = c.w > 0 ? -30.0f : 30.0f;
      EXPECT_NEAR(wheel->cs.phys.vel.x, lambda * kSub, 1e-5f);
      EXPECT_NEAR(wheel->w, c.w * k + lambda * kSub * 0.75f / 2.25f, 1e-5f);
    } else {
      // Unclamped it rolls without sliding at once.
      EXPECT_NEAR(wheel->slip, 0, 1e-5f);
    }
    EXPECT_FALSE(wheel->midair);
    EXPECT_NEAR(wheel->cs.phys.vel.y, 0, 1e-5f) << "held on the ground";
  }
}

TEST_F(Wheel, DecoupledWheelKeepsItsSpinAndSlides) {
  Start({WheelAt(0, 0.75f), Ground()});
  RestOnFlat(wheel, 10);
  wheel->decoupled = true;
  wheel->UpdatePhysics(kSub);
  EXPECT_FLOAT_EQ(wheel->w, 10 * float(std::pow(0.98, double(kSub))));
  EXPECT_EQ(wheel->slip, 0);
  EXPECT_EQ(wheel->cs.phys.vel.x, 0);
}

// A soft surface lets the wheel sink up to 0.02 in and never grounds it.
TEST_F(Wheel, SoftSurfaceGivesWayWhenShallow) {
  Start({WheelAt(0, 5), Ground(1 | 2)});
  struct Case {
    float overlap;
    bool resolved;
  };
  for (const Case& c : {Case{0.01f, false}, Case{0.05f, true}}) {
    SCOPED_TRACE(c.overlap);
    wheel->midair = true;
    wheel->cs.phys.pos = znVector2(0, 0.75f - c.overlap);
    wheel->cs.phys.vel = znVector2(0, -1);
    wheel->UpdatePhysics(kSub);
    EXPECT_TRUE(wheel->midair);
    if (c.resolved) EXPECT_GE(wheel->cs.phys.vel.y, 0);
    else EXPECT_LT(wheel->cs.phys.pos.y, 0.75f - c.overlap);
  }
}

// A bouncy wall throws a rolling wheel back, with its spin flipped; one arriving through the
// air just stops.
TEST_F(Wheel, BouncyWallBouncesOnlyAWheelGroundedBefore) {
  Start({WheelAt(0, 0.75f), Ground(), Line(1 | 8, {{1, -5}, {1, 5}})});
  for (bool grounded : {true, false}) {
    SCOPED_TRACE(grounded);
    fx.Sounds(level).played.clear();
    RestOnFlat(wheel, -4);
    wheel->midair = !grounded;
    wheel->cs.phys.pos = znVector2(1 - 0.751f, grounded ? 0.75f : 3);
    wheel->cs.phys.vel = znVector2(5, 0);
    wheel->UpdatePhysics(kSub);
    if (grounded) {
      EXPECT_LT(wheel->cs.phys.vel.x, -4.5f);
      EXPECT_GT(wheel->w, 3.9f);
      EXPECT_EQ(SoundsNamed("data/sound/moo_explode.wav"), 1);
    } else {
      EXPECT_NEAR(wheel->cs.phys.vel.x, 0, 1e-5f);
      EXPECT_EQ(SoundsNamed("data/sound/moo_explode.wav"), 0);
    }
  }
}

// What the contact pass knows of an accelerator: a solid body owned by an object of its type
// id, with "speed" and "acc" fields. Flat along y = 0. Field descriptions are kept by type id,
// so the stand-in's own are made fresh and dropped again, whatever else has that id.
class AcceleratorStandIn : public GameObject {
 public:
  AcceleratorStandIn() : body(this, kSolidMask, 0, {0, 0}), seg(&body, {-40, 0}, {40, 0}, 0) {
    ClearMetadata(TypeId::kAccelerator);
  }
  ~AcceleratorStandIn() override { ClearMetadata(TypeId::kAccelerator); }
  int GetId() override { return TypeId::kAccelerator; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("speed", &AcceleratorStandIn::speed, false, 0.0f);
    AddField("acc", &AcceleratorStandIn::acc, false, 0.0f);
    return true;
  }
  void ProcessNotification(GameObject*, uint32_t, uint32_t) override {}
  CollisionShape* GetCollisionShape() override { return &seg; }
  float speed = 0;
  float acc = 0;
  Physical body;
  CSSegment seg;
};

// Landing on an accelerator grounds the wheel on it and sets the spin it drives toward from its
// fields, scaled by 0.25 / r; the next grounded sub-step turns the spin toward it by base_acc * h.
TEST_F(Wheel, AcceleratorSetsTheSpinItDrives) {
  struct Case {
    const char* fields;
    float base_speed, base_acc;
  };
  Start({WheelAt(0, 5)});
  World* world = level->GetWorld(0);
  for (const Case& c : {Case{R"({"speed": 10, "acc": 3})", 10 * 0.25f / 0.75f, 1},
                        Case{R"({"speed": -6, "acc": 30})", -2, 10}, Case{R"({"acc": 3})", 0, 1}}) {
    SCOPED_TRACE(c.fields);
    AcceleratorStandIn acc;
    ASSERT_TRUE(acc.Load(c.fields, false));
    const World::Position at = world->Add(&acc);
    RestOnFlat(wheel, 0);
    wheel->midair = true;
    wheel->cs.phys.pos = znVector2(0, 0.74f);
    wheel->cs.phys.vel = znVector2(0, -1);
    wheel->UpdatePhysics(kSub);
    EXPECT_FALSE(wheel->midair);
    EXPECT_EQ(wheel->ground_shape, &acc.seg);
    EXPECT_NEAR(wheel->base_speed, c.base_speed, 1e-5f);
    EXPECT_NEAR(wheel->base_acc, c.base_acc, 1e-5f);
    const float w_before = wheel->w;
    wheel->UpdatePhysics(kSub);
    const float step = std::fabs(wheel->w - w_before);
    if (c.base_speed == 0) EXPECT_LT(step, 1e-5f) << "no drive";
    else EXPECT_GT(step, 0.9f * c.base_acc * kSub) << "driven toward the accelerator's spin";
    world->Delete(at);
  }
}

}  // namespace
}  // namespace Zarnith

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/collision/world.h"
#include "engine/object/factory.h"
#include "engine/object/notifications.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/gopolylines/polypath.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

// A falling ball that collides with the solid terrain of its layer as characters do: it
// moves, meets the terrain where the world places it at the end of the step, settles each
// contact, and tells what it stands on.
class Ball : public GameObject {
 public:
  static constexpr int kTypeId = 9101;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("pos", &Ball::start, false, znVector2(0, 0));
    return true;
  }
  bool InitStatic() override {
    if (!GameObject::InitStatic()) return false;
    sphere.phys.pos = sphere.phys.prev_pos = start;
    return true;
  }
  CollisionShape* GetCollisionShape() override { return &sphere; }
  void Update(float dt) override {
    if (dt <= 0) return;
    Physical& b = sphere.phys;
    b.prev_pos = b.pos;
    b.ApplyAcceleration({0, -20}, dt);
    b.Advance(dt);
    World* world = GetLevel()->GetWorld(static_cast<uint32_t>(GetLayer()));
    world->SetTime(dt);
    GameObject* ground = nullptr;
    for (Collision& c : world->DetectCollisions(this, 1)) {
      ResolveCollision(c, false);
      if (c.normal.y > 0.7f) ground = c.a->body->owner;
    }
    if (ground) SendNotification(ground, kNotifyStoodOn, 0);
  }

  znVector2 start;
  PHSphere sphere{this, 4, 1, {0, 0}, 0.5f, 0.05f};
};

class BallFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override { return id == Ball::kTypeId ? new Ball : nullptr; }
  std::vector<int> GetIds() override { return {Ball::kTypeId}; }
};

// One ball falls into a rounded valley and settles at its bottom; another lands on a
// platform, whose mover it starts by standing on it, and rides up with it.
TEST(Terrain, BallsRestOnPolylinesAndRideAPlatform) {
  FamilyFixture fx;
  fx.AddFactory(new GOFactoryWelmio);
  fx.AddFactory(new ProbeFactory);
  fx.AddFactory(new BallFactory);
  Level* level = fx.LoadObjects({
      {Probe::kTypeId, R"({"name": "lift"})"},
      {GOPolyline::kTypeId, R"({"name": "valley", "mask": 1, "nodes": [{"p": {"x": -10, "y": 10}, "r": 0},
          {"p": {"x": 0, "y": 0}, "r": 4}, {"p": {"x": 10, "y": 10}, "r": 0}]})"},
      {GOPolyline::kTypeId, R"({"name": "platform", "mask": 1, "pos_var": "lift", "nodes": [
          {"p": {"x": 20, "y": 0}, "r": 0}, {"p": {"x": 30, "y": 0}, "r": 0}]})"},
      {Ball::kTypeId, R"({"name": "in_valley", "pos": {"x": 0, "y": 8}})"},
      {Ball::kTypeId, R"({"name": "on_platform", "pos": {"x": 25, "y": 5}})"},
  });
  ASSERT_NE(level, nullptr);
  // The mover: shows the platform at once, lifts it at 2 units/s once activated.
  bool active = false;
  float lift_y = 0;
  Probe* lift = fx.Named<Probe>(level, "lift");
  lift->on_notify = [&](Probe*, uint32_t code) { active = active || code == kNotifyActivate; };
  lift->on_update = [&](Probe* self, float dt) {
    const float vy = active ? 2.0f : 0.0f;
    lift_y += vy * dt;
    IDictionary* vars = self->GetLev()->GetLocalVars();
    vars->SetVariable("lift_v", 1);
    vars->SetVariable("lift_x", 0.0f);
    vars->SetVariable("lift_y", lift_y);
    vars->SetVariable("lift_vx", 0.0f);
    vars->SetVariable("lift_vy", vy);
  };
  Ball* in_valley = fx.Named<Ball>(level, "in_valley");
  Ball* on_platform = fx.Named<Ball>(level, "on_platform");
  auto* platform = fx.Named<GOPolyline>(level, "platform");
  ASSERT_TRUE(in_valley && on_platform && platform);

  fx.StepFor(0.5f);
  EXPECT_FALSE(active) << "nothing stood on the platform yet";
  fx.StepFor(1.5f);
  // The valley's bottom arc has radius 4 around (0, 4√2).
  EXPECT_NEAR(in_valley->sphere.phys.pos.x, 0, 1e-3f);
  EXPECT_NEAR(in_valley->sphere.phys.pos.y, 5.6568542f - 4 + 0.5f, 0.01f);
  EXPECT_NEAR(in_valley->sphere.phys.vel.y, 0, 1e-3f);

  ASSERT_TRUE(active);
  EXPECT_GT(lift_y, 1.0f);
  EXPECT_EQ(platform->body.pos, znVector2(0, lift_y));
  EXPECT_NEAR(on_platform->sphere.phys.pos.x, 25, 1e-4f);
  EXPECT_NEAR(on_platform->sphere.phys.pos.y, lift_y + 0.5f, 0.01f);
  EXPECT_NEAR(on_platform->sphere.phys.vel.y, 2, 0.01f);
}

// A ball lands on a platform that a one-shot path drives; standing on it starts the path, the
// platform follows what the path publishes step by step, and the ball rides up with it.
TEST(Terrain, PathLiftsThePlatformItDrives) {
  FamilyFixture fx;
  fx.AddFactory(new GOFactoryWelmio);
  fx.AddFactory(new BallFactory);
  Level* level = fx.LoadObjects({
      {GOPolyPath::kTypeId, R"({"name": "lift", "requires_activation_": true, "move_time_": 2,
          "stop_time_": 1, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 0, "y": 4}, "r": 0}]})"},
      {GOPolyline::kTypeId, R"({"name": "platform", "mask": 1, "pos_var": "lift", "nodes": [
          {"p": {"x": 20, "y": 0}, "r": 0}, {"p": {"x": 30, "y": 0}, "r": 0}]})"},
      {Ball::kTypeId, R"({"name": "ball", "pos": {"x": 25, "y": 3}})"},
  });
  ASSERT_NE(level, nullptr);
  auto* path = fx.Named<GOPolyPath>(level, "lift");
  auto* platform = fx.Named<GOPolyline>(level, "platform");
  Ball* ball = fx.Named<Ball>(level, "ball");
  ASSERT_TRUE(path && platform && ball);

  IDictionary* vars = level->GetLocalVars();
  auto follows = [&](int step) {
    const znVector2 pos(vars->GetVariableF("lift_x"), vars->GetVariableF("lift_y"));
    const znVector2 vel(vars->GetVariableF("lift_vx"), vars->GetVariableF("lift_vy"));
    ASSERT_EQ(platform->offset, pos) << step;
    ASSERT_EQ(platform->body.vel, vel) << step;
    ASSERT_EQ(platform->GetShapesCount(), 1) << step;
  };
  fx.StepFor(0.3f, KeyScript(), follows);
  EXPECT_FALSE(path->active_) << "the ball is still falling";
  EXPECT_EQ(platform->offset, znVector2(0, 0));
  fx.StepFor(2.7f, KeyScript(), follows);
  EXPECT_TRUE(path->active_);
  EXPECT_NEAR(platform->offset.y, 4, 1e-4f);
  EXPECT_NEAR(ball->sphere.phys.pos.x, 25, 1e-4f);
  EXPECT_NEAR(ball->sphere.phys.pos.y, 4.5f, 0.01f);
}

}  // namespace
}  // namespace Zarnith

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/level/level.h"
#include "testbed/basicgameobjects/camera.h"
#include "tests/testbed/basicgameobjects/items_test_support.h"

namespace Zarnith {
namespace {

// A view 20 high and 40 wide, so the half width w is 20 and the half height h is 10.
class CameraGame : public ItemsGame {
 protected:
  // A level of a controller and limits, in place of the one before.
  void StartCamera(const std::string& fields, const std::vector<std::string>& limits = {}) {
    if (level) fx.UnloadLevel(level);
    std::vector<std::pair<int, std::string>> objects{{GOCameraController::kTypeId, fields}};
    for (const std::string& l : limits) objects.push_back({GOCameraLimits::kTypeId, l});
    Start(objects);
    cam = fx.Objects<GOCameraController>(level).at(0);
    CameraInfo c = level->GetCameraInfo();
    c.x = c.y = 0;
    c.size = 20;
    c.aspect = 2;
    level->SetCameraInfo(c);
  }
  void Target(float x, float y, float midair = 0) {
    level->SetVariable("camtgt_x", x);
    level->SetVariable("camtgt_y", y);
    level->SetVariable("cam_midair", midair);
  }
  // The next step puts the camera on the target.
  void Snap() { collector->SendNotification(cam, 1, 0); }
  CameraInfo View() { return level->GetCameraInfo(); }
  znVector2 Published() {
    return {fx.engine().GetVariableF("cam_x"), fx.engine().GetVariableF("cam_y")};
  }

  GOCameraController* cam = nullptr;
};

// A snap holds the target at the lower edge of its camera type's band; a volume with no
// flagged side (mask 0) only gives the type.
TEST_F(CameraGame, SnapHoldsTheTargetAtTheLowerBandEdge) {
  struct Case {
    const char* name;
    const char* controller;
    std::vector<std::string> limits;
    float band_low;
  } cases[] = {
      {"default type", "{}", {}, 0.37f},
      {"configured default type 1", R"({"default_camtype": 1})", {}, 0.6f},
      {"volume of type 2, mask 0", "{}",
       {R"({"xmin": -10, "xmax": 10, "ymin": -10, "ymax": 10, "xmin_offset": 40, "type": 2})"}, 0.5f},
      {"volume of type 1 elsewhere", "{}", {R"({"xmin": 20, "xmax": 30, "ymin": -10, "ymax": 10, "type": 1})"},
       0.37f},
      {"volume of type 0 over a default 2", R"({"default_camtype": 2})",
       {R"({"xmin": -10, "xmax": 10, "ymin": -10, "ymax": 10})"}, 0.5f},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCamera(c.controller, c.limits);
    Target(3, 4);
    Snap();
    fx.Step();
    EXPECT_FLOAT_EQ(View().x, 3);
    EXPECT_NEAR(View().y, 4 - c.band_low * 20 + 10, 1e-4f);
    EXPECT_NEAR(cam->alpha, c.band_low, 1e-6f);
    EXPECT_EQ(Published().x, View().x);
    EXPECT_EQ(Published().y, View().y);
  }
}

// A limit that newly applies pushes the view at half a view height per second; after a snap
// the view is at the limit at once.
TEST_F(CameraGame, LimitsCloseAtHalfAViewHeightPerSecond) {
  StartCamera(R"({"dampX": 1, "dampY": 1})",
              {R"({"xmin": 0, "xmax": 100, "ymin": -100, "ymax": 100, "left": true})"});
  Target(-5, 0);
  Snap();
  fx.Step();
  EXPECT_FLOAT_EQ(View().x, -5);
  Target(2, 0);  // the view's left edge may not be left of 0: its centre not left of 20
  struct Case {
    int steps;  // in all, since the target moved
    float x;
  } cases[] = {{1, 2 + 1 / 6.0f}, {6, 3}, {60, 12}, {108, 20}, {150, 20}};
  int done = 0;
  for (const Case& c : cases) {
    fx.Step(c.steps - done);
    done = c.steps;
    EXPECT_NEAR(View().x, c.x, 1e-3f) << c.steps;
  }
  Target(-5, 0);
  Snap();
  fx.Step();
  Target(2, 0);
  Snap();
  fx.Step();
  EXPECT_FLOAT_EQ(View().x, 20);
}

// Volumes that demand more than the view can give centre it on the left limit.
TEST_F(CameraGame, ContradictoryLimitsCentreOnTheLeftOne) {
  StartCamera("{}", {R"({"xmin": 0, "xmax": 10, "ymin": -10, "ymax": 10, "left": true, "right": true})"});
  Target(5, 0);
  Snap();
  fx.Step();
  EXPECT_FLOAT_EQ(View().x, 20);
}

TEST_F(CameraGame, SuspendedCameraStaysAndPublishesNothing) {
  StartCamera("{}");
  Target(3, 4);
  Snap();
  fx.Step();
  const CameraInfo before = View();
  level->SetVariable("camsuspend", 1);
  fx.engine().SetVariable("cam_x", 99.0f);
  Target(30, -8, 1);
  fx.Step(10);
  EXPECT_EQ(View().x, before.x);
  EXPECT_EQ(View().y, before.y);
  EXPECT_EQ(View().size, before.size);
  EXPECT_EQ(Published().x, 99);
  level->SetVariable("camsuspend", 0);
  fx.Step();
  EXPECT_GT(View().x, before.x);
}

// The view height is "camtgt_scale" when it is one; otherwise the current height stays, and
// without any height the camera is left alone rather than made NaN.
TEST_F(CameraGame, ViewHeightFollowsAPositiveScaleOnly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float current, scale;
    float size;  // afterwards
    bool moved;
  } cases[] = {
      {20, 0, 20, true}, {20, 12, 12, true}, {20, -3, 20, true}, {20, nan, 20, true},
      {0, 0, 0, false},  {-4, -1, -4, false},
  };
  StartCamera("{}");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.scale);
    CameraInfo v = View();
    v.x = v.y = 0;
    v.size = c.current;
    level->SetCameraInfo(v);
    fx.engine().SetVariable("cam_x", 99.0f);
    level->SetVariable("camtgt_scale", c.scale);
    Target(1, 1);
    Snap();
    fx.Step();
    EXPECT_EQ(View().size, c.size);
    EXPECT_EQ(View().x, c.moved ? 1 : 0);
    EXPECT_FALSE(std::isnan(View().y));
    EXPECT_EQ(Published().x, c.moved ? 1 : 99);
  }
}

TEST_F(CameraGame, ScriptsSwitchFollowingAndShake) {
  StartCamera(R"({"dampX": 0.5, "dampY": 0.25, "shake_y": 2})");
  struct Case {
    uint32_t code;
    float damp_x, damp_y;
    bool shaky;
  } cases[] = {{2, 0.9f, 0.9f, false}, {4, 0.9f, 0.9f, true}, {3, 0.5f, 0.25f, true}, {5, 0.5f, 0.25f, false}};
  EXPECT_FLOAT_EQ(cam->dampXd, 0.5f);
  EXPECT_FLOAT_EQ(cam->dampYd, 0.25f);
  for (const Case& c : cases) {
    collector->SendNotification(cam, c.code, 0);
    EXPECT_FLOAT_EQ(cam->dampXd, c.damp_x) << c.code;
    EXPECT_FLOAT_EQ(cam->dampYd, c.damp_y) << c.code;
    EXPECT_EQ(cam->shaky, c.shaky) << c.code;
  }
  for (uint32_t code : {0u, 6u}) {
    testing::internal::CaptureStderr();
    collector->SendNotification(cam, code, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unhandled notification"), std::string::npos) << code;
  }
  // Shaking lifts the view by up to shake_y.
  collector->SendNotification(cam, 4, 0);
  Target(0, 0);
  Snap();
  fx.Step();
  const float calm = 0 - 0.37f * 20 + 10;
  EXPECT_GE(View().y, calm);
  EXPECT_LT(View().y, calm + 2);
}

// A restore of the level's snapshot (a respawn) snaps the camera at the next step.
TEST_F(CameraGame, RestoreSnapsToTheTarget) {
  StartCamera("{}");
  Target(3, 4);
  Snap();
  fx.Step();
  Target(30, 4);
  fx.Step();
  EXPECT_LT(View().x, 30);
  ASSERT_TRUE(level->LoadObjectsState());
  fx.Step();
  EXPECT_FLOAT_EQ(View().x, 30);
}

TEST_F(CameraGame, UpDirectionFollowsCamUpWhenItHasALength) {
  StartCamera("{}");
  struct Case {
    znVector2 cam_up;
    znVector2 up;  // afterwards
  } cases[] = {{{0, 0}, {0, 1}}, {{3, 0}, {1, 0}}, {{0, 0}, {1, 0}}, {{0, -0.5f}, {0, -1}}};
  for (const Case& c : cases) {
    level->SetVariable("cam_up_x", c.cam_up.x);
    level->SetVariable("cam_up_y", c.cam_up.y);
    fx.Step();
    EXPECT_FLOAT_EQ(View().up_x, c.up.x);
    EXPECT_FLOAT_EQ(View().up_y, c.up.y);
  }
}

}  // namespace
}  // namespace Zarnith

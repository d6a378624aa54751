/*
 * Checks a mover that runs along a polyline on a clock and publishes where it is. An update
 * advances the clock, wraps it at the cycle's length, and writes the position, velocity and
 * visibility to level variables made of the path's name and "_x", "_y", "_vx", "_vy" and "_v".
 * Another path can read them through its "pos_var" and be carried along. Under the same name the
 * level also offers a function that tells the displacement some seconds ahead or behind. Open
 * lines run out, rest, return and rest; closed ones go round at constant speed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/notifications.h"
#include "engine/render/renderer.h"
#include "testbed/gopolylines/polypath.h"
#include "tests/testbed/gopolylines/polyline_fixture.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

const std::vector<gePolylineNode> kLine = {{0, 0, 0}, {10, 0, 0}};
// A loop runs from the corner of node 1: (1, 0), up, left, down and right.
const std::vector<gePolylineNode> kUnitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
// The P = 6 run: 2 s each way, 1 s at each end.
const char* const kForthAndBack = R"({"move_time_": 2, "stop_time_": 1})";

// Adds readers for what a path publishes, so the tests see it as another object in the level
// would.
class PathTest : public PolylineTest {
 protected:
  znVector2 Published(const char* name) {
    const std::string n = name;
    return {level_->GetVariableF((n + "_x").c_str()), level_->GetVariableF((n + "_y").c_str())};
  }
  znVector2 Velocity(const char* name) {
    const std::string n = name;
    return {level_->GetVariableF((n + "_vx").c_str()), level_->GetVariableF((n + "_vy").c_str())};
  }
  // A step is 1/60 s, so 60 of them make one second.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
};

TEST_F(PathTest, PositionsAlongTheCycle) {
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    const char* extra;
    // Seconds into the cycle. The line's six seconds are 0 to 2 out, 2 to 3 at rest, 3 to 5 back
    // and 5 to 6 at rest. The loop covers its length of 4 in 4 s: at 3.5 it has passed (1, 1), (0,
    // 1) and (0, 0) and is halfway along the bottom.
    float t;
    znVector2 pos;
  } cases[] = {
      {"half way out", kLine, kForthAndBack, 1, {5, 0}},
      {"resting at the end", kLine, kForthAndBack, 2.5f, {10, 0}},
      {"half way back", kLine, kForthAndBack, 4, {5, 0}},
      {"resting at the start", kLine, kForthAndBack, 5.5f, {0, 0}},
      {"low acceleration, raised, still symmetric", kLine, R"({"move_time_": 2, "acc_": 5})", 1, {5, 0}},
      {"loop at constant speed", kUnitSquare, R"({"move_time_": 4})", 1.5f, {0.5f, 1}},
      {"loop, last side", kUnitSquare, R"({"move_time_": 4})", 3.5f, {0.5f, 0}},
  };
  for (const Case& c : cases) {
    auto path = Make<GOPolyPath>(PolylineJson(c.nodes, c.extra));
    ASSERT_TRUE(path) << c.what;
    const znVector2 p = path->GetPos(c.t);
    EXPECT_NEAR(p.x, c.pos.x, 1e-4f) << c.what;
    EXPECT_NEAR(p.y, c.pos.y, 1e-4f) << c.what;
  }
}

TEST_F(PathTest, CycleLengthAndRaisedAcceleration) {
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    const char* extra;
    // An open line's period is twice the sum of run and rest, with a negative rest counted as 0; a
    // loop ignores the rest. The least acceleration covers half the length in half the time: 5 = a
    // * 1 * 1 / 2 gives 10 for the line in 2 s, so 5 is raised to just above that.
    float length, acc, period;
  } cases[] = {
      {"enough acceleration", kLine, kForthAndBack, 10, 20, 6},
      {"too little, raised to what the run needs", kLine, R"({"move_time_": 2, "acc_": 5})", 10, 10.0001f, 4},
      {"negative rest", kLine, R"({"move_time_": 2, "stop_time_": -3})", 10, 20, 4},
      {"loop", kUnitSquare, R"({"move_time_": 4, "stop_time_": 1})", 4, 20, 4},
  };
  for (const Case& c : cases) {
    auto path = Make<GOPolyPath>(PolylineJson(c.nodes, c.extra));
    ASSERT_TRUE(path) << c.what;
    EXPECT_FLOAT_EQ(path->length_, c.length) << c.what;
    // Tight enough to tell 10.0001 from 10, so the small margin on top of the bare minimum is
    // checked as well.
    EXPECT_FLOAT_EQ(path->acc_, c.acc) << c.what;
    EXPECT_FLOAT_EQ(path->CycleTime(), c.period) << c.what;
  }
}

TEST_F(PathTest, StartsAtItsOffsetWithinTheCycle) {
  const std::vector<gePolylineNode> from_3_4 = {{3, 4, 0}, {13, 4, 0}};
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    const char* extra;
    // The offset is wrapped into the cycle: 7 of 6 s becomes 1, in the middle of the way out, and
    // -1 becomes 5, in the rest at the start.
    float time;
    // By default a displacement from the path's start, which makes (3, 4) read as (0, 0). With
    // "absolute" it is the position itself, and "pos_offset_" is added on top.
    znVector2 published;
  } cases[] = {
      {"offset 7 of 6", kLine, R"({"name": "p", "move_time_": 2, "stop_time_": 1, "offset_": 7})", 1, {5, 0}},
      {"offset -1 of 6", kLine, R"({"name": "p", "move_time_": 2, "stop_time_": 1, "offset_": -1})", 5, {0, 0}},
      {"relative to the start", from_3_4, R"({"name": "p"})", 0, {0, 0}},
      {"absolute", from_3_4, R"({"name": "p", "absolute": true})", 0, {3, 4}},
      {"moved by pos_offset_", from_3_4, R"({"name": "p", "pos_offset_": {"x": 1, "y": -2}})", 0, {1, -2}},
  };
  for (const Case& c : cases) {
    // A new level per case, since the cases share the name "p" and would otherwise meet the
    // variables and the registration of the one before.
    level_ = std::make_unique<Level>(nullptr, 1, nullptr, nullptr);
    auto* path = Place<GOPolyPath>(PolylineJson(c.nodes, c.extra));
    ASSERT_TRUE(path) << c.what;
    EXPECT_FLOAT_EQ(path->cur_time_, c.time) << c.what;
    // No step has run: placing the path is enough to publish its position.
    const znVector2 p = Published("p");
    EXPECT_NEAR(p.x, c.published.x, 1e-4f) << c.what;
    EXPECT_NEAR(p.y, c.published.y, 1e-4f) << c.what;
    EXPECT_EQ(Velocity("p"), znVector2(0, 0)) << c.what;
    EXPECT_EQ(level_->GetVariableI("p_v"), 1) << c.what;
  }
}

// Each activation runs exactly one cycle: out, rest, back, rest, then it waits at its start.
TEST_F(PathTest, OneShotPathRunsOneCyclePerActivation) {
  auto* path = Place<GOPolyPath>(PolylineJson(
      kLine, R"({"name": "lift", "move_time_": 0.5, "stop_time_": 0.25, "requires_activation_": true})"));
  ASSERT_TRUE(path);
  // The clock keeps the remainder of the wrap: a cycle ends within one step's run of the start.
  const float one_step = path->GetPos(1.0f / 60).x;
  for (int run = 0; run < 2; ++run) {
    // In the second round this is the spot where the first cycle ended, which need not be exactly
    // 0.
    const znVector2 resting = Published("lift");
    EXPECT_LE(resting.x, one_step) << run;
    // An idle path must hold still and keep its velocity at zero until it is told to run.
    Steps(20);
    EXPECT_EQ(Published("lift"), resting) << run;
    EXPECT_EQ(Velocity("lift"), znVector2(0, 0)) << run;
    // The notification just leaves a mark; the next step starts the run, which is why the loop
    // below has to take at least one.
    path->ProcessNotification(nullptr, kNotifyActivate, 0);
    float furthest = 0;
    int steps = 0;
    // The cycle is 1.5 s, 90 steps; float time may take one more to wrap.
    while (path->active_ || steps == 0) {
      Step();
      furthest = std::max(furthest, Published("lift").x);
      // Doubles as the way out of the loop should the path fail to stop.
      ASSERT_LE(++steps, 91) << run;
    }
    EXPECT_GE(steps, 90) << run;
    // The rest of 0.25 s at the far end lasts several steps, so at least one of them publishes the
    // end itself.
    EXPECT_FLOAT_EQ(furthest, 10) << run;
    EXPECT_LT(path->cur_time_, 1.0f / 60) << run;
  }
}

TEST_F(PathTest, ProcessVariableHoldsTheClock) {
  auto* loop = Place<GOPolyPath>(PolylineJson(kUnitSquare, R"({"name": "loop", "move_time_": 4, "process_var_": "go"})"));
  auto* one_shot = Place<GOPolyPath>(PolylineJson(
      kLine, R"({"name": "shot", "requires_activation_": true, "process_var_": "go"})"));
  ASSERT_TRUE(loop && one_shot);
  // With "go" undefined the clock does not run, the same as with 0.
  Steps(10);
  EXPECT_EQ(loop->cur_time_, 0) << "undefined variable";
  one_shot->ProcessNotification(nullptr, kNotifyActivate, 0);
  // This step uses up the activation while the clock is held, so it is lost and not saved for when
  // "go" turns 1.
  Step();
  level_->SetVariable("go", 1);
  Steps(30);
  // The 30 steps since "go" was set; the 11 before it have added nothing.
  EXPECT_NEAR(loop->cur_time_, 0.5f, 1e-4f);
  EXPECT_FALSE(one_shot->active_) << "the activation came while the clock was held";
  level_->SetVariable("go", 0);
  Steps(30);
  EXPECT_NEAR(loop->cur_time_, 0.5f, 1e-4f);
  // A held path reports no velocity, so whatever rides on it is not pushed along.
  EXPECT_EQ(Velocity("loop"), znVector2(0, 0));
  level_->SetVariable("go", 1);
  Step();
  // It goes on from where it was held, without making up for the time in between.
  EXPECT_NEAR(loop->cur_time_, 0.5f + 1.0f / 60, 1e-4f);
}

TEST_F(PathTest, PublishedVisibility) {
  struct Case {
    const char* what;
    const char* extra;
    int var;  // -1: not set
    // Visible takes a value of exactly 1: 2 counts as hidden, and so does a named variable that
    // was not set. A carried path is hidden along with its carrier, here one whose "_v" does not
    // exist.
    int shown;
  } cases[] = {
      {"no variable", R"({"name": "p"})", -1, 1},
      {"variable unset", R"({"name": "p", "visibility_var_": "see"})", -1, 0},
      {"variable 1", R"({"name": "p", "visibility_var_": "see"})", 1, 1},
      {"variable 2", R"({"name": "p", "visibility_var_": "see"})", 2, 0},
      {"carried by a hidden path", R"({"name": "p", "pos_var": "carrier"})", -1, 0},
  };
  for (const Case& c : cases) {
    level_ = std::make_unique<Level>(nullptr, 1, nullptr, nullptr);
    // Set before the path is placed, so that the update at load can see it.
    if (c.var >= 0) level_->SetVariable("see", c.var);
    ASSERT_TRUE(Place<GOPolyPath>(PolylineJson(kLine, c.extra))) << c.what;
    Step();
    EXPECT_EQ(level_->GetVariableI("p_v"), c.shown) << c.what;
  }
}

// A path carried by another adds the carrier's displacement, and its velocity with it.
TEST_F(PathTest, PathCarriedByAPath) {
  // Down from (0, 10) and back up, at 2 units/s.
  Place<GOPolyPath>(PolylineJson({{0, 0, 0}, {0, 10, 0}, {0, 0, 0}}, R"({"name": "carrier", "move_time_": 10})"));
  // The carrier covers 20 in 10 s and this one 4 in 4 s, which gives the speeds of 2 and 1 used
  // below.
  Place<GOPolyPath>(PolylineJson(kUnitSquare, R"({"name": "p", "pos_var": "carrier", "move_time_": 4})"));
  Steps(60);
  // One second in: the carrier is 2 down, the square's point 1 up its first side.
  EXPECT_NEAR(Published("carrier").y, -2, 1e-3f);
  // The square starts at its corner (1, 0), so going up its first side leaves the displacement in
  // x at 0.
  EXPECT_NEAR(Published("p").x, 0, 1e-3f);
  // 1 up and 2 down. Following the carrier one step late would be off by 2/60, about 0.033, far
  // beyond what is allowed here.
  EXPECT_NEAR(Published("p").y, -1, 1e-3f);
  EXPECT_NEAR(Velocity("p").y, 1 - 2, 1e-2f);
  EXPECT_EQ(level_->GetVariableI("p_v"), 1);
}

// The load-time update runs at dt 0; it must not divide by it.
TEST_F(PathTest, NoTimeGivesNoVelocity) {
  auto* path = Place<GOPolyPath>(PolylineJson(kUnitSquare, R"({"name": "p", "move_time_": 4})"));
  ASSERT_TRUE(path);
  Steps(10);
  // Makes sure there is a velocity to lose before the update with no time.
  EXPECT_NEAR(Velocity("p").y, 1, 1e-3f);
  // An update with no time must publish a velocity of zero instead of dividing by it or leaving
  // the old value standing.
  path->Update(0);
  EXPECT_EQ(Velocity("p"), znVector2(0, 0));
}

// Made outside a level (as a script makes it), the path misses the load-time update; its
// first velocity is still its own motion (and its carrier's), not the jump to its displaced or
// carried frame.
TEST_F(PathTest, ObjectMadeOutsideTheLevelStartsWithoutAJump) {
  const struct {
    const char* what;
    const char* extra;
    bool carried;
    znVector2 frame;  // where its start is published, less the carrier's offset
    znVector2 vel;
  } cases[] = {
      {"displaced", R"({"name": "p", "move_time_": 4, "absolute": true, "pos_offset_": {"x": 100, "y": 50}})",
       false, {101, 50}, {0, 1}},
      {"carried", R"({"name": "p", "pos_var": "carrier", "move_time_": 4})", true, {0, 0}, {0, 1 - 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    level_ = std::make_unique<Level>(nullptr, 1, nullptr, nullptr);
    if (c.carried) {
      // Far off to the right, half a second into its run down at 2 units/s.
      ASSERT_TRUE(Place<GOPolyPath>(PolylineJson(
          {{0, 0, 0}, {0, 10, 0}, {0, 0, 0}},
          R"({"name": "carrier", "move_time_": 10, "pos_offset_": {"x": 40, "y": 0}})")));
      // The carrier has to be on its way and away from the origin when the path joins, or a jump
      // into its frame would not show.
      Steps(30);
    }
    auto path = Make<GOPolyPath>(PolylineJson(kUnitSquare, c.extra));
    ASSERT_TRUE(path);
    // The level deals with the object from here on, so the smart pointer gives it up.
    GOPolyPath* p = path.release();
    // Place would have seen to the layer and the lists; by hand both are needed before the first
    // step.
    p->layer = 0;
    level_->AddObject(p, 0, -1);
    level_->ProcessLists();
    Step();
    // Had the first velocity been taken from the origin, the displaced path would show 101 * 60 =
    // 6060 in x instead of 0.
    EXPECT_NEAR(Velocity("p").x, c.vel.x, 1e-3f);
    EXPECT_NEAR(Velocity("p").y, c.vel.y, 1e-3f);
    const znVector2 carrier = c.carried ? Published("carrier") : znVector2(0, 0);
    EXPECT_NEAR(Published("p").x, c.frame.x + carrier.x, 1e-4f);
    // The last term is the one step at 1 unit per second that the path has made since it joined.
    EXPECT_NEAR(Published("p").y, c.frame.y + carrier.y + 1.0f / 60, 1e-4f);
    // It entered the level's functions when it entered the level.
    const znVector2 ahead = level_->ComputeFunc("p", 1);
    // One second after the first step the point is 1/60 past the corner (1, 1), which is (-1/60,
    // 1) from the start. Both cases expect the same: neither "pos_offset_", "absolute" nor the
    // carrier enters the function.
    EXPECT_NEAR(ahead.x, -1.0f / 60, 1e-4f);
    EXPECT_NEAR(ahead.y, 1, 1e-4f);
  }
}

TEST_F(PathTest, LevelFunctionOfItsName) {
  auto* path = Place<GOPolyPath>(PolylineJson(kUnitSquare, R"({"name": "p", "move_time_": 4, "offset_": 1})"));
  ASSERT_TRUE(path);
  // 1.5 s from the start: (0.5, 1), displaced from the start (1, 0).
  const znVector2 at = level_->ComputeFunc("p", 0.5f);
  EXPECT_NEAR(at.x, -0.5f, 1e-4f);
  EXPECT_NEAR(at.y, 1, 1e-4f);
  // From 1 s back by 1.5 is -0.5, which wraps to 3.5 s and the point (0.5, 0).
  const znVector2 behind = level_->ComputeFunc("p", -1.5f);
  EXPECT_NEAR(behind.x, -0.5f, 1e-4f) << "wraps backwards";
  EXPECT_NEAR(behind.y, 0, 1e-4f) << "wraps backwards";
  // A time that is no number and a name that nobody has both give zero displacement.
  EXPECT_EQ(level_->ComputeFunc("p", std::numeric_limits<float>::quiet_NaN()), znVector2(0, 0));
  EXPECT_EQ(level_->ComputeFunc("nobody", 1), znVector2(0, 0));

  testing::internal::CaptureStderr();
  // A reload takes the name out and puts it back.
  ASSERT_TRUE(path->LoadJV(PolylineJson(kUnitSquare, R"({"name": "p", "move_time_": 2})"), false));
  // Now at 2 units per second and without the offset, so half a second leads to (1, 1). The reload
  // must not trip over the path's own name, which would show up in the captured stderr.
  EXPECT_NEAR(level_->ComputeFunc("p", 0.5f).y, 1, 1e-4f);
  path->static_flag = false;
  level_->DestroyObject(path, true);
  // Destroying the path takes its function out too, so the name answers like an unknown one.
  EXPECT_EQ(level_->ComputeFunc("p", 0.5f), znVector2(0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PathTest, SecondPathOfTheSameNameIsReported) {
  testing::internal::CaptureStderr();
  auto* first = Place<GOPolyPath>(PolylineJson(kUnitSquare, R"({"name": "p", "move_time_": 4})"));
  auto* second = Place<GOPolyPath>(PolylineJson(kLine, R"({"name": "p"})"));
  // Two steps, so that a complaint repeated on updates would be caught by the check for a single
  // line.
  Steps(2);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "Path mover: another object already has the name p\n";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // The first match of the full line is also the last place where its opening words occur, hence
  // there is just one.
  EXPECT_EQ(err.find(line), err.rfind("Path mover")) << "one line: " << err;
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->IsRegistered());
  EXPECT_FALSE(second->IsRegistered());
  // Two steps at 1 unit per second up the square's side. Had the second path published as well,
  // its flat line would have put 0 here.
  EXPECT_NEAR(Published("p").y, 2.0f / 60, 1e-4f) << "the first keeps the name";
}

TEST_F(PathTest, AnswersOnlyActivation) {
  auto path = Make<GOPolyPath>(PolylineJson(kLine, R"({"requires_activation_": true})"));
  ASSERT_TRUE(path);
  testing::internal::CaptureStderr();
  path->ProcessNotification(nullptr, kNotifyStoodOn, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("5124: Unhandled notification 10001"), std::string::npos);
  // The refused notification must not leave the mark that starts a run.
  EXPECT_FALSE(path->was_activated_);
  // The argument is not 0 here, and the path starts regardless of it.
  path->ProcessNotification(nullptr, kNotifyActivate, 7);
  EXPECT_TRUE(path->was_activated_);
}

TEST_F(PathTest, DataThatCannotRunFailsTheLoad) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    const char* field;
    float value;
    const char* line;
  } cases[] = {
      {"too short a run", kLine, "move_time_", 0.005f, "Path mover: \"move_time_\" must be at least 0.01 s, not 0.005\n"},
      {"one node", {{0, 0, 0}}, "move_time_", 1, "Polyline: \"nodes\" holds 1 node; a polyline needs 2 or more\n"},
      {"too long for its time", {{0, 0, 0}, {3e38f, 0, 0}}, "move_time_", 0.01f,
       "Path mover: a path of length inf cannot run in \"move_time_\" 0.01 s\n"},
  };
  for (const Case& c : cases) {
    Json::Value j = PolylineJson(c.nodes);
    j[c.field] = c.value;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Make<GOPolyPath>(j), nullptr) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
  }
  // Numbers that are not finite leave their fields at the defaults, with which it runs.
  for (const char* field : {"move_time_", "stop_time_", "acc_", "offset_"}) {
    Json::Value j = PolylineJson(kLine);
    // Covers both kinds of non-finite number. The load must succeed all the same, in contrast to
    // bad values that are finite.
    j[field] = std::string(field) == "move_time_" ? std::nanf("") : inf;
    testing::internal::CaptureStderr();
    EXPECT_NE(Make<GOPolyPath>(j), nullptr) << field;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("GOPolyPath: field ") + field + " is not finite"),
              std::string::npos);
  }
  Json::Value shortest = PolylineJson(kLine);
  // The limit itself is allowed; 0.005 above falls short of it.
  shortest["move_time_"] = 0.01f;
  EXPECT_NE(Make<GOPolyPath>(shortest), nullptr);
}

TEST_F(PathTest, SnapshotRestoresTheClock) {
  auto* loop = Place<GOPolyPath>(PolylineJson(kUnitSquare, R"({"name": "loop", "move_time_": 4})"));
  auto* shot = Place<GOPolyPath>(PolylineJson(
      kLine, R"({"name": "shot", "requires_activation_": true, "pos_offset_": {"x": 2, "y": 3}})"));
  ASSERT_TRUE(loop && shot);
  Steps(30);
  level_->SaveObjectsState();
  // Activated after the state was saved, so restoring has to undo the activation and not just set
  // the clock back.
  shot->ProcessNotification(nullptr, kNotifyActivate, 0);
  Steps(30);
  // The restore proves something only if the path is really running at this point.
  ASSERT_TRUE(shot->active_);
  level_->LoadObjectsState();
  EXPECT_NEAR(loop->cur_time_, 0.5f, 1e-4f);
  EXPECT_TRUE(loop->active_);
  // The one-shot path waits at its start again; its next step has no velocity.
  EXPECT_FALSE(shot->active_);
  EXPECT_EQ(shot->cur_time_, 0);
  Step();
  EXPECT_EQ(Published("shot"), znVector2(2, 3));
  // Going back to the start is not a motion: the distance from where the run had got to must not
  // be published as speed. The loop, which was running when saved, has its usual velocity at once.
  EXPECT_EQ(Velocity("shot"), znVector2(0, 0));
  EXPECT_NEAR(Velocity("loop").y, 1, 1e-3f);
}

TEST_F(PathTest, DrawnOnlyInTheDebugView) {
  auto path = Make<GOPolyPath>(PolylineJson({{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}));
  ASSERT_TRUE(path);
  path->Render(&renderer_);
  // Enabled and visible, and still nothing is drawn: a path has no looks of its own in the normal
  // view.
  EXPECT_TRUE(renderer_.calls.empty());
  renderer_.u32_values[kRKeyFlags] = kRenderFlagDebug;
  path->Render(&renderer_);
  // Four sides and four rounded corners, each with an open arrow head of two lines.
  EXPECT_EQ(renderer_.Count(Kind::kLine), 4u * (1 + 2) + 4u * (32 + 2));
}

}  // namespace
}  // namespace Zarnith

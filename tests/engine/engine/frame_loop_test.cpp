/*
 * Checks how the engine's frame loop turns clock time into fixed steps, and what it draws, holds
 * or skips around them. The tests move a fake clock, call Process (first argument: no drawing,
 * second: force a step) and read the outcome from the doubles: input updates count steps, recorded
 * BeginFrame calls count drawn frames, and recorded delays count sleeps. The time left over is
 * compared bit for bit, so a change in the order of the loop's float arithmetic can fail these
 * tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/engine/engine_doubles.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

// One row of the table: how the call under test is reached, and the steps and left-over seconds it
// must produce.
struct ProcessCase {
  const char* name;
  bool earlier_call;    // a call at time 0 came first
  uint32_t now;         // time of the call under test
  bool force;
  bool focus_ends;      // the focus level's object ends it in its first step
  int steps;
  float accumulator;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProcessCase; without it a failing case is printed as raw bytes.
void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.name; }

class ProcessTest : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessTest, StepsAndAccumulator) {
  const ProcessCase& c = GetParam();
  TestEngine t;
  t.engine->RegisterGOFactory(new EnderFactory);
  if (c.focus_ends) {
    Json::Value ender;
    // Update 1 happens during LoadLevel and update 2 in the first step of the call under test,
    // which is where the level ends.
    ender["after"] = 2;  // the load itself is the first update
    WriteEnderLevel("focus.lev", ender);
    t.engine->SetFocusLevel(t.engine->LoadLevel("focus.lev", nullptr, nullptr));
  }
  // With no drawing asked for, this call records neither a frame nor a sleep, so the totals
  // checked below belong to the second call alone.
  if (c.earlier_call) t.engine->Process(true, false);
  int updates_before = t.input->updates;
  t.clock.now = c.now;

  bool stepped = t.engine->Process(false, c.force);

  // The input is updated once per step, which makes its counter a step counter.
  int steps = t.input->updates - updates_before;
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(stepped, c.steps > 0);
  // Exact: the loop's arithmetic is all in f32, with these constants.
  EXPECT_EQ(t.engine->GetAccumulator(), c.accumulator);
  EXPECT_EQ(t.renderer->Count(Kind::kBeginFrame), c.steps > 0 ? 1u : 0u);
  // A call that steps does not sleep, and one that does not step sleeps exactly once.
  EXPECT_EQ(t.clock.delays.size(), c.steps > 0 ? 0u : 1u);
}

// Copying the bytes gives the exact float without breaking the aliasing rules, as a pointer cast
// would.
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The gap in ticks times 0.001f, less one step (0x3C888889) when one ran. 20 * 0.001f is not
// the float nearest 0.02, nor 10 * 0.001f the one nearest 0.01.
const float kLeftAfter20ms = FromBits(0x3B5A7410);
const float kLeftAfter10ms = FromBits(0x3C23D70B);
// Half a step, 1/120 s: what remains after a gap too long to catch up. A gap of 1000 ms runs two
// steps and the rest is replaced by this value.
const float kCatchUp = FromBits(0x3C088889);

INSTANTIATE_TEST_SUITE_P(
    FrameLoop, ProcessTest,
    ::testing::Values(
        ProcessCase{"FirstCallNeverSteps", false, 5000, false, false, 0, 0.0f},
        ProcessCase{"FirstCallForced", false, 5000, true, false, 1, 0.0f},
        ProcessCase{"ForcedAfterLongGap", true, 5000, true, false, 1, 0.0f},
        ProcessCase{"OneSecondGapRunsTwoAndDropsTheRest", true, 1000, false, false, 2, kCatchUp},
        ProcessCase{"ShortGapOneStep", true, 20, false, false, 1, kLeftAfter20ms},
        ProcessCase{"TooShortGapSleeps", true, 10, false, false, 0, kLeftAfter10ms},
        ProcessCase{"FocusLevelEndingStopsSecondStep", true, 1000, false, true, 1, kCatchUp}),
    [](const ::testing::TestParamInfo<ProcessCase>& i) { return std::string(i.param.name); });

// Ties the bit pattern of kCatchUp to the plain quotient, so the constant cannot drift from its
// meaning.
TEST(FrameLoop, CatchUpValueIsExactlyHalfAStep) {
  TestEngine t;
  t.engine->Process(true, false);
  t.clock.now = 1000;
  t.engine->Process(true, false);
  float expected = 1.0f / 120.0f;
  EXPECT_EQ(t.engine->GetAccumulator(), expected);
}

TEST(FrameLoop, SkippedTimeIsNotCaughtUp) {
  TestEngine t;
  t.engine->Process(true, false);
  t.clock.now = 5000;
  // Moves the loop's time reference to 5000, so the next call sees a gap of 20 ms: one step, with
  // about 3.3 ms left. Counted from 0, the gap would have run two steps.
  t.engine->SkipTime();
  t.clock.now = 5020;
  EXPECT_TRUE(t.engine->Process(true, false));
  EXPECT_EQ(t.input->updates, 1);
  EXPECT_EQ(t.engine->GetAccumulator(), kLeftAfter20ms);
}

TEST(FrameLoop, NoRenderStepsWithoutDrawingOrSleeping) {
  TestEngine t;
  EXPECT_TRUE(t.engine->Process(true, true));
  EXPECT_EQ(t.renderer->Count(Kind::kBeginFrame), 0u);
  EXPECT_TRUE(t.clock.delays.empty());
}

TEST(FrameLoop, NothingIsDrawnBeforeTheFirstCall) {
  TestEngine t;
  EXPECT_FALSE(t.engine->ReRender());
  EXPECT_TRUE(t.renderer->calls.empty());
}

TEST(FrameLoop, DebugKeyTogglesOncePerPress) {
  TestEngine t;
  t.input->pressed = {Engine::kDebugKey};
  t.engine->Process(true, true);
  EXPECT_TRUE(t.engine->IsDebug());
  EXPECT_TRUE(t.renderer->IsEnabled());
  // Releasing the key must leave debug mode on; only the second press turns it off.
  t.input->pressed.clear();
  t.engine->Process(true, true);
  EXPECT_TRUE(t.engine->IsDebug());
  t.input->pressed = {Engine::kDebugKey};
  t.engine->Process(true, true);
  EXPECT_FALSE(t.renderer->IsEnabled());
}

TEST(FrameLoop, LevelsHeldWhileNothingIsDrawnRunAgainOnceAFrameIs) {
  TestEngine t;
  t.engine->RegisterGOFactory(new EnderFactory);
  WriteEnderLevel("held.lev", Json::Value(Json::objectValue));
  Level* level = t.engine->LoadLevel("held.lev", nullptr, nullptr);
  auto ender = [&] { return static_cast<Ender*>(level->GetLayerObjects(0)->GetObjects().front()); };
  // The object has already had its first update in LoadLevel, so a count of 0 can no longer be
  // reached and it will not end the level in the steps below.
  ender()->after = 0;

  t.renderer->can_draw = false;
  t.engine->Process(false, true);
  // Read after the first failed frame, which is what gets the level held; the second call must
  // then leave the count alone.
  int updates = ender()->updates;
  t.engine->Process(false, true);
  EXPECT_TRUE(level->IsSuspended());
  EXPECT_EQ(ender()->updates, updates);

  t.renderer->can_draw = true;
  // The level is released once this frame is drawn, so of this call and the next only one updates
  // the object.
  t.engine->Process(false, true);
  EXPECT_FALSE(level->IsSuspended());
  t.engine->Process(false, true);
  EXPECT_EQ(ender()->updates, updates + 1);
}

TEST(FrameLoop, WireframeReachesTheRendererEachFrame) {
  TestEngine t;
  // A non-zero value such as 7 is accepted and reaches the renderer as 1.
  EXPECT_EQ(t.engine->SetParam(kParamWireframe, 7), 0u);
  t.engine->Process(false, true);
  auto sets = t.renderer->Of(Kind::kSetU32);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].id, uint32_t(kRKeyWireframe));
  EXPECT_EQ(sets[0].value, 1u);
}

TEST(FrameLoop, SetParamCodes) {
  struct Case {
    uint32_t code, value, result;
  };
  const Case cases[] = {{kParamFocusOnly, 1, 0}, {kParamWireframe, 0, 0}, {kParamDebug, 1, 0},
                        {kParamQuiet, 1, 0},     {5, 1, 1},                {0, 1, 1}};
  for (const Case& c : cases) {
    // A fresh engine for each code, so that no setting carries over to the next row.
    TestEngine t;
    EXPECT_EQ(t.engine->SetParam(c.code, c.value), c.result) << "code " << c.code;
  }
  TestEngine t;
  t.engine->SetParam(kParamDebug, 1);
  EXPECT_TRUE(t.renderer->IsEnabled());
  t.engine->SetParam(kParamQuiet, 1);
  EXPECT_TRUE(t.engine->IsQuiet());
}

TEST(FrameLoop, FocusOnlyDrawsTheFocusLevel) {
  TestEngine t;
  t.engine->RegisterGOFactory(new EnderFactory);
  WriteLevelFile("empty.lev", {});
  t.engine->LoadLevel("empty.lev", nullptr, nullptr);
  Level* b = t.engine->LoadLevel("empty.lev", nullptr, nullptr);
  t.engine->SetFocusLevel(b);
  t.engine->SetParam(kParamFocusOnly, 1);
  t.engine->Process(false, true);
  // Each level sets its camera when it draws.
  size_t with_focus_only = t.renderer->Count(Kind::kSetCamera);
  // Drops the first frame's calls so that the second count covers one frame with both levels
  // drawn.
  t.renderer->Clear();
  t.engine->SetParam(kParamFocusOnly, 0);
  t.engine->Process(false, true);
  EXPECT_EQ(t.renderer->Count(Kind::kSetCamera), 2 * with_focus_only);
}

}  // namespace
}  // namespace Zarnith

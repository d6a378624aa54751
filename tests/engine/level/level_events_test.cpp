/*
 * Tests timed events: adding one puts it in a queue ordered by due time, and Update delivers those
 * due at the level time with which the step starts. Hence an event with a delay of 0.5 needs two
 * updates of 1, the first starting at time 0 and the second at 1. The tests fix the order of ties,
 * what happens when sender, target or target level is gone by then, and which updates do nothing.
 * Deliveries are read from the probe log.
 */
#include <algorithm>
#include <random>

#include "engine/render/graphics_collection.h"
#include "tests/engine/level/level_fixture.h"

namespace Zarnith {
namespace {

// Extracts the codes received by the probe named "t", in order of delivery. From "t got 2/0 from
// t" it skips the six characters of the prefix and keeps what stands before the slash, "2".
std::vector<std::string> Codes() {
  std::vector<std::string> out;
  for (const std::string& line : ProbeLog())
    if (line.rfind("t got ", 0) == 0) out.push_back(line.substr(6, line.find('/') - 6));
  return out;
}

struct TieCase {
  const char* what;
  std::vector<float> delays;     // event i carries code i
  std::vector<std::string> order;
};
void PrintTo(const TieCase& c, std::ostream* os) { *os << c.what; }


class EventOrderTest : public LevelTest, public ::testing::WithParamInterface<TieCase> {};

// Equal times come out in the order the heap moves give, not in the order of adding.
TEST_P(EventOrderTest, HeapSettlesTies) {
  Probe* t = Add("t");
  level->ProcessAddedList();
  const TieCase& c = GetParam();
  for (size_t i = 0; i < c.delays.size(); ++i)
    level->AddNotifyEvent(c.delays[i], nullptr, t, static_cast<uint32_t>(i), 0);
  level->Update(1);  // level time 0: only events due now
  // This step starts at level time 1 and delivers the events with a delay of 0.5.
  level->Update(1);
  EXPECT_EQ(Codes(), c.order);
}

// Ties depend on how many events are queued: three equal ones leave as 0, 1, 2, but four as 0, 2,
// 1, 3. Due time still comes first, so in the last case event 1 leaves last.
INSTANTIATE_TEST_SUITE_P(
    Ties, EventOrderTest,
    ::testing::Values(TieCase{"three equal", {0, 0, 0}, {"0", "1", "2"}},
                      TieCase{"four equal", {0, 0, 0, 0}, {"0", "2", "1", "3"}},
                      TieCase{"five equal", {0, 0, 0, 0, 0}, {"0", "2", "4", "1", "3"}},
                      TieCase{"later first", {0.5f, 0, 0}, {"1", "2", "0"}},
                      TieCase{"one later among equals", {0, 0.5f, 0, 0}, {"0", "2", "3", "1"}}),
    [](const ::testing::TestParamInfo<TieCase>& i) {
      // Test names can't contain spaces, so the readable labels get underscores.
      std::string n = i.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// The queue settles ties exactly as the standard heap algorithms do with a time-greater
// comparison, over long mixes of pushes and pops on few distinct times.
TEST(EventQueueTest, TiesMatchTheStandardHeap) {
  // The standard heap keeps its greatest element in front; comparing by later time brings the
  // earliest event there.
  auto later = [](const LevelEvent& a, const LevelEvent& b) { return a.time > b.time; };
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    EventQueue queue;
    std::vector<LevelEvent> heap;
    uint32_t tag = 0;
    for (int op = 0; op < 200; ++op) {
      // About two of three operations push, so the heap tends to grow and ties occur at many
      // sizes.
      if (heap.empty() || rng() % 3 != 0) {
        LevelEvent e(LevelEvent::kSetState, float(rng() % 3));
        // The C++ standard leaves the order of equal elements open, so the reference is the
        // library the test is built with. The unique tag shows which of several events with equal
        // time came out.
        e.value = tag++;
        queue.Push(e);
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), later);
      } else {
        std::pop_heap(heap.begin(), heap.end(), later);
        ASSERT_EQ(queue.Pop().value, heap.back().value) << "round " << round << " op " << op;
        heap.pop_back();
      }
    }
  }
}

TEST_F(LevelTest, UpdateByZeroChangesNothing) {
  Probe* t = Add("t");
  level->AddLevelStateEvent(0, 3);
  // A zero step returns before anything is processed: the due state event stays pending and the
  // added object stays queued. The half-second step below then handles both.
  level->Update(0);
  EXPECT_EQ(level->GetState(), 0u);
  EXPECT_EQ(level->PendingEvents(), 1u);
  EXPECT_EQ(level->GetLayerObjects(0)->GetObjects().size(), 0u);
  EXPECT_EQ(level->GetTime(), 0.0f);
  EXPECT_FALSE(level->WasUpdated());
  level->Update(0.5f);
  EXPECT_EQ(level->GetState(), 3u);
  EXPECT_EQ(t->counter, 1);
  EXPECT_EQ(level->GetTime(), 0.5f);
}

TEST_F(LevelTest, ZeroDelayEventQueuedByAnEventRunsInTheSameStep) {
  Probe* t = Add("t");
  level->ProcessAddedList();
  t->on_notify = [&](Probe* self, uint32_t code) {
    // Limited to code 1, because an answer to code 2 as well would queue a new due event each time
    // and the step would not end.
    if (code == 1) self->GetLev()->AddNotifyEvent(0, self, self, 2, 0);
  };
  level->AddNotifyEvent(0, nullptr, t, 1, 0);
  level->Update(1);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ProbeLog()[1], "t got 2/0 from t");
}

TEST_F(LevelTest, NotificationToAnObjectGoneMeanwhileIsDropped) {
  Probe* t = Add("t");
  Probe* sender = Add("s");
  level->ProcessAddedList();
  level->AddNotifyEvent(0.5f, sender, t, 7, 1);
  level->AddNotifyEvent(0.5f, sender, sender, 8, 1);
  level->DestroyObject(t, true);
  // The sender is only queued for destruction, unlike t, yet its event due in the second update
  // must not arrive either.
  level->DestroyObject(sender, false);
  level->Update(1);
  level->Update(1);
  for (const std::string& line : ProbeLog()) EXPECT_EQ(line.find(" got "), std::string::npos);
}

TEST_F(LevelTest, NotificationFromAnObjectGoneMeanwhileHasNoSender) {
  Probe* t = Add("t");
  Probe* sender = Add("s");
  level->ProcessAddedList();
  level->AddNotifyEvent(0, sender, t, 7, 1);
  level->AddNotifyEvent(0, sender, nullptr, 9, 1);  // no target: not queued
  level->DestroyObject(sender, true);
  level->Update(1);
  // Losing the sender does not cancel the event; it arrives without one.
  EXPECT_EQ(ProbeLog().back(), "t got 7/1 from nobody");
  EXPECT_EQ(level->PendingEvents(), 0u);
}

// A named target is looked up when the event falls due, in the level of that name at that
// moment (this level for none); what is not there then gets nothing, and quietly.
TEST_F(LevelTest, NamedTargetIsFoundWhenTheEventFallsDue) {
  Probe* s = Add("s");
  level->ProcessAddedList();
  Level hud(&engine, 1, nullptr, nullptr);
  hud.AddNamedObject(new Probe(), "m", 0);
  hud.ProcessAddedList();
  level->AddNotifyEvent(0.5f, s, "hud", "m", 1, 0);  // the level is named only later
  level->AddNotifyEvent(0.5f, s, "", "s", 2, 0);
  level->AddNotifyEvent(0.5f, s, "hud", "x", 3, 0);
  level->AddNotifyEvent(0.5f, s, "gone", "m", 4, 0);
  level->AddNotifyEvent(0.5f, s, "hud", "", 5, 0);  // no name: not queued
  EXPECT_EQ(level->PendingEvents(), 4u);
  // Registered after queuing, so the first event can arrive only if the level name is looked up
  // when it falls due.
  engine.named["hud"] = &hud;
  testing::internal::CaptureStderr();
  level->Update(1);
  level->Update(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> got;
  for (const std::string& line : ProbeLog())
    if (line.find(" got ") != std::string::npos) got.push_back(line);
  // Both deliveries fall due at the same time, so sorting keeps the check independent of how the
  // heap settles the tie.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"m got 1/0 from s", "s got 2/0 from s"}));
  // Gone by the time it falls due.
  ProbeLog().clear();
  level->AddNotifyEvent(0.5f, s, "hud", "m", 6, 0);
  // The reverse case: the level name was known at queuing but is gone when the event falls due, so
  // the event is used up without a delivery.
  engine.named.clear();
  level->Update(1);
  level->Update(1);
  EXPECT_EQ(level->PendingEvents(), 0u);
  for (const std::string& line : ProbeLog()) EXPECT_EQ(line.find(" got "), std::string::npos);
}

TEST_F(LevelTest, SoundEventsAndQuietMode) {
  level->AddSoundFadeoutEvent(0, 2.5f);
  level->Update(1);
  ASSERT_EQ(sound.last->fades.size(), 1u);
  EXPECT_EQ(sound.last->fades[0], 2.5f);

  engine.quiet = true;
  // In quiet mode the second argument decides: false yields no sound, true plays it, so the list
  // at the end holds 5 but not 4.
  EXPECT_EQ(level->Play(4, false, 1, 0), nullptr);
  EXPECT_NE(level->Play(5, true, 1, 0), nullptr);
  level->SetSuspended(false);
  EXPECT_TRUE(sound.last->paused);  // quiet keeps a running level's sounds paused
  engine.quiet = false;
  level->SetSuspended(false);
  EXPECT_FALSE(sound.last->paused);
  EXPECT_EQ(sound.last->played, (std::vector<std::pair<uint32_t, bool>>{{5, true}}));
}

TEST_F(LevelTest, SuspendedLevelStandsStill) {
  Probe* t = Add("t");
  level->SetSuspended(true);
  level->Update(1);
  EXPECT_EQ(level->GetTime(), 0.0f);
  // The added probe gets no update either, since a suspended level does no part of the step.
  EXPECT_EQ(t->counter, 0);
  EXPECT_TRUE(sound.last->paused);
}

TEST_F(LevelTest, ParamsOfTheEditingHost) {
  EXPECT_EQ(level->SetParam(kParamRenderOnlyLayer, 2), 0u);
  EXPECT_EQ(level->SetParam(kParamPhantomMode, kMarkedHighlighted), 0u);
  // The return value tells whether the parameter was accepted: 0 for the two above, 1 for this
  // one.
  EXPECT_EQ(level->SetParam(103, 0), 1u);
}

}  // namespace
}  // namespace Zarnith

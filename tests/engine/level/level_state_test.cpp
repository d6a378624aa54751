/*
 * Checks the two ways a level goes back in time: a snapshot of its objects and local state, taken
 * and restored during play, and Reset, which returns to the level as loaded. The probes' counters,
 * which go up with each Update, show how far an object was taken back.
 */
#include "tests/engine/level/level_fixture.h"

namespace Zarnith {
namespace {

class LevelStateTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Static probes in layers 0 and 2; layer 1 stays free for objects the tests add in between.
    a = AddStatic("a");
    b = AddStatic("b", 2);
    level->ProcessAddedList();
  }
  Probe* a = nullptr;
  Probe* b = nullptr;
};

TEST_F(LevelStateTest, RestoreBringsBackLocalStateKeepsGlobalStateAndDropsSpawns) {
  level->GetLocalState().SetVariable("coins", 2);
  level->GetGlobalState().SetVariable("stars", 1);
  level->Update(1);
  level->SaveObjectsState();

  level->GetLocalState().SetVariable("coins", 9);
  level->GetLocalState().SetVariable("made_later", 1);
  level->GetGlobalState().SetVariable("stars", 4);
  Probe* spawned = new Probe();
  level->AddObject(spawned, 1, -1);
  level->Update(1);
  level->Update(1);
  ASSERT_EQ(a->counter, 3);

  // The load is only queued here and happens inside the next Update, before the objects step. So a
  // goes from 3 back to the saved 1 and then on to 2.
  level->AddLoadStateEvent(0);
  level->Update(1);
  EXPECT_EQ(level->GetLocalState().GetVariableI("coins"), 2);
  EXPECT_FALSE(level->GetLocalState().IsDefined("made_later"));
  EXPECT_EQ(level->GetGlobalState().GetVariableI("stars"), 4);
  EXPECT_EQ(a->counter, 2);  // restored to 1 before this step's update
  EXPECT_EQ(b->counter, 2);
  EXPECT_EQ(Probe::alive, 2);
  EXPECT_TRUE(level->GetLayerObjects(1)->GetObjects().empty());
}

TEST_F(LevelStateTest, SnapshotOfOtherObjectsIsRefused) {
  a->counter = 5;
  level->SaveObjectsState();
  a->counter = 6;
  level->GetLocalState().SetVariable("v", 1);
  // The same objects in another order no longer match what the snapshot holds.
  level->SetObjectLayer(a, 2);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(level->LoadObjectsState());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("snapshot does not match"), std::string::npos);
  // A refusal must change nothing, neither the objects nor the local state.
  EXPECT_EQ(a->counter, 6);
  EXPECT_TRUE(level->GetLocalState().IsDefined("v"));

  level->SetObjectLayer(a, 0);
  EXPECT_TRUE(level->LoadObjectsState());
  EXPECT_EQ(a->counter, 5);
}

TEST_F(LevelStateTest, ObjectsDestroyedSinceTheSnapshotDoNotShiftTheOthers) {
  // c sits between a and b in layer order. If the snapshot were applied by position alone, b would
  // get c's 2 in place of its own 3.
  Probe* c = Add("c", 1);
  level->ProcessAddedList();
  a->counter = 1;
  c->counter = 2;
  b->counter = 3;
  level->SaveObjectsState();
  level->DestroyObject(c, true);
  a->counter = b->counter = 0;
  EXPECT_TRUE(level->LoadObjectsState());
  EXPECT_EQ(a->counter, 1);
  EXPECT_EQ(b->counter, 3);
}

TEST_F(LevelStateTest, ResetReturnsToTheLoadedLevel) {
  // Only variables listed here are written back to the engine: "lives" returns to 3, "other" keeps
  // its 7.
  level->GetInitVars().SetVariable("lives", 3);
  engine.SetVariable("lives", 0);
  engine.SetVariable("other", 7);
  CameraInfo moved = level->GetCameraInfo();
  moved.x = 40;
  level->SetCameraInfo(moved);
  level->SetVariable("x", 1);
  level->SetState(999);
  level->AddLevelStateEvent(5, 2);
  Probe* spawned = new Probe();
  level->AddObject(spawned, 1, -1);
  level->Update(1);
  int handle = a->GetHandle();

  level->Reset();
  EXPECT_EQ(level->GetState(), 0u);
  EXPECT_EQ(level->GetTime(), 0.0f);
  EXPECT_EQ(level->PendingEvents(), 0u);
  EXPECT_FALSE(level->IsDefined("x"));
  EXPECT_FALSE(level->IsDefined("1"));
  EXPECT_EQ(level->GetCameraInfo().x, 0.0f);
  EXPECT_EQ(engine.GetVariableI("lives"), 3);
  EXPECT_EQ(engine.GetVariableI("other"), 7);
  EXPECT_EQ(Probe::alive, 2);
  EXPECT_EQ(a->counter, 0);  // static state initialised again
  // The object itself is kept and initialised again, so handles taken before the reset still find
  // it.
  EXPECT_EQ(a->GetHandle(), handle);
  EXPECT_EQ(sound.last->volume_resets, 1);
}

}  // namespace
}  // namespace Zarnith

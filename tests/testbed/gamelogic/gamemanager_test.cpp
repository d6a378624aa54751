// The game-flow controller in its own level, run as the level chain runs it: loaded afresh
// after each screen ends, deciding in its first update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testbed/gamelogic/gamemanager.h"
#include "testbed/gamelogic/savedata.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/engine/engine/engine_doubles.h"
#include "tests/testbed/gamelogic/save_engine.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

class GameFlow : public ::testing::Test {
 protected:
  GameFlow() {
    engine->RegisterGOFactory(new GOFactoryWelmio);
    WriteLevelFile("flow.lev", {{GOGameManager::kTypeId, "{}"}});
    // The type's first description says so on standard error; not what the cases look at.
    std::unique_ptr<GameObject> described(engine->CreateObject(GOGameManager::kTypeId));
    described->Describe();
  }

  // One run of the flow level after a screen that ended with `last`: its end state.
  uint32_t RunFlow(int32_t last) {
    engine->SetVariable("LAST_STATE", last);
    Level* level = engine->LoadLevel("flow.lev", nullptr, nullptr);
    EXPECT_NE(level, nullptr);
    if (!level) return 0;
    const uint32_t state = level->GetState();
    engine->UnloadLevel(level);
    return state;
  }

  int32_t Var(const char* name) { return engine->GetVariableI(name); }
  std::string Next() { return engine->GetVariableS("NEXT_LEVEL"); }
  MapDictionary& Globals() { return sd->GetDict(); }

  ScratchDir scratch;
  SaveEngine save;
  WelmioSaveData* sd = save.sd;
  std::unique_ptr<Engine>& engine = save.engine;
};

TEST_F(GameFlow, FirstRunLoadsTheSaveAndShowsTheTitle) {
  Globals().SetVariable("levels_cleared", 2);
  EXPECT_EQ(RunFlow(0), 1u);
  EXPECT_EQ(Var("INIT_DONE"), 1);
  EXPECT_EQ(Var("VISIONS_COUNT"), 3);
  EXPECT_EQ(Var("GAME_STATE"), 10);
  EXPECT_EQ(Next(), "data/levels/title.lev");
  // No profile: a fresh game.
  EXPECT_EQ(Globals().GetVariableI("n_lives"), 3);
  EXPECT_EQ(Globals().GetVariableI("levels_cleared"), 0);
}

struct FlowCase {
  const char* name;
  int32_t game_state;
  int32_t last_state;
  int32_t cur_lev;         // the engine's "CUR_LEV" (the vision played)
  int32_t chosen;          // "cur_lev" (the vision the hub chose)
  int32_t cleared_before;  // "levels_cleared" of the save
  // What the run leaves:
  uint32_t end;
  const char* next;  // "NEXT_LEVEL"; null: unchanged
  int32_t game_state_after;
  int32_t cleared_after;
  bool saved;
  const char* error;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class GameFlowCases : public GameFlow, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(GameFlowCases, Decides) {
  const FlowCase& c = GetParam();
  engine->SetVariable("INIT_DONE", 1);
  engine->SetVariable("GAME_STATE", c.game_state);
  engine->SetVariable("CUR_LEV", c.cur_lev);
  engine->SetVariable("cur_lev", c.chosen);
  engine->SetVariable("NEXT_LEVEL", std::string("unchanged"));
  Globals().SetVariable("levels_cleared", c.cleared_before);
  // A vision hands back the globals it was given, changed by the play.
  engine->GetGlobalStateRes()->SetVariable("levels_cleared", c.cleared_before);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunFlow(c.last_state), c.end);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.error);
  EXPECT_EQ(Next(), c.next ? c.next : "unchanged");
  EXPECT_EQ(Var("GAME_STATE"), c.game_state_after);
  EXPECT_EQ(Globals().GetVariableI("levels_cleared"), c.cleared_after);
  EXPECT_EQ(std::filesystem::exists("profile.dat"), c.saved);
  EXPECT_EQ(Globals().GetVariableI("was_saved"), c.saved ? 1 : 0);
}

constexpr const char* kTitle = "data/levels/title.lev";
constexpr const char* kHub = "data/levels/hub.lev";
constexpr const char* kOver = "data/levels/gameover.lev";
constexpr const char* kVision2 = "data/levels/vision2.lev|main;data/levels/vision1.hud.lev|hud";
constexpr const char* kVision3 = "data/levels/vision3.lev|main;data/levels/vision1.hud.lev|hud";

INSTANTIATE_TEST_SUITE_P(
    Flow, GameFlowCases,
    ::testing::Values(
        // name, GAME_STATE, LAST_STATE, CUR_LEV, cur_lev, cleared -> end, next, GAME_STATE,
        // cleared, saved, error
        FlowCase{"TitleStartsGoesToTheHubAtOnce", 10, 1, 0, 0, 0, 1, kHub, 13, 0, false, ""},
        FlowCase{"TitleQuits", 10, 4, 0, 0, 0, 999, nullptr, 10, 0, false, ""},
        FlowCase{"TitleOddEnd", 10, 7, 0, 0, 0, 999, nullptr, 10, 0, false,
                 "unexpected level state: 7 (105)\n"},
        FlowCase{"HubChoosesVision3", 13, 1, 0, 2, 2, 1, kVision3, 11, 2, false, ""},
        FlowCase{"HubChoosesPastTheVisions", 13, 1, 0, 3, 0, 1, kHub, 13, 0, false,
                 "No vision 3 (cur_lev); back to the hub\n"},
        FlowCase{"HubChoosesBelowTheVisions", 13, 1, 0, -1, 0, 1, kHub, 13, 0, false,
                 "No vision -1 (cur_lev); back to the hub\n"},
        FlowCase{"HubLeavesToTheTitle", 13, 4, 0, 0, 0, 1, kTitle, 10, 0, false, ""},
        FlowCase{"HubOddEnd", 13, 2, 0, 0, 0, 999, nullptr, 13, 0, false,
                 "unexpected level state: 2 (170)\n"},
        FlowCase{"VisionClearedKeepsTheHigherCount", 11, 1, 1, 0, 3, 1, kHub, 13, 3, true, ""},
        FlowCase{"VisionClearedRaisesTheCount", 11, 1, 1, 0, 0, 1, kHub, 13, 2, true, ""},
        FlowCase{"VisionLost", 11, 2, 1, 0, 1, 1, kOver, 2, 1, false, ""},
        FlowCase{"VisionReplayed", 11, 3, 1, 0, 1, 1, kVision2, 11, 1, false, ""},
        FlowCase{"VisionLeft", 11, 4, 1, 0, 1, 1, kHub, 13, 1, false, ""},
        FlowCase{"VisionOddEnd", 11, 6, 1, 0, 1, 999, nullptr, 11, 1, false,
                 "unexpected level state: 6 (144)\n"},
        FlowCase{"VisionPastTheVisionsCleared", 11, 1, 3, 0, 1, 1, kHub, 13, 1, false,
                 "No vision 3 (CUR_LEV); back to the hub\n"},
        FlowCase{"GameOverEndsInTheHub", 2, 1, 1, 0, 1, 1, kHub, 13, 1, false, ""},
        FlowCase{"UnknownState", 5, 1, 0, 0, 0, 999, nullptr, 5, 0, false, "wrong state: 5 (174)\n"}),
    [](const ::testing::TestParamInfo<FlowCase>& i) { return std::string(i.param.name); });

// Progress goes out to the vision through the engine's initial state dictionaries and comes
// back from its result dictionaries into the save, which reaches the profile.
TEST_F(GameFlow, VisionProgressTravelsThroughTheStateDictionaries) {
  engine->SetVariable("INIT_DONE", 1);
  engine->SetVariable("GAME_STATE", 13);
  engine->SetVariable("cur_lev", 1);
  Globals().SetVariable("n_lives", 4);
  sd->GetLevelDict(1)->SetVariable("star_b", 1);
  sd->GetLevelDict(0)->SetVariable("star_a", 1);
  EXPECT_EQ(RunFlow(1), 1u);
  EXPECT_EQ(Next(), kVision2);
  EXPECT_EQ(Var("CUR_LEV"), 1);
  EXPECT_EQ(engine->GetGlobalStateInit()->GetVariableI("n_lives"), 4);
  EXPECT_EQ(engine->GetLocalStateInit()->GetVariableI("star_b"), 1);
  EXPECT_FALSE(engine->GetLocalStateInit()->IsDefined("star_a"));

  // The vision ends cleared with what it collected.
  engine->GetGlobalStateRes()->SetVariable("n_lives", 2);
  engine->GetGlobalStateRes()->SetVariable("n_ds", 40);
  engine->GetLocalStateRes()->SetVariable("star_b", 1);
  engine->GetLocalStateRes()->SetVariable("star_c", 1);
  EXPECT_EQ(RunFlow(1), 1u);
  EXPECT_EQ(Next(), kHub);
  sd->Reset();
  ASSERT_TRUE(engine->LoadGame());
  EXPECT_EQ(Globals().GetVariableI("n_lives"), 2);
  EXPECT_EQ(Globals().GetVariableI("n_ds"), 40);
  EXPECT_EQ(Globals().GetVariableI("levels_cleared"), 2);
  EXPECT_EQ(Globals().GetVariableI("was_saved"), 1);
  EXPECT_EQ(sd->GetLevelDict(1)->GetVariableI("star_c"), 1);
  EXPECT_EQ(sd->GetLevelDict(0)->GetVariableI("star_a"), 1);
}

// Lost lives restore three lives and no stones, but write nothing: the game over level runs
// and then the hub, whatever the game over level ended with.
TEST_F(GameFlow, LosingEveryLifeGoesThroughGameOverToTheHub) {
  engine->SetVariable("INIT_DONE", 1);
  engine->SetVariable("GAME_STATE", 11);
  Globals().SetVariable("n_lives", 0);
  Globals().SetVariable("n_ds", 77);
  EXPECT_EQ(RunFlow(2), 1u);
  EXPECT_EQ(Next(), kOver);
  EXPECT_EQ(Globals().GetVariableI("n_lives"), 3);
  EXPECT_EQ(Globals().GetVariableI("n_ds"), 0);
  EXPECT_FALSE(std::filesystem::exists("profile.dat"));
  EXPECT_EQ(RunFlow(4), 1u);
  EXPECT_EQ(Next(), kHub);
  EXPECT_EQ(Var("GAME_STATE"), 13);
}

// A save that does not reach its file leaves the game unsaved, and says so.
TEST_F(GameFlow, FailedSaveIsNotCountedAsSaved) {
  ASSERT_EQ(mkdir("profile.dat.tmp", 0700), 0);
  engine->SetVariable("INIT_DONE", 1);
  engine->SetVariable("GAME_STATE", 11);
  engine->SetVariable("CUR_LEV", 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunFlow(1), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "SaveGame() failed\nThe progress of vision 1 was not saved\n");
  EXPECT_EQ(Globals().GetVariableI("was_saved"), 0);
  EXPECT_EQ(Globals().GetVariableI("levels_cleared"), 1);
  EXPECT_EQ(Next(), kHub);
}

}  // namespace
}  // namespace Zarnith

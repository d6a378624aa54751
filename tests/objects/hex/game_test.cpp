/*
 * Runs GOHexGame on small boards with short command scripts and compares the unit, board, score
 * and progress with values worked out by hand. A case builds JSON, usually with OneCellGame, loads
 * it, and calls Update(g->step) to carry out one command at a time. Make leaves the object with
 * the test, so those cases hold it in a unique_ptr. Place hands it to level_, which a case needs
 * when it looks at level variables or at objects the game releases. ProcessLists runs before
 * InLevel looks for released objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/dictionary.h"
#include "objects/hex/effects.h"
#include "objects/hex/game.h"
#include "tests/objects/hex/hex_fixture.h"

namespace hextest {
namespace {

using Kind = Zarnith::RecordingRenderer::Kind;

// With the pivot on the only cell, a turn leaves the unit covering the same cell, so just the
// moves show in state.unit.
const char* const kOneCell = R"({"members": [{"x": 0, "y": 0}], "pivot": {"x": 0, "y": 0}})";

// Units of a single cell, pivot on it, on an empty board 5 wide and 4 high.
std::string OneCellGame(const std::string& commands, const std::string& more = "", int units = 1) {
  // The text in more lands right after the commands string inside the same object, so it has to
  // begin with a comma.
  std::string list;
  for (int i = 0; i < units; ++i) list += std::string(i ? ", " : "") + kOneCell;
  return R"({"w": 5, "h": 4, "units": [)" + list + R"(], "commands": ")" + commands + "\"" + more + "}";
}

using HexGameObject = HexLevelTest;

// On a board 5 wide the cell starts centred at (2, 0). Here 'a' goes down-left and 'l' down-right,
// and odd rows sit half a cell to the right, so x changes only on some moves: (2, 0), (1, 1), (2,
// 2), (1, 3). The fourth command would enter row 4 of a board 4 high, so the cell locks. With no
// second unit to bring in, the game halts.
TEST_F(HexGameObject, CellFallsLocksAndTheGameHalts) {
  auto* g = Place<GOHexGame>(OneCellGame("alal"));
  EXPECT_EQ(g->state.unit, (std::vector<PAR>{{2, 0}}));
  const struct {
    std::vector<PAR> unit;
    int score;
    bool halted;
  } after[] = {
      {{{1, 1}}, 0, false},
      {{{2, 2}}, 0, false},
      {{{1, 3}}, 0, false},
      {{}, 1, true},  // blocked by the bottom edge: locked where it stood
  };
  for (const auto& a : after) {
    g->Update(g->step);
    EXPECT_EQ(g->state.unit, a.unit);
    EXPECT_EQ(g->state.score, a.score);
    EXPECT_EQ(g->halted, a.halted);
  }
  // The board is indexed row first, so this is the cell at x 1, y 3.
  EXPECT_EQ(g->state.board[3][1], 1);
  level_->ProcessLists();
  EXPECT_EQ(InLevel<GOCollapsedRow>().size(), 1u);  // the locked cell's glow
}

TEST_F(HexGameObject, UnknownAndUpperCaseBytesMoveWest) {
  for (char c : {'A', 'L', '6', '\x80', '\xff'}) {
    std::unique_ptr<GOHexGame> g(Make<GOHexGame>(OneCellGame("")));
    // The byte is put in after loading, so values that are not valid text never pass through the
    // JSON parser.
    g->commands = std::string(1, c);
    g->Update(g->step);
    EXPECT_EQ(g->state.unit, (std::vector<PAR>{{1, 0}})) << int(static_cast<unsigned char>(c));
  }
}

// "xwildx": the power word's four characters release letters at the pivot as each is carried
// out; a letter that would cover one already shown moves right by whole units.
TEST_F(HexGameObject, PowerWordsSpellLetters) {
  auto* g = Place<GOHexGame>(OneCellGame("xwildx"));
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(g->InPowerWord(i), i >= 1 && i <= 4) << i;
  const HexGeometry geo = g->Geometry();
  for (int i = 0; i < 6; ++i) {
    g->Update(g->step);
    level_->ProcessLists();
  }
  const struct {
    const char* text;
    Zarnith::znVector2 at;
  } expected[] = {
      {"W", geo.CellCentre(2, 0)},
      {"I", geo.CellCentre(2, 0) + Zarnith::znVector2(1, 0)},  // the pivot had not moved yet
      {"L", geo.CellCentre(1, 1)},
      {"D", geo.CellCentre(2, 2)},
  };
  const auto letters = InLevel<GOHexLetter>();
  ASSERT_EQ(letters.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(letters[i]->text, expected[i].text);
    EXPECT_FLOAT_EQ(letters[i]->pos.x, expected[i].at.x) << i;
    EXPECT_FLOAT_EQ(letters[i]->pos.y, expected[i].at.y) << i;
  }
}

// Forty commands tie the two values together. A duration of 2 s gives a step of 2 / 40 = 0.05 s; a
// negative duration gives way to the step, and 0.1 * 40 = 4 s comes out.
TEST_F(HexGameObject, DurationAndStep) {
  const std::string forty(40, 'p');
  struct Case {
    std::string more;
    float step, duration;
  } cases[] = {
      {R"(, "duration": 2.0)", 0.05f, 2.0f},
      {R"(, "duration": -1, "step": 0.1)", 0.1f, 4.0f},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GOHexGame> g(Make<GOHexGame>(OneCellGame(forty, c.more)));
    EXPECT_FLOAT_EQ(g->step, c.step) << c.more;
    EXPECT_FLOAT_EQ(g->duration, c.duration) << c.more;
  }
}

// The limit applies to the step however it was obtained: a duration of 0.0004 s over 40 commands
// is 1e-05 s and is refused, while 0.08 s gives 0.002 s and loads. A step of exactly 0.001 s is
// accepted.
TEST_F(HexGameObject, StepBelowTheLeastIsRefusedInOneLine) {
  const std::string forty(40, 'p');
  struct Case {
    const char* more;
    const char* line;  // "" when the game loads
  } cases[] = {
      {R"(, "step": 0)", "GOHexGame: \"step\" of 0 s is below the least allowed, 0.001 s\n"},
      {R"(, "step": -1)", "GOHexGame: \"step\" of -1 s is below the least allowed, 0.001 s\n"},
      {R"(, "step": 1e-30)", "GOHexGame: \"step\" of 1e-30 s is below the least allowed, 0.001 s\n"},
      {R"(, "duration": 0.0004)", "GOHexGame: \"step\" of 1e-05 s is below the least allowed, 0.001 s\n"},
      {R"(, "step": 0.001)", ""},
      {R"(, "duration": 0.08)", ""},
  };
  for (const Case& c : cases) {
    // Load is called directly because Make expects every load to succeed.
    std::unique_ptr<GOHexGame> g(new GOHexGame);
    testing::internal::CaptureStderr();
    bool loaded = g->Load(OneCellGame(forty, c.more).c_str(), false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, *c.line == '\0') << c.more;
    if (*c.line)
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
    else
      EXPECT_EQ(err.find("GOHexGame"), std::string::npos) << err;
  }
}

TEST_F(HexGameObject, LongUpdateCarriesOutWholeSteps) {
  std::unique_ptr<GOHexGame> g(Make<GOHexGame>(OneCellGame("bpbpbp", R"(, "step": 0.1)")));
  // 0.35 s holds three whole steps of 0.1 s; the remaining 0.05 s stays in cur_time for the next
  // call. The tolerance below allows for float rounding.
  g->Update(0.35f);
  EXPECT_EQ(g->cur_move, 3);
  EXPECT_NEAR(g->cur_time, 0.05f, 1e-5f);
}

TEST_F(HexGameObject, StartPositions) {
  struct Case {
    const char* startpos;
    PAR first;
  } cases[] = {
      {R"([{"x": 1, "y": 2}, {"x": 0, "y": 0}])", {2, 0}},  // wrong length: ignored, centred
      {R"([{"x": 1, "y": 2}, {"x": 0, "y": 0}, {"x": 0, "y": 0}])", {1, 2}},
  };
  for (const Case& c : cases) {
    // Three units are asked for, so a list of start positions counts only when it has three
    // entries.
    std::unique_ptr<GOHexGame> g(Make<GOHexGame>(OneCellGame("", std::string(R"(, "startpos": )") + c.startpos, 3)));
    EXPECT_EQ(g->state.unit, std::vector<PAR>{c.first}) << c.startpos;
  }
}

// The variables first appear once the fifth command is done, matching var_move, and from then on
// hold the pivot's centre in level coordinates, not its cell indices.
TEST_F(HexGameObject, PositionVariablesFollowThePivot) {
  auto* g = Place<GOHexGame>(OneCellGame("bpbpbpbp", R"(, "varname": "hx", "var_move": 5, "writespawn": true)"));
  for (int i = 1; i <= 6; ++i) {
    g->Update(g->step);
    const bool written = level_->IsDefined("hx_x");
    EXPECT_EQ(written, i >= 5) << i;
    if (written) {
      const Zarnith::znVector2 at = g->Geometry().CellCentre(g->state.pivot.x, g->state.pivot.y);
      EXPECT_FLOAT_EQ(Zarnith::read_dict<float>::read(level_->GetLocalVars(), "hx_x"), at.x);
      EXPECT_FLOAT_EQ(Zarnith::read_dict<float>::read(level_->GetLocalVars(), "hx_y"), at.y);
    }
  }
  // The spawn cell (2, 0) is one unit wide and starts at x 2, so its centre is at 2.5.
  EXPECT_FLOAT_EQ(Zarnith::read_dict<float>::read(level_->GetLocalVars(), "last_spawn_x"), 2.5f);
}

TEST_F(HexGameObject, CyclicScriptRestartsOnTheSameBoard) {
  // Each of the two runs drops the cell straight down to the bottom row and locks it there.
  std::unique_ptr<GOHexGame> g(Make<GOHexGame>(
OneCellGame("alalal", R"(, "cyclic": true)", 2)));
  // These four commands take the first unit to (1, 3) and lock it, which brings in the second
  // unit, index 1.
  for (int i = 0; i < 4; ++i) g->Update(g->step);
  EXPECT_EQ(g->cur_unit, 1);
  EXPECT_EQ(g->state.board[3][1], 1);
  g->Update(g->step * 2);  // the last two commands
  // The restart uses up this whole step: command 0 is not carried out yet, so cur_move is 0 and
  // the new unit still stands at its start.
  g->Update(g->step);      // end of script: back to command 0 and definition 0
  EXPECT_FALSE(g->halted);
  EXPECT_EQ(g->cur_move, 0);
  EXPECT_EQ(g->cur_unit, 0);
  EXPECT_EQ(g->state.unit, (std::vector<PAR>{{2, 0}}));
  EXPECT_EQ(g->state.board[3][1], 1);
}

// The occupied cells of row 1 form two runs, x 0 alone and x 2 to 3, and each run gets one glow
// placed on its first cell. The second notification must add none, or there would be four.
TEST_F(HexGameObject, MagicLightsRunsOnce) {
  auto* g = Place<GOHexGame>(R"({"w": 5, "h": 2, "data": [{"x": 0, "y": 1}, {"x": 2, "y": 1}, {"x": 3, "y": 1}]})");
  g->ProcessNotification(nullptr, 1, 0);
  g->ProcessNotification(nullptr, 1, 0);
  level_->ProcessLists();
  const auto rows = InLevel<GOCollapsedRow>();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->cnt, 1);
  EXPECT_EQ(rows[1]->cnt, 2);
  EXPECT_EQ(rows[1]->pos, g->Geometry().CellCentre(2, 1));
  g->Render(&renderer_);
  // The cells are drawn last, so the final textured triangle shows their colour, now green.
  EXPECT_EQ(renderer_.Of(Kind::kTriangleTex).back().v[0].color, Zarnith::ColorGreen);
}

// A saved state may hold indices past the script or the definitions; the game then ends
// cleanly instead of reading past them.
TEST_F(HexGameObject, SavedProgressOutOfRangeIsClamped) {
  struct Case {
    int saved_move, saved_unit;
    int cur_move;
    bool halted;
  } cases[] = {
      {1000, 0, 2, true},
      {-7, 0, 1, false},
      {0, -3, 1, false},
  };
  // A move of 1000 is cut to the script's length, 2, so the update finds nothing left and halts.
  // Negative values become 0, and the update then carries out the first command, leaving cur_move
  // at 1.
  for (const Case& c : cases) {
    std::unique_ptr<GOHexGame> g(Make<GOHexGame>(OneCellGame("ll")));
    Json::Value saved = g->SaveJV(true, false);
    saved["cur_move"] = c.saved_move;
    saved["cur_unit"] = c.saved_unit;
    ASSERT_TRUE(g->LoadJV(saved, true));
    g->Update(g->step);
    EXPECT_EQ(g->cur_move, c.cur_move) << c.saved_move;
    EXPECT_EQ(g->cur_unit, 0) << c.saved_unit;
    EXPECT_EQ(g->halted, c.halted) << c.saved_move;
  }
}

TEST_F(HexGameObject, WaitsForActivation) {
  auto* g = Place<GOHexGame>(OneCellGame("ll", R"(, "active_on_start": false)"));
  // A full second passes without a command being carried out; after the notification a single step
  // is enough for one.
  g->Update(1);
  g->Render(&renderer_);
  EXPECT_EQ(g->cur_move, 0);
  EXPECT_TRUE(renderer_.Of(Kind::kTriangle).empty());  // neither unit nor pivot dot
  g->ProcessNotification(nullptr, 21003, 0);
  g->Update(g->step);
  EXPECT_EQ(g->cur_move, 1);
}

TEST_F(HexGameObject, FactoryCreatesTheFamily) {
  GOFHex factory;
  EXPECT_EQ(factory.GetIds(), (std::vector<int>{1200, 1201, 1202, 1203, 1204}));
  for (int id : factory.GetIds()) {
    std::unique_ptr<Zarnith::GameObject> go(factory.CreateObject(id));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetId(), id);
  }
  // The id just past the family's range gives null, not some default object.
  EXPECT_EQ(factory.CreateObject(1205), nullptr);
}

}  // namespace
}  // namespace hextest

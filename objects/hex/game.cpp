/*
 * Plays a scripted hex puzzle inside a level. InitStatic builds the board from the level's cells,
 * marks the power words in the script and spawns the first unit. Update then turns elapsed time
 * into steps, and each step uses up one command character, which either moves the unit or locks it
 * and brings in the next. Locking, power words and the magic glow add effect objects to the level,
 * while the rules themselves stay in STATE. Once halted is set, Update does nothing more.
 */
#include "objects/hex/game.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/data/dictionary.h"
#include "engine/level/level.h"
#include "engine/render/renderer.h"
#include "engine/util/random.h"
#include "objects/hex/effects.h"

using namespace Zarnith;

namespace {

// ProcessNotification tests these two before ShowHide, which takes codes 2 and 3, so new codes
// must stay clear of those.
constexpr uint32_t kNotifyMagic = 1;
constexpr uint32_t kNotifyActivate = 21003;
constexpr float kSparkleChance = 0.33f;

Json::Value DefaultPowerWords() {
  Json::Value words(Json::arrayValue);
  for (const char* w : {"wild", "bashkort", "mages", "present"}) words.append(w);
  return words;
}

}  // namespace

bool GOHexGame::Describe() {
  if (!GOHexTiles::Describe()) return false;
  SetName("GOHexGame");
  AddField("commands", &GOHexGame::commands, false, std::string());
  AddField("units", &GOHexGame::units, false, std::vector<Unit>{});
  AddField("powerwords", &GOHexGame::powerwords, false, DefaultPowerWords());
  AddField("step", &GOHexGame::step, false, 1.0f / 60.0f);
  AddField("varname", &GOHexGame::varname, false, std::string());
  AddField("startpos", &GOHexGame::startpos, false, std::vector<PAR>{});
  AddField("active_on_start", &GOHexGame::active_on_start, false, true);
  AddField("cyclic", &GOHexGame::cyclic, false, false);
  AddField("state", &GOHexGame::state, true, STATE{});
  AddField("cur_move", &GOHexGame::cur_move, true, 0);
  AddField("cur_unit", &GOHexGame::cur_unit, true, 0);
  AddField("halted", &GOHexGame::halted, true, false);
  AddField("cur_time", &GOHexGame::cur_time, true, 0.0f);
  AddField("active", &GOHexGame::active, true, false);
  AddField("magic", &GOHexGame::magic, true, false);
  AddField("var_move", &GOHexGame::var_move, false, 0);
  AddField("duration", &GOHexGame::duration, false, -1.0f);
  AddField("writespawn", &GOHexGame::writespawn, false, false);
  AddField("unitcol", &GOHexGame::unitcol, false, VIColorRGB(255, 255, 0));
  AddField("draw_lines", &GOHexGame::draw_lines, false, false);
  return true;
}

bool GOHexGame::InitStatic() {
  if (!GOHexTiles::InitStatic()) return false;
  const size_t len = commands.size();
  // A negative duration, the default, is worked out from step: 120 commands of 1/60 s make 2 s.
  // Otherwise duration rules and step is overwritten: 3 s over 60 commands gives 0.05 s. The
  // maximum with 1 keeps an empty script from dividing by 0.
  if (duration < 0)
    duration = static_cast<float>(len) * step;
  else
    step = duration / static_cast<float>(std::max<size_t>(len, 1));
  // A shorter step runs a whole script in one frame, with an effect object per command.
  if (!(step >= kMinStep)) {
    // The negated test also brings a step that is not a number here. A step of 0 would keep the
    // loop in Update from ever ending.
    EngineMessage("GOHexGame: \"step\" of %g s is below the least allowed, %g s\n", step,
                  kMinStep);
    return false;
  }
  // Start positions are matched to definitions by index, so a list of another length is dropped
  // whole and the units are centred instead.
  if (!startpos.empty() && startpos.size() != units.size()) startpos.clear();

  state.init(static_cast<int>(w), static_cast<int>(h));
  // No range check is needed: the base InitStatic has already limited w and h and removed the
  // cells outside them. It must therefore run before this.
  for (const Cell& c : data) state.board[c.y][c.x] = 1;
  halted = false;
  cur_unit = 0;
  cur_move = 0;

  // One flag per command, set when the character belongs to an occurrence of a power word.
  // Occurrences may overlap: the word "aa" in the script "aaa" marks all three. The comparison is
  // case-sensitive.
  mask_.assign(len, false);
  for (const std::string& word : powerwords) {
    const size_t n = word.size();
    if (n == 0 || n > len) continue;
    for (size_t i = 0; i + n <= len; ++i)
      if (commands.compare(i, n, word) == 0) std::fill(mask_.begin() + i, mask_.begin() + i + n, true);
  }

  active = active_on_start;
  // A game without units, or whose first unit does not fit, starts out halted.
  halted = units.empty() || !Spawn(0);
  return true;
}

// Also false once k is past the last definition, which is how a game that has used up its units
// comes to halt.
bool GOHexGame::Spawn(int k) { return k >= 0 && spawn_definition(state, units, startpos, k); }

bool GOHexGame::InitDynamic() {
  // The upper bounds are inclusive on purpose: an index equal to the size means the script or the
  // units are used up, and Step and Spawn handle that value.
  cur_move = std::clamp(cur_move, 0, static_cast<int>(commands.size()));
  cur_unit = std::clamp(cur_unit, 0, static_cast<int>(units.size()));
  return GOHexTiles::InitDynamic();
}

// Time left over after the last whole step is carried to the next call: with a step of 0.25 s, a
// dt of 0.6 s runs two commands and leaves 0.1 s. When a step halts or restarts the game, the rest
// of the loop and the publishing are skipped for this call.
void GOHexGame::Update(float dt) {
  if (!active || halted) return;
  cur_time += dt;
  while (cur_time >= step) {
    cur_time -= step;
    if (Step() == StepEnd::kStop) return;
  }
  PublishPositions();
}

GOHexGame::StepEnd GOHexGame::Step() {
  if (static_cast<size_t>(cur_move) >= commands.size()) return Restart();
  // The unsigned value is needed for the table index and for toupper, since a plain char may be
  // negative for bytes above 127.
  const unsigned char c = static_cast<unsigned char>(commands[cur_move]);
  const int command = move_by_chr[c];
  if (InPowerWord(cur_move))
    ReleaseLetter(Geometry().CellCentre(state.pivot.x, state.pivot.y), static_cast<char>(std::toupper(c)));
  // Advanced before the move is tried, so a command that locks the unit is used up too, and the
  // next unit starts with the character after it.
  ++cur_move;
  if (state.can_move(command)) {
    state.do_move(command);
    return StepEnd::kGoOn;
  }
  // A command that cannot be carried out is what locks the unit, where it stands. The spawn comes
  // after the lock so that it is tested against the board with the full rows already gone.
  LockUnit();
  ++cur_unit;
  if (Spawn(cur_unit)) return StepEnd::kGoOn;
  halted = true;
  return StepEnd::kStop;
}

GOHexGame::StepEnd GOHexGame::Restart() {
  if (!cyclic) {
    halted = true;
    return StepEnd::kStop;
  }
  // Only the script and unit indices go back. The board is not set up again here, so cells filled
  // in earlier rounds stay and can block the first unit, which halts the game.
  cur_move = 0;
  cur_unit = 0;
  halted = !Spawn(0);
  return StepEnd::kStop;
}

void GOHexGame::LockUnit() {
  const HexGeometry g = Geometry();
  // The unit's cells are read before lock_unit, while the unit is still in play.
  for (const PAR& c : state.unit) AddEffect(new GOCollapsedRow(g.CellCentre(c.x, c.y), 1, 0.5f));
  // The indices refer to the board as it was before the lock, so the effects appear where the rows
  // were and not where the remaining rows moved to.
  for (int r : state.lock_unit()) {
    for (int c = 0; c < static_cast<int>(w); ++c)
      if (Rnd(1.0f) < kSparkleChance) AddEffect(new GOHexSparkle(g.CellCentre(c, r)));
    // The x of column 0's centre: half a cell in for even rows, a whole cell for odd ones, which
    // sit half a cell further right.
    const znVector2 first(base.x + ((r & 1) ? 1.0f : 0.5f) * scale, g.CellCentre(0, r).y);
    AddEffect(new GOCollapsedRow(first, static_cast<int>(w), 1.0f));
  }
}

// Finds a free place for a letter by pushing the point right by 1 whenever it lies inside an
// existing letter's box. With letters at x 3 and 4 on the same height, a new one at 3 ends up at
// 5. A pass without a hit ends the search; another is needed after a hit because a letter visited
// earlier may cover the new point.
void GOHexGame::ReleaseLetter(znVector2 p, char ch) {
  Level* lev = static_cast<Level*>(level);
  if (!lev) return;
  // The layer being updated is this object's own.
  GameObjectCollection* objects = lev->GetLayerObjects(static_cast<uint32_t>(layer));
  // Each pass with a hit moves the point a whole unit right, so there are at most as many
  // passes as letters; the bound also holds where floats stop growing by 1.
  int letters = 0;
  objects->EnumerateById(GOHexLetter::kTypeId, [&](GameObject*) { ++letters; });
  bool hit = true;
  for (int pass = 0; hit && pass <= letters; ++pass) {
    hit = false;
    objects->EnumerateById(GOHexLetter::kTypeId, [&](GameObject* go) {
      if (!go->GetAABB().Contains(p)) return;
      p.x += 1.0f;
      hit = true;
    });
  }
  AddEffect(new GOHexLetter(p, ch));
}

// Takes over the object: without a level it is deleted at once, so callers must not use the
// pointer afterwards.
void GOHexGame::AddEffect(GameObject* go) {
  if (!level) {
    delete go;
    return;
  }
  static_cast<Level*>(level)->AddObject(go, Level::kCurrentLayer, -1);
}

// Runs once per Update, after its steps, so positions passed through between two steps of the same
// call are not published.
void GOHexGame::PublishPositions() {
  if (!level) return;
  IDictionary* vars = level->GetLocalVars();
  const HexGeometry g = Geometry();
  // var_move holds the variable back until that many commands have been used.
  if (!varname.empty() && cur_move >= var_move)
    write_dict<znVector2>::write(vars, varname, g.CellCentre(state.pivot.x, state.pivot.y));
  if (state.was_spawn && writespawn)
    write_dict<znVector2>::write(vars, "last_spawn", g.CellCentre(state.last_spawn.x, 0));
}

void GOHexGame::DoMagic() {
  if (magic) return;
  magic = true;
  const HexGeometry g = Geometry();
  // A loaded state may have a board of another size than w and h, so both loops stop at the
  // smaller of the two.
  const size_t rows = std::min<size_t>(h, state.board.size());
  for (size_t y = 0; y < rows; ++y) {
    const std::vector<int32_t>& row = state.board[y];
    const size_t cols = std::min<size_t>(w, row.size());
    // Finds runs of filled cells, with e ending on the last cell of a run. The row 1 1 0 1 gives a
    // glow of 2 at column 0 and one of 1 at column 3.
    for (size_t a = 0; a < cols;) {
      if (!row[a]) {
        ++a;
        continue;
      }
      size_t e = a;
      while (e + 1 < cols && row[e + 1]) ++e;
      AddEffect(new GOCollapsedRow(g.CellCentre(static_cast<int>(a), static_cast<int>(y)),
                                   static_cast<int>(e - a + 1), 1.0f));
      a = e + 1;
    }
  }
}

void GOHexGame::Render(Renderer* r) {
  if (hidden) return;
  const bool red = HexRedMode(level);
  // Green from the magic wins over the red mode.
  const VIColor cells = magic ? ColorGreen : red ? kHexRedCells : col;
  const VIColor unit_colour = red ? VIColorRGB(255, 127, 0) : unitcol;
  const bool lines = draw_lines || (r->GetU32(kRKeyFlags) & kRenderFlagDebug);
  RenderBase(r, red ? kHexRedBackground : bcol, lines);

  const size_t rows = std::min<size_t>(h, state.board.size());
  for (size_t y = 0; y < rows; ++y) {
    const size_t cols = std::min<size_t>(w, state.board[y].size());
    for (size_t x = 0; x < cols; ++x)
      if (state.board[y][x]) RenderHex(r, static_cast<int>(x), static_cast<int>(y), cells, 0.01f);
  }
  // An inactive game shows its board but not the waiting unit.
  if (!active) return;
  for (const PAR& c : state.unit) RenderHex(r, c.x, c.y, unit_colour, 0.02f);
  if (!state.unit.empty()) RenderPivot(r, state.pivot.x, state.pivot.y);
}

// ShowHide is tried here directly, so what is left goes straight to GameObject rather than through
// GOHexTiles.
void GOHexGame::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code == kNotifyMagic)
    DoMagic();
  else if (code == kNotifyActivate)
    active = true;
  else if (!ShowHide(code))
    GameObject::ProcessNotification(sender, code, param);
}

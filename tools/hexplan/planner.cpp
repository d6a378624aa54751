#include "tools/hexplan/planner.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

#include "objects/hex/commands.h"
#include "objects/hex/tiles.h"

namespace {

// The character written for a plain move of each command.
constexpr char kMoveChars[6] = {'p', 'a', 'l', 'e', 'd', 'k'};
// Blocked commands tried for the lock, landing first.
constexpr int kLockOrder[6] = {2, 1, 0, 3, 4, 5};

bool spawn(STATE& s, const HexPuzzle& p, size_t k) { return spawn_definition(s, p.units, p.startpos, k); }

STATE start_state(const HexPuzzle& p) {
  STATE s;
  s.init(p.w, p.h);
  for (const Cell& c : p.data) s.board[c.y][c.x] = 1;
  return s;
}

// Where the unit in play is: enough to carry on moving it.
struct Pose {
  std::vector<PAR> unit;
  PAR pivot;
  int rotate = 0;
};

using PoseKey = std::tuple<int, int, int>;
PoseKey key_of(const Pose& p) { return {p.pivot.x, p.pivot.y, p.rotate}; }

// Moves poses of the unit in play over one board, through the state's own rules.
class Mover {
 public:
  explicit Mover(STATE& s) : s_(s) {}

  Pose current() const { return {s_.unit, s_.pivot, s_.rotate}; }
  bool can(const Pose& p, int cmd) {
    load(p);
    return s_.can_move(cmd);
  }
  bool step(Pose& p, int cmd) {
    if (!can(p, cmd)) return false;
    s_.do_move(cmd);
    p = current();
    return true;
  }
  // The command that locks the unit at p, or -1 when every command is open.
  int lock_command(const Pose& p) {
    for (int cmd : kLockOrder)
      if (!can(p, cmd)) return cmd;
    return -1;
  }
  void load(const Pose& p) {
    s_.unit = p.unit;
    s_.pivot = p.pivot;
    s_.rotate = p.rotate;
  }

 private:
  STATE& s_;
};

// Every pose reachable from a start by open commands, with the way back to the start.
struct Reach {
  std::vector<Pose> poses;
  std::vector<int> parent, command;
  std::map<PoseKey, int> index;

  int find(const PoseKey& k) const {
    auto it = index.find(k);
    return it == index.end() ? -1 : it->second;
  }
  // Commands from the start to pose i.
  std::vector<int> path_to(int i) const {
    std::vector<int> out;
    for (; parent[i] >= 0; i = parent[i]) out.push_back(command[i]);
    std::reverse(out.begin(), out.end());
    return out;
  }
};

Reach explore(Mover& m, const Pose& start) {
  Reach r;
  const auto add = [&](const Pose& p, int parent, int cmd) {
    if (!r.index.emplace(key_of(p), static_cast<int>(r.poses.size())).second) return;
    r.poses.push_back(p);
    r.parent.push_back(parent);
    r.command.push_back(cmd);
  };
  add(start, -1, -1);
  for (size_t i = 0; i < r.poses.size(); ++i)
    for (int cmd = 0; cmd < 6; ++cmd) {
      Pose p = r.poses[i];
      if (m.step(p, cmd)) add(p, static_cast<int>(i), cmd);
    }
  return r;
}

// ---- judging a board ---------------------------------------------------------------------------

// Empty cells that no unit can reach any more: not connected to the top row by the moves that
// units make (sideways and down).
int buried_cells(const STATE& s) {
  std::vector<std::vector<char>> seen(s.height, std::vector<char>(s.width, 0));
  std::vector<PAR> todo;
  for (int x = 0; x < s.width; ++x)
    if (s.is_free({x, 0})) {
      seen[0][x] = 1;
      todo.push_back({x, 0});
    }
  while (!todo.empty()) {
    const PAR c = todo.back();
    todo.pop_back();
    for (int dir = 0; dir < 4; ++dir) {
      PAR n = c;
      STATE::move_pnt(n, dir, 1);
      if (s.is_free(n) && !seen[n.y][n.x]) {
        seen[n.y][n.x] = 1;
        todo.push_back(n);
      }
    }
  }
  int buried = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) buried += s.board[y][x] == 0 && !seen[y][x];
  return buried;
}

// Higher is better. `base_score` is the score before the locks being judged.
long long judge(const STATE& s, int base_score) {
  std::vector<int> heights(s.width, 0);
  for (int x = 0; x < s.width; ++x)
    for (int y = 0; y < s.height; ++y)
      if (s.board[y][x] != 0) {
        heights[x] = s.height - y;
        break;
      }
  long long aggregate = 0, bumps = 0;
  int top = 0;
  for (int x = 0; x < s.width; ++x) {
    aggregate += heights[x];
    top = std::max(top, heights[x]);
    if (x > 0) bumps += std::abs(heights[x] - heights[x - 1]);
  }
  const int danger = std::max(0, top - s.height / 2);
  return 10LL * (s.score - base_score) - 350LL * buried_cells(s) - 8 * aggregate - 25 * bumps -
         200LL * danger * danger;
}

constexpr long long kNoPlace = LLONG_MIN / 4;

// A resting place of the unit in play and how good the board is after it.
struct Choice {
  int pose = -1;
  long long value = kNoPlace;
};

std::vector<Choice> resting_places(Mover& m, const Reach& r, const STATE& s, int base_score) {
  std::vector<Choice> out;
  for (size_t i = 0; i < r.poses.size(); ++i) {
    if (m.lock_command(r.poses[i]) < 0) continue;
    STATE after = s;
    after.unit = r.poses[i].unit;
    after.lock_unit();
    out.push_back({static_cast<int>(i), judge(after, base_score)});
  }
  std::sort(out.begin(), out.end(), [](const Choice& a, const Choice& b) { return a.value > b.value; });
  return out;
}

// The best value reachable with the unit that spawns after locking at `pose`.
long long value_with_next(const HexPuzzle& p, const STATE& s, const Pose& pose, size_t next,
                          int base_score) {
  STATE after = s;
  after.unit = pose.unit;
  after.lock_unit();
  if (!spawn(after, p, next)) return judge(after, base_score) - 100000;
  Mover m(after);
  const Reach r = explore(m, m.current());
  const auto places = resting_places(m, r, after, base_score);
  return places.empty() ? kNoPlace : places.front().value;
}

int choose_place(const HexPuzzle& p, STATE& s, const Reach& r, size_t k, const PlanOptions& o) {
  Mover m(s);
  const Pose in_play = m.current();
  auto places = resting_places(m, r, s, s.score);
  m.load(in_play);
  if (places.empty()) return -1;
  if (o.lookahead <= 0 || k + 1 >= p.units.size()) return places.front().pose;
  places.resize(std::min(places.size(), static_cast<size_t>(o.lookahead)));
  for (Choice& c : places) c.value = value_with_next(p, s, r.poses[c.pose], k + 1, s.score);
  return std::max_element(places.begin(), places.end(),
                          [](const Choice& a, const Choice& b) { return a.value < b.value; })
      ->pose;
}

// ---- routing -----------------------------------------------------------------------------------

// Spells `word` from p; false when one of its commands is blocked on the way.
bool spell(Mover& m, Pose& p, const std::string& word) {
  for (char c : word)
    if (!m.step(p, hex_command_of(static_cast<unsigned char>(c)))) return false;
  return true;
}

// The script that takes the unit from `start` to `target` and locks it there. Words are
// spelled once the pivot has reached `word_row`.
std::string route(Mover& m, const Pose& start, const Pose& target, const HexPuzzle& p,
                  std::map<std::string, int>& word_uses, const PlanOptions& o, int word_row) {
  const PoseKey goal = key_of(target);
  std::string out;
  Pose cur = start;
  std::map<PoseKey, bool> visited{{key_of(cur), true}};
  int words = 0;
  while (key_of(cur) != goal) {
    // Least used words first, then the longer ones.
    std::vector<std::string> order;
    for (const auto& w : p.powerwords)
      if (!w.empty()) order.push_back(w);
    std::sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
      return std::make_pair(word_uses[a], -static_cast<int>(a.size())) <
             std::make_pair(word_uses[b], -static_cast<int>(b.size()));
    });
    bool spelled = false;
    for (const auto& w : order) {
      if (words >= o.words_per_unit || cur.pivot.y < word_row) break;
      Pose q = cur;
      if (!spell(m, q, w) || visited.count(key_of(q)) || explore(m, q).find(goal) < 0) continue;
      out += w;
      cur = q;
      visited[key_of(cur)] = true;
      ++word_uses[w];
      ++words;
      spelled = true;
      break;
    }
    if (spelled) continue;
    const Reach r = explore(m, cur);
    const int cmd = r.path_to(r.find(goal)).front();
    m.step(cur, cmd);
    visited[key_of(cur)] = true;
    out += kMoveChars[cmd];
  }
  out += kMoveChars[m.lock_command(cur)];
  return out;
}

int count_words(const std::vector<std::string>& words, const std::string& commands) {
  int n = 0;
  for (const auto& w : words)
    for (size_t i = 0; !w.empty() && i + w.size() <= commands.size(); ++i)
      n += commands.compare(i, w.size(), w) == 0;
  return n;
}

}  // namespace

HexPuzzle normalised(HexPuzzle p) {
  p.w = std::clamp(p.w, 1, static_cast<int>(kHexMaxColumns));
  p.h = std::clamp(p.h, 0, static_cast<int>(kHexMaxCells) / p.w);
  const auto off = [&](const Cell& c) { return c.x < 0 || c.x >= p.w || c.y < 0 || c.y >= p.h; };
  p.data.erase(std::remove_if(p.data.begin(), p.data.end(), off), p.data.end());
  if (p.startpos.size() != p.units.size()) p.startpos.clear();
  return p;
}

std::string plan_commands(const HexPuzzle& puzzle, const PlanOptions& options) {
  const HexPuzzle p = normalised(puzzle);
  STATE s = start_state(p);
  std::string out;
  std::map<std::string, int> word_uses;
  for (size_t k = 0; k < p.units.size() && spawn(s, p, k); ++k) {
    Mover m(s);
    const Pose start = m.current();
    const Reach r = explore(m, start);
    const int target = choose_place(p, s, r, k, options);
    if (target < 0) break;
    // Units spell at different heights, so that their letters spread over the board.
    const int word_row = static_cast<int>(k * 3 % static_cast<size_t>(std::max(1, p.h / 2)));
    out += route(m, start, r.poses[target], p, word_uses, options, word_row);
    m.load(r.poses[target]);
    s.lock_unit();
  }
  return out;
}

bool plan_level_source(Json::Value& source, const PlanOptions& options, std::vector<PlayResult>& games) {
  constexpr int kHexGameId = 1201;
  games.clear();
  // Checked before indexing: the JSON library throws on a member lookup in anything but an
  // object, and a lookup of a missing member would add it to the source written back.
  const auto member = [](const Json::Value& v, const char* key) { return v.get(key, Json::Value()); };
  if (!source.isObject() || !member(source, "layers").isArray()) return false;
  for (Json::Value& layer : source["layers"]) {
    if (!layer.isObject()) return false;
    if (!layer.isMember("objects")) continue;
    if (!layer["objects"].isArray()) return false;
    for (Json::Value& object : layer["objects"]) {
      if (!object.isObject()) return false;
      const Json::Value id = member(object, "id");
      if (!id.isInt() || id.asInt() != kHexGameId) continue;
      HexPuzzle puzzle;
      const Json::Value fields = member(object, "fields");
      if (!(fields.isNull() || fields.isObject()) || !Zarnith::deserializeJson(puzzle, fields)) return false;
      const std::string commands = plan_commands(puzzle, options);
      object["fields"]["commands"] = commands;
      games.push_back(play_commands(puzzle, commands));
    }
  }
  return true;
}

PlayResult play_commands(const HexPuzzle& puzzle, const std::string& commands) {
  const HexPuzzle p = normalised(puzzle);
  PlayResult res;
  STATE s = start_state(p);
  size_t unit = 0;
  res.halted = p.units.empty() || !spawn(s, p, 0);
  for (size_t i = 0; i < commands.size() && !res.halted; ++i) {
    const int cmd = hex_command_of(static_cast<unsigned char>(commands[i]));
    ++res.commands_used;
    if (s.can_move(cmd)) {
      s.do_move(cmd);
      continue;
    }
    res.rows_cleared += static_cast<int>(s.lock_unit().size());
    ++res.units_locked;
    res.halted = ++unit >= p.units.size() || !spawn(s, p, unit);
  }
  res.score = s.score;
  res.words = count_words(p.powerwords, commands);
  return res;
}

#include "engine/script/failure_report.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/logging.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FailureClock clock_now = &SteadySeconds;

// ---- what was told ----------------------------------------------------------------------------

// Times each failure came, by its key; the most recently seen first in `recent`.
struct ToldFailure {
  int times;
  std::list<std::string>::iterator at;
};
using ToldMap = std::unordered_map<std::string, ToldFailure>;
ToldMap told;
std::list<std::string> recent;
// Changes whenever a failure is added to `told` or taken from it.
uint64_t told_generation = 1;

// ---- how many lines may come ------------------------------------------------------------------

double tokens = kLinesAtOnce;
double refilled_at = -1;
long held_back = 0;
double counted_at = -1e9;

// A line that could not come at once, of an object none of whose lines was held back lately.
// Lines that wait are told first when lines may come, oldest first, unless their object fails
// again meanwhile, at a later moment of its level: then it is no quiet one.
struct WaitingLine {
  int handle;
  std::string key;
  std::string line;
};
std::list<WaitingLine> waiting;

// What is known of an object that failed, for as long as it lives (ForgetFailuresOf), by its
// handle (never reused).
struct ObjectFailures {
  int told = 0;  // distinct failures told
  // When a line of it was last held back: while that is lately and lines are scarce, its
  // lines wait behind the others, so that a flood of failing objects holds back itself.
  double held_at = -1e9;
  // Its lines in `waiting`, all said at one moment of its level (a run and the engine's lines
  // of its calls, the lines of the events its calls queued), at most kFailuresPerObject.
  std::vector<std::list<WaitingLine>::iterator> lines;
  float lines_at = 0;
};
// An object may be destroyed when the program ends, after the statics here: never freed.
std::unordered_map<int, ObjectFailures>& Objects() {
  static auto* objects = new std::unordered_map<int, ObjectFailures>;
  return *objects;
}

// An object none of whose lines was held back for this long is a quiet one again.
constexpr double kHeldLately = 2;

bool HeldLately(const ObjectFailures* object) {
  return object && refilled_at - object->held_at < kHeldLately;
}

void Refill() {
  const double now = clock_now();
  if (refilled_at >= 0) tokens = std::min<double>(kLinesAtOnce, tokens + (now - refilled_at) * kLinesPerSecond);
  refilled_at = now;
}

void Print(const std::string& line) {
  fprintf(stderr, "LUARUN: %s\n", line.c_str());
  ZN_LOG("LUA", "%s", line.c_str());
}

void Remember(const std::string& key);

void HoldBack(ObjectFailures* object) {
  ++held_back;
  if (object) object->held_at = refilled_at;
}

// The count of the lines held back comes at most every kCountEvery seconds, beside the others.
constexpr double kCountEvery = 2;

void TellCount() {
  if (held_back == 0 || refilled_at - counted_at < kCountEvery) return;
  Print(std::to_string(held_back) + " more script failures were not told");
  held_back = 0;
  counted_at = refilled_at;
}

// Tells the count of the lines held back, then the lines that wait, as many as may come.
void TellWhatWaits() {
  Refill();
  TellCount();
  while (tokens >= 1 && !waiting.empty()) {
    auto object = Objects().find(waiting.front().handle);
    if (object != Objects().end()) {
      auto& lines = object->second.lines;
      auto it = std::find(lines.begin(), lines.end(), waiting.begin());
      if (it != lines.end()) lines.erase(it);
    }
    WaitingLine first = std::move(waiting.front());
    waiting.pop_front();
    // Told meanwhile, of another object of the same name (numbers aside).
    if (told.count(first.key)) continue;
    tokens -= 1;
    Print(first.line);
    Remember(first.key);
    if (object != Objects().end()) ++object->second.told;
  }
}

// Whether a line of the object may come now: the count of those held back first, and the
// lines that wait come before it (a failure is told only after they were given their turn:
// telling them changes what was told).
bool MayTell(const ObjectFailures* object) {
  Refill();
  TellCount();
  return tokens >= 1 && waiting.empty() && !(tokens < kLinesAtOnce && HeldLately(object));
}

// Tells the line `line()` builds when it may come; false when it is held back.
template <class Line>
bool Tell(ObjectFailures* object, const Line& line) {
  if (!MayTell(object)) {
    HoldBack(object);
    return false;
  }
  tokens -= 1;
  Print(line());
  return true;
}

// An object that fails again, at a later moment of its level, while its lines wait is no
// quiet one: they are held back.
void FailsAgain(ObjectFailures* object, float at) {
  if (!object || object->lines.empty() || object->lines_at == at) return;
  for (auto line : object->lines) waiting.erase(line);
  held_back += static_cast<long>(object->lines.size());
  object->lines.clear();
  Refill();
  object->held_at = refilled_at;
}

// ---- the lines --------------------------------------------------------------------------------

std::string Who(GameObject* go) {
  if (!go) return "a script";
  const std::string& name = go->GetName();
  if (name.empty()) return "object of type " + std::to_string(go->GetId());
  std::string who = "object \"";
  AppendPrintable(who, name, kNameShown);
  return who + "\"";
}

std::string Where(Level* level) {
  if (!level) return "outside any level";
  if (!level->GetSource().empty()) return "in " + Printable(level->GetSource(), kNameShown);
  if (!level->GetLevelName().empty()) return "in level \"" + Printable(level->GetLevelName(), kNameShown) + "\"";
  return "in a level without a file";
}

// Numbers (a time, a count, a handle, the copy of an object) do not make a failure another one.
void AddFolded(std::string& key, std::string_view text, size_t most) {
  bool in_number = false;
  for (size_t i = 0; i < text.size() && i < most; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (!in_number) key += '#';
      in_number = true;
      continue;
    }
    // "0.25", "1e-05": the rest of the number
    if (in_number && std::strchr(".eE+-", c)) continue;
    in_number = false;
    key += c;
  }
}

// The run's label, and the engine function the script called when it is a line the engine said.
std::string FullLabel(const char* label, const char* function) {
  return function ? std::string(label) + ": " + function : std::string(label);
}

// " in FILE, LABEL": what follows the object in a line.
std::string Rest(Level* level, const char* label, const char* function) {
  return " " + Where(level) + ", " + FullLabel(label, function);
}

std::string Key(const std::string& who, const std::string& rest, std::string_view message) {
  std::string key;
  AddFolded(key, who, who.size());
  key += rest;
  key += '\n';
  AddFolded(key, message, kMessageShown);
  return key;
}

void Forget(ToldMap::iterator it) {
  recent.erase(it->second.at);
  told.erase(it);
  ++told_generation;
}

void Remember(const std::string& key) {
  if (told.size() >= kFailuresKept) Forget(told.find(recent.back()));
  recent.push_front(key);
  told.emplace(key, ToldFailure{1, recent.begin()});
  ++told_generation;
}

// ---- knowing a failure again --------------------------------------------------------------------
// A script that fails every step brings the same failure sixty times a second. Its key takes
// building (names and message folded); the parts it is built from are kept for the failures
// seen lately, so that one coming again is known by comparing them, and its entry in `told`
// is found again without a lookup while `told` has not changed.

// Of a name, what its line shows depends on: the first kNameShown bytes and whether there are
// more. A name from a hand-made file may be megabytes long.
struct NameShown {
  std::string head;
  void Set(std::string_view name) { head.assign(name.substr(0, kNameShown + 1)); }
  bool Is(std::string_view name) const { return name.substr(0, kNameShown + 1) == head; }
};

struct Memo {
  bool used = false;
  int handle = -1;
  bool has_go = false;
  int id = 0;
  NameShown name;
  bool has_level = false;
  NameShown source, level_name;
  std::string label;
  bool has_function = false;
  std::string function;
  std::string message;  // the part of it the key is made of
  std::string key;
  ToldMap::value_type* told = nullptr;
  uint64_t generation = 0;  // of `told` when `told` was found
};

constexpr size_t kMemos = 256;
Memo memos[kMemos];
bool know_by_parts = true;

void ForgetMemos() {
  for (Memo& m : memos) m = Memo();
}

bool Matches(const Memo& m, Level* level, GameObject* go, const char* label, const char* function,
             std::string_view message, int handle) {
  if (!m.used || m.handle != handle || m.has_go != (go != nullptr) || m.has_level != (level != nullptr) ||
      m.has_function != (function != nullptr) || m.message != message || m.label != label)
    return false;
  if (function && m.function != function) return false;
  if (level && (!m.source.Is(level->GetSource()) || !m.level_name.Is(level->GetLevelName()))) return false;
  return !go || (m.id == go->GetId() && m.name.Is(go->GetName()));
}

// The memo of this failure, made afresh (its key built) unless it is the one kept.
Memo& MemoOf(Level* level, GameObject* go, const char* label, const char* function, std::string_view message,
             int handle) {
  message = message.substr(0, kMessageShown);
  const size_t at = (std::hash<std::string_view>()(message) ^ (size_t(handle) * 0x9E3779B97F4A7C15ull) ^
                     reinterpret_cast<uintptr_t>(label) ^ (reinterpret_cast<uintptr_t>(function) << 1)) %
                    kMemos;
  Memo& m = memos[at];
  if (know_by_parts && Matches(m, level, go, label, function, message, handle)) return m;
  m.used = true;
  m.handle = handle;
  m.has_go = go != nullptr;
  m.id = go ? go->GetId() : 0;
  m.name.Set(go ? go->GetName() : std::string_view());
  m.has_level = level != nullptr;
  m.source.Set(level ? level->GetSource() : std::string_view());
  m.level_name.Set(level ? level->GetLevelName() : std::string_view());
  m.label = label;
  m.has_function = function != nullptr;
  m.function = function ? function : "";
  m.message.assign(message.data(), message.size());
  m.key = Key(Who(go), Rest(level, label, function), message);
  m.told = nullptr;
  m.generation = 0;
  return m;
}

// Whether the object may tell one more distinct failure; says so once when it may not.
bool ObjectMayTell(Level* level, GameObject* go, ObjectFailures* object) {
  if (!object || object->told + static_cast<int>(object->lines.size()) < kFailuresPerObject) return true;
  if (object->told == kFailuresPerObject && Tell(object, [&] {
        return Who(go) + " " + Where(level) + ": " + std::to_string(kFailuresPerObject) +
               " different failures told; its others are not";
      }))
    ++object->told;
  return false;
}

// Lines are built only when they are told, or when they wait.
void Report(Level* level, GameObject* go, const char* label, const char* function, std::string_view message) {
  const int handle = go ? go->GetHandle() : -1;
  ObjectFailures* object = handle >= 0 ? &Objects()[handle] : nullptr;
  const float at = level ? level->GetTime() : 0;
  FailsAgain(object, at);
  // Before `told` is looked at: telling them changes it.
  if (!waiting.empty()) TellWhatWaits();
  Memo& m = MemoOf(level, go, label, function, message, handle);
  if (m.generation != told_generation) {
    auto it = told.find(m.key);
    m.told = it == told.end() ? nullptr : &*it;
    m.generation = told_generation;
  }
  auto line = [&] {
    std::string line = Who(go) + Rest(level, label, function) + ": ";
    AppendPrintable(line, message, kMessageShown);
    return line;
  };
  if (m.told) {
    ToldFailure& failure = m.told->second;
    recent.splice(recent.begin(), recent, failure.at);
    if (++failure.times == kRepeatsRetold && !Tell(object, [&] {
          return line() + " (failed " + std::to_string(kRepeatsRetold) + " times; not told again)";
        }))
      --failure.times;  // told at the next one that may be
    return;
  }
  if (!ObjectMayTell(level, go, object)) return;
  if (MayTell(object)) {
    tokens -= 1;
    Print(line());
    Remember(m.key);
    if (object) ++object->told;
    return;
  }
  if (object && !HeldLately(object) && waiting.size() < kLinesWaiting) {
    for (auto waits : object->lines)
      if (waits->key == m.key) return;  // waits already
    object->lines.push_back(waiting.insert(waiting.end(), WaitingLine{handle, m.key, line()}));
    object->lines_at = at;
    return;
  }
  HoldBack(object);
}

// What the engine says while an event a script's call queued runs is that call's failure,
// told of its object while it lives.
void TellCallerLine(Level* level, const EventCaller& caller, const char* line, size_t size) {
  try {
    GameObject* go = level && caller.object >= 0 ? level->GetObjectByHandle(caller.object) : nullptr;
    Report(level, go, caller.run ? caller.run : "run", caller.function, std::string_view(line, size));
  } catch (...) {
    // Without the memory to tell it, the line is dropped; the engine goes on.
  }
}

const bool caller_teller_set = (Level::caller_teller = &TellCallerLine, true);

}  // namespace

void ReportScriptFailure(Level* level, GameObject* go, const char* label, const std::string& message) {
  Report(level, go, label ? label : "run", nullptr, message);
}

bool KnowFailuresByParts(bool on) {
  const bool before = know_by_parts;
  know_by_parts = on;
  return before;
}

void TellHeldBackFailures() {
  if (held_back != 0 || !waiting.empty()) TellWhatWaits();
}

void ForgetFailuresOf(int handle) {
  if (handle >= 0) Objects().erase(handle);
}

void ForgetScriptFailures() {
  told.clear();
  recent.clear();
  ++told_generation;
  ForgetMemos();
  Objects().clear();
  waiting.clear();
  tokens = kLinesAtOnce;
  refilled_at = -1;
  held_back = 0;
  counted_at = -1e9;
}

FailureClock SetFailureClock(FailureClock clock) {
  FailureClock before = clock_now;
  clock_now = clock ? clock : &SteadySeconds;
  refilled_at = -1;
  return before;
}

void EngineMessages::Take(const char* line, size_t size) noexcept {
  try {
    Report(level_, go_, run_label_ ? run_label_ : "run", function_, std::string_view(line, size));
  } catch (...) {
    // Without the memory to tell it, the line is dropped; the engine goes on.
  }
}

}  // namespace Zarnith

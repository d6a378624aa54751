#include "engine/script/failure_report.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <string_view>
#include <unordered_map>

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

// Distinct failures told of each object, by its handle (never reused), oldest first in `objects`.
std::unordered_map<int, int> told_of_object;
std::deque<int> objects;

// ---- how many lines may come ------------------------------------------------------------------

double tokens = kLinesAtOnce;
double refilled_at = -1;
long held_back = 0;
double counted_at = -1e9;

// Objects a line of which was held back, oldest first. While lines are scarce they wait behind
// the others: a flood of failing objects then holds back itself, and an object quiet until
// then is still told.
std::unordered_map<int, bool> waiting;
std::deque<int> waiting_order;

void Wait(int handle) {
  if (!waiting.emplace(handle, true).second) return;
  if (waiting_order.size() >= kObjectsKept) {
    waiting.erase(waiting_order.front());
    waiting_order.pop_front();
  }
  waiting_order.push_back(handle);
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

// The count of the lines held back comes at most every kCountEvery seconds, beside the others.
constexpr double kCountEvery = 2;

void TellCount() {
  if (held_back == 0 || refilled_at - counted_at < kCountEvery) return;
  Print(std::to_string(held_back) + " more script failures were not told");
  held_back = 0;
  counted_at = refilled_at;
}

// Tells the line `line()` builds when lines may come (the count of those held back first);
// false when it is held back. `handle` is the object's, or -1.
template <class Line>
bool Tell(int handle, const Line& line) {
  Refill();
  TellCount();
  const bool behind = handle >= 0 && tokens < kLinesAtOnce && waiting.count(handle);
  if (tokens < 1 || behind) {
    ++held_back;
    if (handle >= 0) Wait(handle);
    return false;
  }
  tokens -= 1;
  Print(line());
  return true;
}

// ---- the lines --------------------------------------------------------------------------------

std::string Who(GameObject* go) {
  if (!go) return "a script";
  std::string name = go->GetName();
  if (!name.empty()) return "object \"" + name + "\"";
  return "object of type " + std::to_string(go->GetId());
}

std::string Where(Level* level) {
  if (!level) return "outside any level";
  if (!level->GetSource().empty()) return "in " + level->GetSource();
  if (!level->GetLevelName().empty()) return "in level \"" + level->GetLevelName() + "\"";
  return "in a level without a file";
}

// One line of bounded length, whatever the script raised.
std::string OneLine(std::string_view message) {
  std::string line(message.substr(0, kMessageShown));
  for (char& c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (message.size() > kMessageShown) line += "...";
  return line;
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

// ---- knowing a failure again --------------------------------------------------------------------
// A script that fails every step brings the same failure sixty times a second. Its key takes
// building (names and message folded); the parts it is built from are kept for the failures
// seen lately, so that one coming again is known by comparing them, and its entry in `told`
// is found again without a lookup while `told` has not changed.

struct Memo {
  bool used = false;
  int handle = -1;
  bool has_go = false;
  int id = 0;
  std::string name;
  bool has_level = false;
  std::string source, level_name;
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
  if (level && (m.source != level->GetSource() || m.level_name != level->GetLevelName())) return false;
  return !go || (m.id == go->GetId() && m.name == go->GetName());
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
  m.name = go ? go->GetName() : std::string();
  m.has_level = level != nullptr;
  m.source = level ? level->GetSource() : std::string();
  m.level_name = level ? level->GetLevelName() : std::string();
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
bool ObjectMayTell(Level* level, GameObject* go) {
  if (!go) return true;
  const int handle = go->GetHandle();
  auto it = told_of_object.find(handle);
  if (it == told_of_object.end()) {
    if (objects.size() >= kObjectsKept) {
      told_of_object.erase(objects.front());
      objects.pop_front();
    }
    objects.push_back(handle);
    it = told_of_object.emplace(handle, 0).first;
  }
  if (it->second < kFailuresPerObject) return true;
  if (it->second == kFailuresPerObject && Tell(handle, [&] {
        return Who(go) + " " + Where(level) + ": " + std::to_string(kFailuresPerObject) +
               " different failures told; its others are not";
      }))
    ++it->second;
  return false;
}

// Lines are built only when they are told.
void Report(Level* level, GameObject* go, const char* label, const char* function, std::string_view message) {
  const int handle = go ? go->GetHandle() : -1;
  Memo& m = MemoOf(level, go, label, function, message, handle);
  if (m.generation != told_generation) {
    auto it = told.find(m.key);
    m.told = it == told.end() ? nullptr : &*it;
    m.generation = told_generation;
  }
  auto line = [&] { return Who(go) + Rest(level, label, function) + ": " + OneLine(message); };
  if (m.told) {
    ToldFailure& failure = m.told->second;
    recent.splice(recent.begin(), recent, failure.at);
    if (++failure.times == kRepeatsRetold && !Tell(handle, [&] {
          return line() + " (failed " + std::to_string(kRepeatsRetold) + " times; not told again)";
        }))
      --failure.times;  // told at the next one that may be
    return;
  }
  if (!ObjectMayTell(level, go)) return;
  if (!Tell(handle, line)) return;
  if (go) ++told_of_object[handle];
  if (told.size() >= kFailuresKept) Forget(told.find(recent.back()));
  recent.push_front(m.key);
  told.emplace(m.key, ToldFailure{1, recent.begin()});
  ++told_generation;
}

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
  if (held_back == 0) return;
  Refill();
  TellCount();
}

void ForgetScriptFailures() {
  told.clear();
  recent.clear();
  ++told_generation;
  ForgetMemos();
  told_of_object.clear();
  objects.clear();
  tokens = kLinesAtOnce;
  refilled_at = -1;
  held_back = 0;
  counted_at = -1e9;
  waiting.clear();
  waiting_order.clear();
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

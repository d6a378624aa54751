#include "engine/script/failure_report.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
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
std::unordered_map<std::string, ToldFailure> told;
std::list<std::string> recent;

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

// Tells the line when lines may come (the count of those held back first); false when it is
// held back. `handle` is the object's, or -1.
bool Tell(const std::string& line, int handle) {
  Refill();
  TellCount();
  const bool behind = handle >= 0 && tokens < kLinesAtOnce && waiting.count(handle);
  if (tokens < 1 || behind) {
    ++held_back;
    if (handle >= 0) Wait(handle);
    return false;
  }
  tokens -= 1;
  Print(line);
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
std::string OneLine(const std::string& message) {
  std::string line = message.substr(0, kMessageShown);
  for (char& c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (message.size() > kMessageShown) line += "...";
  return line;
}

// Numbers (a time, a count, a handle, the copy of an object) do not make a failure another one.
void AddFolded(std::string& key, const std::string& text, size_t most) {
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

std::string Key(const std::string& who, const std::string& rest, const std::string& message) {
  std::string key;
  AddFolded(key, who, who.size());
  key += rest;
  key += '\n';
  AddFolded(key, message, kMessageShown);
  return key;
}

void Forget(std::unordered_map<std::string, ToldFailure>::iterator it) {
  recent.erase(it->second.at);
  told.erase(it);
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
  if (it->second == kFailuresPerObject &&
      Tell(Who(go) + " " + Where(level) + ": " + std::to_string(kFailuresPerObject) +
               " different failures told; its others are not",
           handle))
    ++it->second;
  return false;
}

}  // namespace

void ReportScriptFailure(Level* level, GameObject* go, const char* label,
                         const std::string& message) {
  const int handle = go ? go->GetHandle() : -1;
  const std::string who = Who(go);
  const std::string rest = " " + Where(level) + ", " + (label ? label : "run");
  const std::string key = Key(who, rest, message);
  auto it = told.find(key);
  if (it != told.end()) {
    recent.splice(recent.begin(), recent, it->second.at);
    if (++it->second.times == kRepeatsRetold &&
        !Tell(who + rest + ": " + OneLine(message) + " (failed " + std::to_string(kRepeatsRetold) +
                  " times; not told again)",
              handle))
      --it->second.times;  // told at the next one that may be
    return;
  }
  if (!ObjectMayTell(level, go)) return;
  if (!Tell(who + rest + ": " + OneLine(message), handle)) return;
  if (go) ++told_of_object[handle];
  if (told.size() >= kFailuresKept) Forget(told.find(recent.back()));
  recent.push_front(key);
  told.emplace(key, ToldFailure{1, recent.begin()});
}

void TellHeldBackFailures() {
  if (held_back == 0) return;
  Refill();
  TellCount();
}

void ForgetScriptFailures() {
  told.clear();
  recent.clear();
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
    std::string label = std::string(run_label_ ? run_label_ : "run") + ": " + function_;
    ReportScriptFailure(level_, go_, label.c_str(), std::string(line, size));
  } catch (...) {
    // Without the memory to tell it, the line is dropped; the engine goes on.
  }
}

}  // namespace Zarnith

#include "engine/script/failure_report.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "engine/script/script.h"

namespace Zarnith {

namespace {

// Times each failure came, by its key.
std::unordered_map<std::string, int> told;
// Distinct failures told of each object, by its handle (never reused).
std::unordered_map<int, int> told_of_object;
constexpr size_t kObjectsKept = 10000;
bool overflow_said = false;

// ---- what the engine prints during a script's call ---------------------------------------

struct Caller {
  Level* level;
  GameObject* go;
  std::string label;  // "<run label>: <function>"
};
std::vector<Caller> callers;
// Printed since the innermost call began, or since a call inside it ended.
std::string printed;
constexpr size_t kPrintedKept = 64 * 1024;
FILE* sink = nullptr;
// Where standard error went before the outermost call.
FILE* real_stderr = nullptr;

ssize_t Keep(void*, const char* text, size_t size) {
  if (printed.size() < kPrintedKept) printed.append(text, std::min(size, kPrintedKept - printed.size()));
  return static_cast<ssize_t>(size);
}

// One stream for the program's life: whatever holds on to it never holds a closed one.
FILE* Sink() {
  if (!sink) {
    cookie_io_functions_t io{};
    io.write = &Keep;
    sink = fopencookie(nullptr, "w", io);
    if (sink) setvbuf(sink, nullptr, _IONBF, 0);
  }
  return sink;
}

FILE* Out() { return callers.empty() ? stderr : real_stderr; }

void TellPrinted() {
  if (printed.empty() || callers.empty()) return;
  std::string text;
  text.swap(printed);
  const Caller& c = callers.back();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) ReportScriptFailure(c.level, c.go, c.label.c_str(), text.substr(at, end - at));
    at = end + 1;
  }
}

// ---- telling ------------------------------------------------------------------------------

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

// Numbers in a message (a time, a count, a handle) do not make a failure another one.
std::string Key(const std::string& head, const std::string& message) {
  std::string key = head + '\n';
  bool in_number = false;
  for (char c : message.substr(0, kMessageShown)) {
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
  return key;
}

void Tell(const std::string& line) {
  fprintf(Out(), "LUARUN: %s\n", line.c_str());
  ZN_LOG("LUA", "%s", line.c_str());
}

void TellOverflow() {
  if (!overflow_said) Tell("too many different script failures; no more new ones are told");
  overflow_said = true;
}

// Whether the object may tell one more distinct failure; says so once when it may not.
bool ObjectMayTell(Level* level, GameObject* go) {
  if (!go) return true;
  auto it = told_of_object.find(go->GetHandle());
  if (it == told_of_object.end()) {
    if (told_of_object.size() >= kObjectsKept) {
      TellOverflow();
      return false;
    }
    it = told_of_object.emplace(go->GetHandle(), 0).first;
  }
  if (it->second < kFailuresPerObject) {
    ++it->second;
    return true;
  }
  if (it->second == kFailuresPerObject) {
    Tell(Who(go) + " " + Where(level) + ": " + std::to_string(kFailuresPerObject) +
         " different failures told; its others are not");
    ++it->second;
  }
  return false;
}

}  // namespace

void ReportScriptFailure(Level* level, GameObject* go, const char* label,
                         const std::string& message) {
  std::string head = Who(go) + " " + Where(level) + ", " + (label ? label : "run");
  std::string key = Key(head, message);
  auto it = told.find(key);
  if (it == told.end()) {
    if (told.size() >= kFailuresKept) {
      TellOverflow();
      return;
    }
    if (!ObjectMayTell(level, go)) return;
    told.emplace(key, 1);
    Tell(head + ": " + OneLine(message));
    return;
  }
  if (++it->second == kRepeatsRetold)
    Tell(head + ": " + OneLine(message) + " (failed " + std::to_string(kRepeatsRetold) +
         " times; not told again)");
}

void ForgetScriptFailures() {
  told.clear();
  told_of_object.clear();
  overflow_said = false;
}

EngineMessages::EngineMessages(const char* function) {
  FILE* s = Sink();
  if (!s) return;
  active_ = true;
  if (callers.empty()) {
    real_stderr = stderr;
    stderr = s;
  } else {
    TellPrinted();
  }
  const char* run = CurrentRunLabel();
  callers.push_back({System::cur_level, System::cur_object, std::string(run ? run : "run") + ": " + function});
}

EngineMessages::~EngineMessages() {
  if (!active_) return;
  TellPrinted();
  callers.pop_back();
  if (callers.empty()) stderr = real_stderr;
}

}  // namespace Zarnith

#include "engine/script/failure_report.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/core/logging.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

namespace {

// Times each failure came, by its key.
std::unordered_map<std::string, int> told;
bool overflow_said = false;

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
  fprintf(stderr, "LUARUN: %s\n", line.c_str());
  ZN_LOG("LUA", "%s", line.c_str());
}

}  // namespace

void ReportScriptFailure(Level* level, GameObject* go, const char* label,
                         const std::string& message) {
  std::string head = Who(go) + " " + Where(level) + ", " + (label ? label : "run");
  std::string key = Key(head, message);
  auto it = told.find(key);
  if (it == told.end()) {
    if (told.size() >= kFailuresKept) {
      if (!overflow_said) Tell("too many different script failures; no more new ones are told");
      overflow_said = true;
      return;
    }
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
  overflow_said = false;
}

}  // namespace Zarnith

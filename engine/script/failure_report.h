#pragma once
#include <string>

namespace Zarnith {

class GameObject;
class Level;

// Every failed run of a script goes through here. A script that fails on every step would
// fill standard error sixty lines a second, so each distinct failure (the object, its level,
// the run's label and the message, numbers aside) is told once as
//   LUARUN: object "manager" in data/levels/x.lev, update: script:3: boom
// and once more when it has come back kRepeatsRetold times, with that count. `go` and
// `level` may be null.
void ReportScriptFailure(Level* level, GameObject* go, const char* label, const std::string& message);

// Forgets what was told (a new interpreter state starts afresh).
void ForgetScriptFailures();

constexpr int kRepeatsRetold = 300;
// Distinct failures kept in mind; beyond them new ones are dropped, said once.
constexpr size_t kFailuresKept = 1000;
// A message is cut to this many bytes in the line.
constexpr size_t kMessageShown = 1000;

}  // namespace Zarnith

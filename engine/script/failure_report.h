#pragma once
#include <string>

namespace Zarnith {

class GameObject;
class Level;

// Every failed run of a script goes through here, and so does every line the engine prints
// while a script's call into it runs (EngineMessages). A script that fails on every step would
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
// Distinct failures one object tells (an object lives in one level); one more line says that
// the rest are not told.
constexpr int kFailuresPerObject = 10;
// A message is cut to this many bytes in the line.
constexpr size_t kMessageShown = 1000;

// While one lives, what the engine prints on standard error is a failure of the script that
// called `function` (the current object's, in its current run):
//   LUARUN: object "keeper" in data/levels/x.lev, on_notify: delete_object: Attempted ...
// Calls nest (a notified object's script calls the engine in turn): a line goes to the
// innermost call running when it was printed.
class EngineMessages {
 public:
  explicit EngineMessages(const char* function);
  ~EngineMessages();
  EngineMessages(const EngineMessages&) = delete;
  EngineMessages& operator=(const EngineMessages&) = delete;

 private:
  bool active_ = false;
};

}  // namespace Zarnith

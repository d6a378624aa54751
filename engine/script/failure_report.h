#pragma once
#include <string>

#include "engine/core/message.h"

namespace Zarnith {

class GameObject;
class Level;

// Every failed run of a script goes through here, and so does every line the engine says
// while a script's call into it runs (EngineMessages), or later for it (a timed event the call
// queued). A script that fails on every step would fill standard error sixty lines a second,
// so each distinct failure (the object, its level, the run's label and the message, numbers in
// the object's name and the message aside) is told once as
//   LUARUN: object "manager" in data/levels/x.lev, update: script:3: boom
// and once more when it has come back kRepeatsRetold times, with that count. `go` and
// `level` may be null. Names and the message are shown Printable (message.h): one failure is
// one line.
//
// However many objects fail, the lines stay few: kLinesAtOnce may come at once, then
// kLinesPerSecond; what is held back is counted, and the count told every two seconds at most
// ("LUARUN: 1234 more script failures were not told"). An object a line of which was held back
// lately waits behind the others while lines are scarce, so that a flood holds back itself. The
// lines of any other object wait their turn when they cannot come at once, and are told before
// any later one, unless the object fails again meanwhile (at a later moment of its level): so
// the failure of a quiet object is told.
void ReportScriptFailure(Level* level, GameObject* go, const char* label, const std::string& message);

// Whether a failure that came lately is known again by the parts its key is made of, without
// building the key (on by default); off, every failure is keyed afresh, the plain way that is
// kept to compare with. Answers the one before.
bool KnowFailuresByParts(bool on);

// Tells how many lines were held back, once lines may come again (the runner asks after every
// run, so that the count comes also when nothing fails any more).
void TellHeldBackFailures();

// Forgets what was told and held back (a new interpreter state starts afresh).
void ForgetScriptFailures();

// An object is destroyed: what was known of its failures is forgotten (a line of it that
// waits is still told).
void ForgetFailuresOf(int handle);

constexpr int kRepeatsRetold = 300;
// Distinct failures kept in mind: beyond them the ones seen longest ago are forgotten (and
// told again should they come back).
constexpr size_t kFailuresKept = 1000;
// Lines of quiet objects that wait their turn at most; past them a line is held back.
constexpr size_t kLinesWaiting = 1000;
// Distinct failures one object tells (an object lives in one level); one more line says that
// the rest are not told.
constexpr int kFailuresPerObject = 10;
// Of an object's name and a level's file, and of a message, what a line shows at most.
constexpr size_t kNameShown = 256;
constexpr size_t kMessageShown = 1000;
constexpr int kLinesAtOnce = 40;
constexpr int kLinesPerSecond = 6;

// The clock the lines are spread over, in seconds (tests step their own); null: the steady
// clock. Answers the one before.
using FailureClock = double (*)();
FailureClock SetFailureClock(FailureClock clock);

// While one lives, what the engine says on this thread is a failure of the script that called
// `function` (`level` and `go` current, in the run labelled `run_label`):
//   LUARUN: object "keeper" in data/levels/x.lev, on_notify: delete_object: Attempted ...
// Calls nest (a notified object's script calls the engine in turn): a line goes to the
// innermost call running when it was said. Making and dropping one costs a few stores.
class EngineMessages final : public IMessageRoute {
 public:
  EngineMessages(Level* level, GameObject* go, const char* run_label, const char* function) noexcept
      : level_(level), go_(go), run_label_(run_label), function_(function), scope_(this) {}
  EngineMessages(const EngineMessages&) = delete;
  EngineMessages& operator=(const EngineMessages&) = delete;

  void Take(const char* line, size_t size) noexcept override;

 private:
  Level* level_;
  GameObject* go_;
  const char* run_label_;
  const char* function_;
  MessageRouteScope scope_;
};

}  // namespace Zarnith

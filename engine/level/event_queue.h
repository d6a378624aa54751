#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zarnith {

class ILevel;

// The script's call that queued an event: the object whose script made it (its handle, -1 for
// none), the run and the function, all as the reporter of script failures names them (static
// strings). What the engine says while the event runs is told as that call's failure.
struct EventCaller {
  int object = -1;
  const char* run = nullptr;
  const char* function = nullptr;  // null: no script's call queued it
};

// A timed level event. Objects are named by handle, looked up when the event fires, so an
// event never reaches an object that was destroyed meanwhile.
struct LevelEvent {
  enum Type : uint32_t { kSetState = 0, kNotify = 1, kSoundFadeout = 2, kLoadState = 3 };

  LevelEvent() = default;
  LevelEvent(uint32_t type_, float time_) : time(time_), type(type_) {}
  LevelEvent(float time_, int sender_, int target_, uint32_t code, uint32_t extra_)
      : time(time_), type(kNotify), sender(sender_), target(target_), value(code), extra(extra_) {}

  float time = 0;
  uint32_t type = 0;
  int sender = -1;
  int target = -1;
  uint32_t value = 0;
  uint32_t extra = 0;
  // A notification may name its target instead: the object target_name of the level
  // level_name (the queuing level when empty), both found when it falls due.
  std::string level_name;
  std::string target_name;
  EventCaller caller;
};

// A binary heap on time, earliest on top. Ties are settled by the heap moves alone (not by
// the order of adding): a pushed event rises past strictly later parents only, and taking
// the top moves the earlier child up into the hole (the right one on equal times).
class EventQueue {
 public:
  void Push(const LevelEvent& e);
  LevelEvent Pop();
  const LevelEvent& Top() const { return heap_.front(); }
  bool Empty() const { return heap_.empty(); }
  size_t Size() const { return heap_.size(); }
  void Clear() { heap_.clear(); }

 private:
  void SiftUp(size_t hole, const LevelEvent& e);
  std::vector<LevelEvent> heap_;
};

}  // namespace Zarnith

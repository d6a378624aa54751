#pragma once
#include <cstdint>

#include "engine/object/gameobject.h"

namespace Zarnith {

class ReadStream;
class WriteStream;

// A numbered state machine with a clock, mixed in beside GameObject. Requests take effect at the
// owner's next UpdateStated, so every object sees one state for the whole frame.
class Stated {
 public:
  explicit Stated(uint32_t initial)
      : state_(initial), new_state_(initial), initial_state_(initial) {}
  virtual ~Stated() = default;

  uint32_t GetState() const { return state_; }
  uint32_t GetImmediateState() const { return new_state_; }
  float GetStateTime() const { return state_time_; }
  uint32_t GetInitialState() const { return initial_state_; }

  // The handler sees the committed state as the old one, and only for a new request.
  void SetState(uint32_t s);
  // Commits the request; the frame of a change counts as time 0.
  void UpdateStated(float dt);

  // The saved-state record of every user: the requested state, committed at once on load.
  void SaveStated(WriteStream* s) const;
  void LoadStated(ReadStream* s);

  // Adds "state_", "new_state_" and "state_time_" to the owner's description.
  template <class C>
  void DescribeStated(C* owner) {
    owner->AddField("state_", &Stated::state_, true, initial_state_);
    owner->AddField("new_state_", &Stated::new_state_, true, initial_state_);
    owner->AddField("state_time_", &Stated::state_time_, true, 0.0f);
  }

 protected:
  virtual void StateChangeHandler(uint32_t old_state, uint32_t new_state);

  uint32_t state_;
  uint32_t new_state_;
  const uint32_t initial_state_;
  float state_time_ = 0;
};

}  // namespace Zarnith

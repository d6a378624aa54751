/*
 * Keeps a requested state beside the committed one, which follows it in UpdateStated.
 */
#include "testbed/basicgameobjects/stated.h"

#include "engine/io/stream.h"

namespace Zarnith {

void Stated::SetState(uint32_t s) {
  if (s != new_state_) StateChangeHandler(state_, s);
  // Written after the handler, so a request made inside it is overwritten by s.
  new_state_ = s;
}

void Stated::UpdateStated(float dt) {
  if (state_ == new_state_)
    state_time_ += dt;
  else
    state_time_ = 0;
  state_ = new_state_;
}

void Stated::SaveStated(WriteStream* s) const { s->WriteU32(new_state_); }

void Stated::LoadStated(ReadStream* s) {
  SetState(s->ReadU32());
  UpdateStated(0);
}

void Stated::StateChangeHandler(uint32_t, uint32_t) {}

}  // namespace Zarnith

/*
 * Queues timed events for a level, runs them once the level's clock reaches them, and advances the
 * level step by step. The Add functions stamp an event with time_ plus a delay and push it to
 * events_. Update hands the due ones to RunEvent before it updates the layers, so objects see
 * their effects in the same step. Targets are stored as handles or names and looked up only when
 * the event runs.
 */
#include <cstring>
#include <optional>

#include "engine/collision/world.h"
#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/core/system.h"
#include "engine/level/level.h"
#include "engine/level/engine_services.h"
#include "engine/object/gameobject.h"
#include "engine/sound/sound.h"

namespace Zarnith {

// ---- events -------------------------------------------------------------------------------

void Level::AddLevelStateEvent(float delay, uint32_t state, const EventCaller& caller) {
  LevelEvent e(LevelEvent::kSetState, time_ + delay);
  e.value = state;
  e.caller = caller;
  events_.Push(e);
}

// Keeps handles, not pointers, because either object may be destroyed before the event runs. A
// null sender is stored as -1, which FindByHandle turns back into null.
void Level::AddNotifyEvent(float delay, GameObject* sender, GameObject* target, uint32_t code,
                           uint32_t extra, const EventCaller& caller) {
  if (!target) return;
  LevelEvent e(time_ + delay, sender ? sender->handle : -1, target->handle, code, extra);
  e.caller = caller;
  events_.Push(e);
}

// A non-empty target_name is what makes RunEvent search by name, so the handle stays -1. An empty
// level_name means this level.
void Level::AddNotifyEvent(float delay, GameObject* sender, const std::string& level_name,
                           const std::string& target_name, uint32_t code, uint32_t extra) {
  if (target_name.empty()) return;
  LevelEvent e(time_ + delay, sender ? sender->handle : -1, -1, code, extra);
  e.level_name = level_name;
  e.target_name = target_name;
  events_.Push(e);
}

void Level::AddSoundFadeoutEvent(float delay, float fade_time, const EventCaller& caller) {
  LevelEvent e(LevelEvent::kSoundFadeout, time_ + delay);
  // Carries the bits of the float in the integer field; plain assignment would cut 0.5 to 0.
  // RunEvent copies them back the same way.
  std::memcpy(&e.value, &fade_time, sizeof fade_time);
  e.caller = caller;
  events_.Push(e);
}

void Level::AddLoadStateEvent(float delay) {
  events_.Push(LevelEvent(LevelEvent::kLoadState, time_ + delay));
}

Level::CallerTeller Level::caller_teller = nullptr;

namespace {

// While an event a script's call queued runs, what the engine says goes to that call.
class CallerMessages final : public IMessageRoute {
 public:
  CallerMessages(Level* level, const EventCaller& caller) : level_(level), caller_(caller), scope_(this) {}
  void Take(const char* line, size_t size) noexcept override {
    Level::caller_teller(level_, caller_, line, size);
  }

 private:
  Level* level_;
  EventCaller caller_;
  // Declared last, so it is built after level_ and caller_ and destroyed before them.
  MessageRouteScope scope_;
};

}  // namespace

// Handles are unique in the process, so an object of another level is found through the
// engine; a destroyed object is found nowhere.
GameObject* Level::FindByHandle(int handle) {
  if (handle == -1) return nullptr;
  GameObject* go = GetObjectByHandle(handle);
  if (!go && engine_) go = engine_->GetObjectByHandle(handle);
  return go;
}

GameObject* Level::FindNamedTarget(const LevelEvent& e) {
  Level* where = e.level_name.empty() ? this : GetNamedLevel(e.level_name.c_str());
  if (!where || !where->HasNamedObject(e.target_name.c_str())) return nullptr;
  return where->GetNamedObject(e.target_name.c_str());
}

void Level::RunEvent(const LevelEvent& e) {
  // What the engine says meanwhile is the failure of the script's call that queued the event.
  std::optional<CallerMessages> told;
  // The optional lives until the function returns, so the route covers the whole switch. Take
  // calls caller_teller unchecked, hence the test here.
  if (e.caller.function && caller_teller) told.emplace(this, e.caller);
  switch (e.type) {
    case LevelEvent::kSetState:
      SetState(e.value);
      break;
    case LevelEvent::kNotify:
      // A target that is gone by now drops the notification; the sender may arrive as null.
      if (GameObject* target = e.target_name.empty() ? FindByHandle(e.target) : FindNamedTarget(e))
        target->ProcessNotification(FindByHandle(e.sender), e.value, e.extra);
      break;
    case LevelEvent::kSoundFadeout: {
      float fade;
      std::memcpy(&fade, &e.value, sizeof fade);
      sound_group_->FadeOut(fade);
      break;
    }
    case LevelEvent::kLoadState:
      LoadObjectsState();
      ProcessDestroyedList();
      break;
    default:
      ZN_FAIL("!\"unknown event type\"");
  }
}

// ---- update -------------------------------------------------------------------------------

void Level::Update(float dt) {
  // A skipped step leaves due events queued. The loop compares with time_ before dt is added, and
  // an event queued with zero delay by a running event still runs in this loop.
  if (dt == 0 || suspended_) return;
  while (!events_.Empty() && !(time_ < events_.Top().time)) RunEvent(events_.Pop());
  ProcessAddedList();
  for (uint32_t i = 0; i < n_layers_; ++i) {
    current_layer_ = i;
    layers_[i].objects->Update(dt, this);
    layers_[i].world->Update(dt);
  }
  current_layer_ = n_layers_ - 1;
  ProcessDestroyedList();
  time_ += dt;
  // Must come before was_updated_ is set, so only the first step that isn't skipped records the
  // time.
  if (!was_updated_) first_update_real_time_ = System::GetRealTime();
  was_updated_ = true;
  invalidated_ = false;
}

void Level::AdvanceSound(float dt) {
  ForEachObject([dt](GameObject* go) { go->AdvanceSound(dt); });
}

void* Level::Play(uint32_t sound_id, bool loop, float volume, float start_time) {
  // One-shot sounds are dropped while the engine is quiet, so callers can get null; loops still
  // reach the group.
  if (engine_ && engine_->IsQuiet() && !loop) return nullptr;
  return sound_group_->Play(sound_id, loop, volume, start_time);
}

void Level::SetSuspended(bool b) {
  suspended_ = b;
  // Resuming the level doesn't unpause its sounds while the engine is quiet.
  sound_group_->SetPaused(b || (engine_ && engine_->IsQuiet()));
}

}  // namespace Zarnith

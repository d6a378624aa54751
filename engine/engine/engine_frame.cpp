#include "engine/engine/engine.h"
#include "engine/input/input.h"
#include "engine/level/level.h"
#include "engine/render/renderer.h"
#include "engine/script/guards.h"
#include "engine/sound/sound.h"

namespace Zarnith {

void Engine::SetClock(FrameClock* clock) { clock_ = clock ? clock : &default_clock_; }

void Engine::SkipTime() { last_ticks_ = clock_->Ticks(); }

bool Engine::Process(bool no_render, bool force_step) {
  uint32_t now = clock_->Ticks();
  if (first_frame_)
    first_frame_ = false;
  else
    accumulator_ += static_cast<float>(now - last_ticks_) * kTickScale;
  if (force_step) accumulator_ = kStep;
  last_ticks_ = now;
  if (info_.pause_unrendered && !last_frame_drawn_) SuspendUnrendered();

  int steps = 0;
  {
    // The scripts of the frame's steps (one, or two when it catches up) share one budget, so
    // that however many objects a level runs scripts for, a frame ends soon after it.
    ScriptStep scripts;
    while (accumulator_ >= kStep && steps < kMaxStepsPerCall) {
      Step();
      ++steps;
      if (focus_ && positions_.count(focus_) && focus_->GetState() != 0) break;
    }
  }
  if (accumulator_ >= kStep) accumulator_ = kCatchUp;
  if (no_render) return steps > 0;
  if (steps > 0)
    last_frame_drawn_ = ReRender();
  else
    clock_->Delay(1);
  return steps > 0;
}

void Engine::Step() {
  renderer_->DebugClear();
  input_->update();
  sound_->Update(kStep);
  levels_->Update(kStep);
  input_->clearKeys();
  if (input_->isJustPressed(kDebugKey)) debug_ = !debug_;
  renderer_->SetEnabled(debug_);
  accumulator_ -= kStep;
}

void Engine::SuspendUnrendered() {
  if (levels_->IsAllSuspended()) return;
  levels_->SuspendAll(true);
  unrendered_suspension_ = true;
}

bool Engine::ReRender() {
  if (first_frame_ || !renderer_->BeginFrame()) return false;
  // Levels held only because nothing could be drawn run again once drawing works.
  if (unrendered_suspension_) {
    levels_->SuspendAll(false);
    unrendered_suspension_ = false;
  }
  renderer_->SetU32(kRKeyWireframe, wireframe_ ? 1 : 0);
  for (Level* level : levels_->GetLevels())
    if (!focus_only_ || level == focus_) level->Render();
  renderer_->EndFrame();
  return true;
}

uint32_t Engine::SetParam(uint32_t code, uint32_t value) {
  bool on = value != 0;
  switch (code) {
    case kParamFocusOnly:
      focus_only_ = on;
      return 0;
    case kParamWireframe:
      wireframe_ = on;
      return 0;
    case kParamDebug:
      debug_ = on;
      renderer_->SetEnabled(debug_);
      return 0;
    case kParamQuiet:
      quiet_ = on;
      levels_->Resuspend();
      return 0;
    default:
      return 1;
  }
}

}  // namespace Zarnith

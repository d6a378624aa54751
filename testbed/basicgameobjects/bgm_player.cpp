/*
 * Keeps one looping music stream playing for as long as the object lives. Update does the
 * starting, and a set channel_ turns its later calls into no-ops. CleanUp stops the stream and
 * resets the state, so a later Update can start it again; the destructor calls it too.
 */
#include "testbed/basicgameobjects/bgm_player.h"

#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "engine/sound/sound.h"

namespace Zarnith {

namespace {
}  // namespace

GOBGMPlayer::~GOBGMPlayer() { CleanUp(); }

bool GOBGMPlayer::Describe() {
  if (!GONonVisual::Describe()) return false;
  SetName("GOBGMPlayer");
  AddField("res_id", &GOBGMPlayer::res_id, false, Json::Value(""), ZNRESCLASS_SOUND_STREAM);
  AddField("volume", &GOBGMPlayer::volume, false, 0.5f);
  AddField("offset", &GOBGMPlayer::offset, false, 0.0f);
  return true;
}

void GOBGMPlayer::Update(float) {
  if (channel_ || !level || !res_id.IsSet()) return;
  ResourceManager& resources = ResourceManager::GetInstance();
  // The sound group would play the fallback sound in place of a stream that failed to load.
  if (res_id.id < resources.GetResCount() &&
      resources.GetEntry(res_id).state == ResourceEntry::kFailed) {
    // Update comes back here on each call while the stream is failed, so the flag limits the
    // message to one until CleanUp resets it.
    if (!reported_missing_)
      EngineMessage("GOBGMPlayer: music \"%s\" is missing, nothing plays\n",
                    res_id.GetName().c_str());
    reported_missing_ = true;
    return;
  }
  // A negative, infinite or NaN offset starts the track at its beginning.
  const float start = offset > 0 && std::isfinite(offset) ? offset : 0.0f;
  channel_ = static_cast<Level*>(level)->Play(res_id, true, volume, start);
}

void GOBGMPlayer::CleanUp() {
  reported_missing_ = false;
  if (!channel_) return;
  if (level)
    if (SoundEngine* sound = static_cast<Level*>(level)->GetSoundEngine()) sound->Stop(channel_);
  // Forgetting the channel makes a second CleanUp harmless, as when the destructor follows an
  // explicit call.
  channel_ = nullptr;
}

void GOBGMPlayer::AdvanceSound(float dt) {
  if (!channel_) return;
  EngineMessage("BGM::AdvanceSound: %f\n", static_cast<double>(dt));
  if (level)
    if (SoundEngine* sound = static_cast<Level*>(level)->GetSoundEngine()) sound->Seek(channel_, dt, false);
}

}  // namespace Zarnith

#pragma once
// The engine's sound engine over its own mixer (engine/sound/mixer.h).
#include <list>

#include "engine/sound/mixer.h"
#include "engine/sound/sound.h"

namespace Zarnith {

class FileSystem;
class SoundEngineFMOD;

// The file system that sound data is read through; set by SoundEngineFMOD::Create.
extern FileSystem* pFileSystem;

// Sound file access over pFileSystem; the handle is the open ReadStream.
MixResult FMODOpenCallback(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
MixResult FMODCloseCallback(void* handle, void* userdata);
MixResult FMODReadCallback(void* handle, void* buffer, unsigned size, unsigned* bytes_read, void* userdata);
MixResult FMODSeekCallback(void* handle, unsigned position, void* userdata);

// A loaded sample or stream; both answer resource type 1.
class ZNResSound : public ZNResource {
 public:
  explicit ZNResSound(MixSound* sound) : sound(sound) {}
  ~ZNResSound() override;
  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_SOUND_STREAM; }
  MixSound* GetSound() const { return sound; }

 private:
  MixSound* sound;
};

class SoundChannelGroupFMOD : public SoundChannelGroup {
 public:
  ~SoundChannelGroupFMOD() override;
  void* Play(uint32_t sound_id, bool loop, float volume, float start_time) override;
  // A fade already running or finished is left alone until ResetVolume.
  void FadeOut(float seconds) override;
  void ResetVolume() override;
  void SetPaused(bool paused) override;

  // 0 none, 1 fading, 2 faded out.
  uint32_t GetFadeoutState() const { return fadeout_state; }
  MixGroup* GetGroup() const { return group; }

 private:
  friend class SoundEngineFMOD;
  SoundChannelGroupFMOD(SoundEngineFMOD* engine, MixGroup* group);
  void StepFade(float dt);

  SoundEngineFMOD* engine;
  MixGroup* group;
  std::list<SoundChannelGroupFMOD*>::iterator link;
  uint32_t fadeout_state = 0;
  float fade_left = 0;
  float fade_time = 0;
};

class SoundEngineFMOD : public SoundEngine {
 public:
  // Null when the sound system cannot be started. Without a sound card the engine is made
  // anyway and plays silently. Tests pass MixOutput::Manual and run the mixer themselves.
  static SoundEngineFMOD* Create(FileSystem* fs, MixOutput output = MixOutput::Device);
  ~SoundEngineFMOD() override;

  void Update(float dt) override;
  ZNResource* LoadResource(const char* path, uint32_t mode) override;
  void Stop(void* channel) override;
  void Seek(void* channel, float seconds, bool absolute) override;
  SoundChannelGroup* CreateSoundChannelGroup() override;

  MixSystem& GetMixer() { return mixer; }
  static MixChannel ToChannel(void* handle) { return reinterpret_cast<MixChannel>(handle); }

 private:
  friend class SoundChannelGroupFMOD;
  SoundEngineFMOD() = default;
  bool Start(MixOutput output);
  void* PlayInGroup(MixSound* sound, MixGroup* group, bool loop, float volume, float start_time);

  MixSystem mixer;
  std::list<SoundChannelGroupFMOD*> groups;
};

}  // namespace Zarnith

#pragma once
#include <cstdint>

#include "engine/resource/resource.h"

namespace Zarnith {

class FileSystem;

// Load modes of SoundEngine::LoadResource.
constexpr uint32_t kSoundLoadStream = 0;  // decoded while playing (resource class 1)
constexpr uint32_t kSoundLoadSample = 1;  // decoded into memory (resource class 0)

// The sounds a level plays, faded, restored and paused as a whole. Channel handles stay
// safe to pass back after their sound has ended.
class SoundChannelGroup {
 public:
  virtual ~SoundChannelGroup() = default;
  // A negative volume keeps the sound's default; start is in seconds. Null when nothing plays.
  virtual void* Play(uint32_t sound_id, bool loop, float volume, float start_time) = 0;
  virtual void FadeOut(float seconds) = 0;
  virtual void ResetVolume() = 0;
  virtual void SetPaused(bool paused) = 0;
};

class SoundEngine {
 public:
  virtual ~SoundEngine() = default;
  virtual void Update(float dt) = 0;
  virtual ZNResource* LoadResource(const char* path, uint32_t mode) = 0;
  virtual void Stop(void* channel) = 0;
  virtual void Seek(void* channel, float seconds, bool absolute) = 0;
  // The caller owns the group.
  virtual SoundChannelGroup* CreateSoundChannelGroup() = 0;
};

// Lets the resource manager load sound classes through a sound engine.
class SoundResourceLoader : public IResourceLoader {
 public:
  explicit SoundResourceLoader(SoundEngine* engine) : engine(engine) {}
  ZNResource* LoadResource(const char* name, ZNResourceClass res_class, FileSystem* fs) override;

 private:
  SoundEngine* engine;
};

// The silent engine, for running without sound.
class ZNResSoundNone : public ZNResource {
 public:
  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_SOUND_STREAM; }
};

class SoundChannelGroupNone : public SoundChannelGroup {
 public:
  // The same non-null handle for every call, so callers see a sound "playing".
  void* Play(uint32_t, bool, float, float) override;
  void FadeOut(float) override {}
  void ResetVolume() override {}
  void SetPaused(bool) override {}
};

class SoundEngineNone : public SoundEngine {
 public:
  void Update(float) override {}
  ZNResource* LoadResource(const char*, uint32_t) override { return new ZNResSoundNone; }
  void Stop(void*) override {}
  void Seek(void*, float, bool) override {}
  SoundChannelGroup* CreateSoundChannelGroup() override { return new SoundChannelGroupNone; }
};

}  // namespace Zarnith

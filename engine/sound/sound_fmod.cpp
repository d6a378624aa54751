/*
 * Plays sound through a mixer whose file reads go through one process-wide file system pointer,
 * which Create sets and the engine's destructor clears. Loading wraps a mixer sound in a resource;
 * a group's Play looks that resource up by id and hands its sound to the engine, which starts a
 * channel and returns it as an opaque handle for Stop and Seek. Engine and groups point at each
 * other, and whichever is destroyed first unhooks itself from the other. Fades advance inside
 * Update, apart from those of zero length, which finish at once.
 */
#include "engine/sound/sound_fmod.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/io/filesystem.h"

namespace Zarnith {

FileSystem* pFileSystem = nullptr;

namespace {

constexpr int kChannelCount = 100;
constexpr int kBlockAlign = 2048;
constexpr uint32_t kMinMixerVersion = 0x00010000;

ReadStream* Stream(void* handle) { return static_cast<ReadStream*>(handle); }

// Milliseconds of a position, truncated; before the start is the start, and times past what a
// position can hold (or not a number) stay in range.
uint32_t ClampMs(double ms) {
  // Negated so that NaN, which fails the comparison, also gives 0.
  if (!(ms > 0)) return 0;
  return ms >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}

}  // namespace

MixResult FMODOpenCallback(const char* name, int, unsigned* filesize, void** handle, void**) {
  // Ownership of the stream passes out through the handle; FMODCloseCallback deletes it.
  ReadStream* s = pFileSystem->OpenBinary(name);
  if (!s) return kMixErrFileNotFound;
  *filesize = s->GetSize();
  *handle = s;
  return kMixOk;
}

MixResult FMODCloseCallback(void* handle, void*) {
  if (!handle) return kMixErrInvalidParam;
  delete Stream(handle);
  return kMixOk;
}

MixResult FMODReadCallback(void* handle, void* buffer, unsigned size, unsigned* bytes_read, void*) {
  if (!handle || !buffer) return kMixErrInvalidParam;
  *bytes_read = Stream(handle)->Read(size, static_cast<uint8_t*>(buffer));
  // A short read is end of file, yet its bytes count: 2048 asked for and 500 read reports 500
  // along with kMixErrFileEof.
  return *bytes_read < size ? kMixErrFileEof : kMixOk;
}

MixResult FMODSeekCallback(void* handle, unsigned position, void*) {
  if (!handle) return kMixErrInvalidParam;
  return Stream(handle)->Seek(position) ? kMixOk : kMixErrFileCouldNotSeek;
}

ZNResSound::~ZNResSound() { sound->Release(); }

SoundEngineFMOD* SoundEngineFMOD::Create(FileSystem* fs, MixOutput output) {
  ZN_CHECK_MSG(fs != nullptr, "fs != nullptr");
  // One engine at a time: the pointer must be null again, which the destructor sees to, before
  // another Create.
  ZN_CHECK_MSG(pFileSystem == nullptr, "pFileSystem == nullptr");
  pFileSystem = fs;
  SoundEngineFMOD* engine = new SoundEngineFMOD;
  if (!engine->Start(output)) {
    // Deleting also clears pFileSystem, so a later Create can try again.
    delete engine;
    return nullptr;
  }
  return engine;
}

bool SoundEngineFMOD::Start(MixOutput output) {
  unsigned version = 0;
  if (mixer.GetVersion(&version) != kMixOk) return false;
  ZN_CHECK(version >= kMinMixerVersion);
  MixResult r = mixer.Init(kChannelCount, output);
  // An output that refuses the format gets one second try in stereo; other errors fail at once.
  if (r == kMixErrOutputFormat) {
    if (mixer.SetSpeakerMode(MixSpeakerMode::Stereo) != kMixOk) return false;
    r = mixer.Init(kChannelCount, output);
  }
  if (r != kMixOk) return false;
  static const MixFileCallbacks callbacks = {FMODOpenCallback, FMODCloseCallback, FMODReadCallback,
                                             FMODSeekCallback};
  return mixer.SetFileSystem(&callbacks, kBlockAlign) == kMixOk;
}

SoundEngineFMOD::~SoundEngineFMOD() {
  // Groups outliving the engine keep working as silent shells.
  for (SoundChannelGroupFMOD* g : groups) g->engine = nullptr;
  // The next engine of the process may install its own file system.
  pFileSystem = nullptr;
}

void SoundEngineFMOD::Update(float dt) {
  for (SoundChannelGroupFMOD* g : groups) g->StepFade(dt);
  mixer.Update();
}

ZNResource* SoundEngineFMOD::LoadResource(const char* path, uint32_t mode) {
  MixSound* sound = nullptr;
  if (mode == kSoundLoadSample) {
    // Sounds are created looping; PlayInGroup turns looping off on the channel for one-shots.
    if (mixer.CreateSound(path, kMixCreateSample | kMixLoopNormal, &sound) != kMixOk) {
      EngineMessage("Failed to load %s (decompressed mode)\n", path);
      return nullptr;
    }
  } else if (mode == kSoundLoadStream) {
    if (mixer.CreateSound(path, kMixCreateStream | kMixLoopNormal, &sound) != kMixOk) {
      EngineMessage("Failed to load %s (stream mode)\n", path);
      return nullptr;
    }
    MixSoundDefaults defaults;
    sound->GetDefaults(defaults);
    // Streams play at half volume unless Play is given a volume of 0 or more.
    defaults.volume = 0.5f;
    sound->SetDefaults(defaults);
  } else {
    ZN_FAIL("!\"unknown load mode\"");
  }
  return new ZNResSound(sound);
}

void SoundEngineFMOD::Stop(void* channel) {
  if (channel) mixer.Stop(ToChannel(channel));
}

void SoundEngineFMOD::Seek(void* channel, float seconds, bool absolute) {
  if (!channel) return;
  uint32_t from = 0;
  // A relative seek needs the current position and does nothing without it. From 1500 ms, -0.5 s
  // leads to 1000, while -2 s gives -500, which ClampMs turns into 0.
  if (!absolute && mixer.GetPosition(ToChannel(channel), &from) != kMixOk) return;
  // A relative seek may go backwards.
  mixer.SetPosition(ToChannel(channel), ClampMs(double(from) + std::trunc(double(seconds) * 1000)));
}

SoundChannelGroup* SoundEngineFMOD::CreateSoundChannelGroup() {
  MixGroup* group = nullptr;
  MixResult res = mixer.CreateChannelGroup(&group);
  ZN_CHECK(res == kMixOk);
  auto* g = new SoundChannelGroupFMOD(this, group);
  // List iterators survive changes elsewhere in the list, so the group can later erase itself
  // without a search.
  g->link = groups.insert(groups.end(), g);
  return g;
}

void* SoundEngineFMOD::PlayInGroup(MixSound* sound, MixGroup* group, bool loop, float volume,
                                   float start_time) {
  MixChannel ch = 0;
  // Every channel busy: nothing plays, which callers already allow for.
  if (mixer.PlaySound(sound, true, &ch) != kMixOk) return nullptr;
  // The channel was started paused, so volume, position, group and looping are in place before
  // anything is heard.
  if (volume >= 0) mixer.SetVolume(ch, volume);
  if (start_time > 0) mixer.SetPosition(ch, ClampMs(double(start_time) * 1000));
  mixer.SetChannelGroup(ch, group);
  if (!loop) mixer.SetLoop(ch, false);
  mixer.SetPaused(ch, false);
  return reinterpret_cast<void*>(ch);
}

SoundChannelGroupFMOD::SoundChannelGroupFMOD(SoundEngineFMOD* engine, MixGroup* group)
    : engine(engine), group(group) {}

SoundChannelGroupFMOD::~SoundChannelGroupFMOD() {
  if (!engine) return;
  engine->groups.erase(link);
  engine->mixer.ReleaseChannelGroup(group);
}

void* SoundChannelGroupFMOD::Play(uint32_t sound_id, bool loop, float volume, float start_time) {
  if (sound_id == kNoResId || !engine) return nullptr;
  ResourceManager& rm = ResourceManager::GetInstance();
  if (sound_id >= rm.GetResCount()) return nullptr;
  // Any other kind of resource is refused rather than stopping the program.
  auto* res = dynamic_cast<ZNResSound*>(rm.Query(sound_id, ZNRESCLASS_INVALID));
  if (!res) return nullptr;
  return engine->PlayInGroup(res->GetSound(), group, loop, volume, start_time);
}

void SoundChannelGroupFMOD::FadeOut(float seconds) {
  if (fadeout_state != 0) return;
  fadeout_state = 1;
  fade_left = fade_time = std::max(0.f, seconds);
  // Nothing to ramp: silent at once.
  if (fade_time == 0) StepFade(0);
}

// After FadeOut(2), steps of 0.5 s take the group volume through 0.75, 0.5, 0.25 and 0, and the
// last one sets state 2.
void SoundChannelGroupFMOD::StepFade(float dt) {
  if (fadeout_state != 1) return;
  fade_left -= dt;
  // Steps of 1/60 s do not add up exactly in floats: a rest this small is the fade's end,
  // not one more step of near silence.
  if (fade_left <= fade_time * 1e-5f) fade_left = 0;
  if (engine) engine->mixer.SetGroupVolume(group, fade_time > 0 ? fade_left / fade_time : 0.f);
  if (fade_left == 0) fadeout_state = 2;
}

void SoundChannelGroupFMOD::ResetVolume() {
  // Also ends a fade under way, since StepFade acts only in state 1, and lets FadeOut work again.
  fadeout_state = 0;
  if (engine) engine->mixer.SetGroupVolume(group, 1);
}

void SoundChannelGroupFMOD::SetPaused(bool paused) {
  if (engine) engine->mixer.SetGroupPaused(group, paused);
}

}  // namespace Zarnith

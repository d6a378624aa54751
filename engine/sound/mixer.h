#pragma once
// The engine's own sound layer: sounds decoded into memory (samples) or while playing
// (streams), a fixed pool of channels, channel groups, and one mixing function that an
// audio device callback drives. Everything the main thread changes is changed under the
// device lock; Mix itself runs on the audio thread (or in a test, on the caller's).
#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Zarnith {

enum MixResult : int {
  kMixOk = 0,
  kMixErrFileCouldNotSeek = 20,
  kMixErrFileEof = 22,
  kMixErrFileNotFound = 23,
  kMixErrFormat = 25,
  kMixErrChannelsExhausted = 26,
  kMixErrInvalidHandle = 36,
  kMixErrInvalidParam = 37,
  kMixErrInvalidPosition = 38,
  kMixErrInitialized = 48,
  kMixErrOutputFormat = 56,
  kMixErrOutputInit = 59,
};

// Sound creation flags.
constexpr uint32_t kMixLoopOff = 0x1;
constexpr uint32_t kMixLoopNormal = 0x2;
constexpr uint32_t kMixCreateStream = 0x80;
constexpr uint32_t kMixCreateSample = 0x100;

constexpr uint32_t kMixVersion = 0x00010000;

enum class MixSpeakerMode { Default, Stereo };

// Where the mixed sound goes: an SDL audio device, or nowhere (the caller runs Mix).
enum class MixOutput { Device, Manual };

// File access for sound data, so sounds can come from the engine's file systems.
struct MixFileCallbacks {
  MixResult (*open)(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
  MixResult (*close)(void* handle, void* userdata);
  MixResult (*read)(void* handle, void* buffer, unsigned size, unsigned* bytes_read, void* userdata);
  MixResult (*seek)(void* handle, unsigned position, void* userdata);
};

// A checked channel handle: slot index and the slot's generation, so a handle kept after
// its sound ended is refused instead of reaching whatever plays in the slot now. 0 is none.
using MixChannel = uintptr_t;

struct MixSoundDefaults {
  float frequency = 0;
  float volume = 1;
  float pan = 0;
  int priority = 128;
};

class MixDecoder;
class MixSystem;

class MixSound {
 public:
  ~MixSound();
  // Stops the sound's channels and deletes it. A sound that outlived its system (a
  // resource freed after the sound engine) has been emptied and is only deleted.
  MixResult Release();
  void GetDefaults(MixSoundDefaults& out) const { out = defaults; }
  void SetDefaults(const MixSoundDefaults& in) { defaults = in; }
  // Length in milliseconds.
  uint32_t GetLength() const;
  bool IsStream() const { return stream; }

 private:
  friend class MixSystem;
  MixSound() = default;

  MixSystem* system = nullptr;
  bool stream = false;
  bool loop = false;
  MixSoundDefaults defaults;
  int rate = 0;
  // Samples: the whole sound, stereo frames at the system's rate.
  std::vector<float> pcm;
  // Streams: decoded while playing, by the one channel that plays the stream.
  std::unique_ptr<MixDecoder> decoder;
  std::vector<uint8_t> decode_buf;
  uint64_t length_frames = 0;
};

class MixGroup {
 public:
  float volume = 1;
  bool paused = false;
};

class MixSystem {
 public:
  MixSystem();
  ~MixSystem();
  MixSystem(const MixSystem&) = delete;
  MixSystem& operator=(const MixSystem&) = delete;

  MixResult GetVersion(unsigned* version) const;
  MixResult SetSpeakerMode(MixSpeakerMode mode);
  // Stereo output at 44.1 kHz (or the device's own rate) with `max_channels` channels.
  MixResult Init(int max_channels, MixOutput output = MixOutput::Device);
  // Null callbacks read files from disk.
  MixResult SetFileSystem(const MixFileCallbacks* callbacks, int block_align);
  MixResult CreateSound(const char* name, uint32_t mode, MixSound** out);
  MixResult ReleaseSound(MixSound* sound);
  MixResult CreateChannelGroup(MixGroup** out);
  MixResult ReleaseChannelGroup(MixGroup* group);
  MixResult SetGroupVolume(MixGroup* group, float volume);
  MixResult SetGroupPaused(MixGroup* group, bool paused);
  // Plays on a free channel in the master group; a stream that was playing restarts here.
  MixResult PlaySound(MixSound* sound, bool paused, MixChannel* out);
  MixResult Update();

  MixResult SetVolume(MixChannel ch, float volume);
  MixResult GetVolume(MixChannel ch, float* volume);
  MixResult SetPosition(MixChannel ch, uint32_t ms);
  MixResult GetPosition(MixChannel ch, uint32_t* ms);
  MixResult SetChannelGroup(MixChannel ch, MixGroup* group);
  MixResult SetLoop(MixChannel ch, bool loop);
  MixResult SetPaused(MixChannel ch, bool paused);
  MixResult Stop(MixChannel ch);
  MixResult IsPlaying(MixChannel ch, bool* playing);

  // Mixes `frames` stereo frames into `out` (interleaved, overwritten) and advances every
  // playing channel by as much. Callers other than the device hold no lock.
  void Mix(float* out, int frames);

  int GetRate() const { return rate; }
  bool HasDevice() const { return device != 0; }

 private:
  struct Channel;
  class Lock;

  Channel* Find(MixChannel ch);
  void EndChannel(Channel& c);
  void MixChannelInto(Channel& c, float* out, int frames);
  int PullStream(Channel& c, float* out, int frames);
  MixResult OpenDevice(bool any_channels);
  MixResult Decode(const char* name, std::unique_ptr<MixDecoder>* out);
  static void DeviceCallback(void* self, uint8_t* stream, int len);

  int rate = 44100;
  MixSpeakerMode speaker_mode = MixSpeakerMode::Default;
  bool initialised = false;
  bool audio_subsystem = false;
  SDL_AudioDeviceID device = 0;
  // Without a device the engine still runs: channels advance by the clock in Update.
  bool silent = false;
  uint32_t silent_ticks = 0;
  MixFileCallbacks files{};
  std::vector<Channel> channels;
  MixGroup master;
  std::vector<std::unique_ptr<MixGroup>> groups;
  std::vector<MixSound*> sounds;
  std::vector<float> scratch;
};

}  // namespace Zarnith

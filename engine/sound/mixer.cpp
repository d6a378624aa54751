/*
 * Plays many sounds at once by summing them into one stereo float buffer. CreateSound either
 * converts a file whole into memory or keeps its decoder open as a stream, and PlaySound ties the
 * sound to a free slot and returns a handle. Mix then walks the slots, called by the SDL audio
 * callback, by Update when no device could be opened, or by the caller in manual mode. The slots
 * are shared between the main and audio threads, so the calls that change them hold the device
 * lock. Init fixes the output rate and the number of slots, so it must come before sounds are
 * created and played.
 */
#include "engine/sound/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/sound/mixer_decoder.h"

namespace Zarnith {

namespace {

constexpr int kOutChannels = 2;
constexpr int kOutFrameBytes = kOutChannels * sizeof(float);
constexpr size_t kDecodeFrames = 4096;
// Slots are numbered from 1 in a handle, because 0 means no channel, so 8 bits leave 255 usable
// numbers.
constexpr int kMaxChannels = 255;  // the handle keeps the slot in 8 bits
// Samples are decoded whole into memory. Compressed silence takes a byte or so per thousand
// frames, so a small file could otherwise fill memory; anything longer must be a stream.
constexpr uint64_t kMaxSampleSeconds = 600;

SDL_AudioStream* NewConverter(const MixDecoder& d, int rate) {
  return SDL_NewAudioStream(d.format, uint8_t(d.channels), d.rate, AUDIO_F32SYS, kOutChannels, rate);
}

// SDL's resampler holds back the last few milliseconds of its input even when flushed;
// this much silence after the end pushes them out, and the sound's length cuts it off again.
void PutTailPadding(SDL_AudioStream* s, const MixDecoder& d, std::vector<uint8_t>& buf) {
  // Silence in unsigned 8-bit audio is the midpoint 0x80, not 0. This overwrites the buffer, so
  // the caller must have handed its decoded data to the stream already.
  std::fill(buf.begin(), buf.end(), d.format == AUDIO_U8 ? 0x80 : 0);
  const size_t buf_frames = buf.size() / d.FrameBytes();
  // A tenth of a second, sent in buffer-sized pieces: at 44100 Hz that is 4411 frames, so a
  // 4096-frame buffer goes in once whole and then with 315 frames.
  for (size_t left = size_t(d.rate) / 10 + 1; left > 0; left -= std::min(left, buf_frames))
    SDL_AudioStreamPut(s, buf.data(), int(std::min(left, buf_frames) * d.FrameBytes()));
  SDL_AudioStreamFlush(s);
}

// Decodes and converts the whole sound.
bool ConvertAll(MixDecoder& d, int rate, std::vector<float>& out) {
  SDL_AudioStream* s = NewConverter(d, rate);
  if (!s) return false;
  std::vector<uint8_t> buf(kDecodeFrames * d.FrameBytes());
  bool ok = true;
  uint64_t frames = 0;
  const uint64_t max_frames = kMaxSampleSeconds * uint64_t(d.rate);
  while (size_t n = d.Read(buf.data(), kDecodeFrames)) {
    if (SDL_AudioStreamPut(s, buf.data(), int(n * d.FrameBytes())) != 0) ok = false;
    frames += n;
    // The length a file claims may lie; what it decodes to counts.
    if (!ok || frames > max_frames) {
      SDL_FreeAudioStream(s);
      return false;
    }
  }
  PutTailPadding(s, d, buf);
  int bytes = SDL_AudioStreamAvailable(s);
  out.resize(size_t(bytes) / sizeof(float));
  ok = ok && SDL_AudioStreamGet(s, out.data(), bytes) == bytes;
  // Cuts the padding off by scaling the decoded frames to the output rate: 22050 frames at 22050
  // Hz become 44100 at 44100 Hz, or 88200 floats. Multiplying by the channel count last keeps the
  // size a whole number of stereo frames.
  out.resize(std::min<size_t>(out.size(), frames * uint64_t(rate) / uint64_t(d.rate) * kOutChannels));
  SDL_FreeAudioStream(s);
  return ok;
}

// At 44100 Hz, 1 ms gives 45 frames, which FramesToMs turns back into 1. Rounding down would give
// 44 frames, which read back as 0 ms.
uint64_t MsToFrames(uint32_t ms, int rate) {
  // Rounded up, so that reading the position back gives the same milliseconds.
  return (uint64_t(ms) * uint64_t(rate) + 999) / 1000;
}

uint32_t FramesToMs(uint64_t frames, int rate) { return uint32_t(frames * 1000 / uint64_t(rate)); }

}  // namespace

// One slot of the pool. While active is set, sound and group are not null, and the mixing code
// relies on that without checking. A stream's slot also owns its converter.
struct MixSystem::Channel {
  // Raised each time the slot's sound ends and kept when the slot is reused, which is what makes
  // old handles stale.
  uint32_t generation = 1;
  bool active = false;
  MixSound* sound = nullptr;
  MixGroup* group = nullptr;
  float volume = 1;
  bool paused = false;
  bool loop = false;
  uint64_t position = 0;  // frames at the system's rate
  SDL_AudioStream* convert = nullptr;  // streams only
  // Set once the decoder has run out and the tail padding is in the converter. Every rewind or
  // seek must clear it, or PullStream would not read the decoder again.
  bool source_done = false;
};

// Holds off the audio callback for the length of a scope. Without a device it does nothing, since
// no SDL callback then touches the channels.
class MixSystem::Lock {
 public:
  explicit Lock(SDL_AudioDeviceID device) : device(device) {
    if (device) SDL_LockAudioDevice(device);
  }
  ~Lock() {
    if (device) SDL_UnlockAudioDevice(device);
  }

 private:
  SDL_AudioDeviceID device;
};

// Defined here because MixDecoder is only declared in mixer.h, and destroying the decoder pointer
// needs the full type.
MixSound::~MixSound() = default;

MixResult MixSound::Release() {
  if (system) return system->ReleaseSound(this);
  delete this;
  return kMixOk;
}

// Uses the output rate stored at creation, so it still works after the system is gone.
uint32_t MixSound::GetLength() const { return FramesToMs(length_frames, rate); }

MixSystem::MixSystem() : files(MixDiskFiles()) {}

MixSystem::~MixSystem() {
  // Closing the device first stops the callback, so the channels can be ended below without the
  // lock.
  if (device) SDL_CloseAudioDevice(device);
  for (Channel& c : channels) {
    if (c.active) EndChannel(c);
  }
  // Streams close their files now, while the file system they came from still exists.
  for (MixSound* s : sounds) {
    s->decoder.reset();
    // Sounds belong to their holders and outlive the system. Clearing this pointer makes a later
    // Release delete the sound directly.
    s->system = nullptr;
  }
  if (audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MixResult MixSystem::GetVersion(unsigned* version) const {
  if (!version) return kMixErrInvalidParam;
  *version = kMixVersion;
  return kMixOk;
}

MixResult MixSystem::SetSpeakerMode(MixSpeakerMode mode) {
  if (initialised) return kMixErrInitialized;
  speaker_mode = mode;
  return kMixOk;
}

MixResult MixSystem::OpenDevice(bool any_channels) {
  // Remembered across failed attempts, so that a second Init does not start the subsystem again
  // and the destructor quits it once.
  if (!audio_subsystem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kMixErrOutputInit;
    audio_subsystem = true;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = kOutChannels;
  want.samples = 1024;
  want.callback = DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With channel changes allowed, SDL reports the device's own layout, which may be refused below.
  // Without them SDL converts our stereo itself. The sample format may not change, so the callback
  // can treat its buffer as floats.
  int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | (any_channels ? SDL_AUDIO_ALLOW_CHANNELS_CHANGE : 0);
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowed);
  if (!device) return kMixErrOutputInit;
  // We mix stereo only; a device that prefers more speakers must be asked for stereo.
  if (have.channels != kOutChannels) {
    SDL_CloseAudioDevice(device);
    device = 0;
    return kMixErrOutputFormat;
  }
  rate = have.freq;
  return kMixOk;
}

MixResult MixSystem::Init(int max_channels, MixOutput output) {
  if (initialised) return kMixErrInitialized;
  if (max_channels < 1 || max_channels > kMaxChannels) return kMixErrInvalidParam;
  if (output == MixOutput::Device) {
    MixResult r = OpenDevice(speaker_mode == MixSpeakerMode::Default);
    // Returned before anything is marked initialised, so the caller can choose
    // MixSpeakerMode::Stereo and call Init again. Other device errors fall back to silent running
    // and still succeed.
    if (r == kMixErrOutputFormat) return r;
    if (r != kMixOk) {
      static bool reported = false;
      if (!reported) std::fprintf(stderr, "No audio device (%s); sound is silent\n", SDL_GetError());
      reported = true;
      silent = true;
      silent_ticks = SDL_GetTicks();
    }
  }
  channels.assign(size_t(max_channels), Channel());
  initialised = true;
  // SDL opens devices paused. Starting it last means the callback first runs when the channel
  // array has its final size.
  if (device) SDL_PauseAudioDevice(device, 0);
  return kMixOk;
}

MixResult MixSystem::SetFileSystem(const MixFileCallbacks* callbacks, int block_align) {
  if (block_align < 0) return kMixErrInvalidParam;
  // MixFile calls all four without checking them, so a partial set is refused here.
  if (callbacks && (!callbacks->open || !callbacks->close || !callbacks->read || !callbacks->seek))
    return kMixErrInvalidParam;
  // Each MixFile copies the callbacks when it is made, so streams already open keep using the ones
  // they were opened with.
  files = callbacks ? *callbacks : MixDiskFiles();
  return kMixOk;
}

MixResult MixSystem::Decode(const char* name, std::unique_ptr<MixDecoder>* out) {
  auto file = std::make_unique<MixFile>(files);
  MixResult r = file->Open(name);
  if (r != kMixOk) return r;
  *out = OpenDecoder(std::move(file));
  return *out ? kMixOk : kMixErrFormat;
}

MixResult MixSystem::CreateSound(const char* name, uint32_t mode, MixSound** out) {
  if (!name || !out) return kMixErrInvalidParam;
  *out = nullptr;
  // Owns the sound until the end, so each early error return deletes it. The constructor is
  // private, which rules out make_unique.
  std::unique_ptr<MixSound> sound(new MixSound);
  MixResult r = Decode(name, &sound->decoder);
  if (r != kMixOk) return r;
  MixDecoder& d = *sound->decoder;
  sound->system = this;
  sound->rate = rate;
  sound->loop = (mode & kMixLoopNormal) != 0;
  sound->defaults.frequency = float(d.rate);
  if (mode & kMixCreateStream) {
    sound->stream = true;
    sound->length_frames = d.length * uint64_t(rate) / uint64_t(d.rate);
    // Sized for the full kDecodeFrames that PullStream asks for on each read.
    sound->decode_buf.resize(kDecodeFrames * d.FrameBytes());
    // Proves now that the format converts, rather than failing silently when played.
    SDL_AudioStream* probe = NewConverter(d, rate);
    if (!probe) return kMixErrFormat;
    SDL_FreeAudioStream(probe);
  } else {
    // The claimed length is checked first, to turn away long files before decoding; ConvertAll
    // then counts what really comes out.
    if (d.length > kMaxSampleSeconds * uint64_t(d.rate) || !ConvertAll(d, rate, sound->pcm)) return kMixErrFormat;
    sound->length_frames = sound->pcm.size() / kOutChannels;
    sound->decoder.reset();
  }
  *out = sound.release();
  sounds.push_back(*out);
  return kMixOk;
}

MixResult MixSystem::ReleaseSound(MixSound* sound) {
  auto it = std::find(sounds.begin(), sounds.end(), sound);
  if (it == sounds.end()) return kMixErrInvalidParam;
  // Mix does not use this list, so it changes outside the lock. The channels do need the lock, and
  // must let go of the sound before it is deleted.
  sounds.erase(it);
  {
    Lock lock(device);
    for (Channel& c : channels) {
      if (c.active && c.sound == sound) EndChannel(c);
    }
  }
  delete sound;
  return kMixOk;
}

MixResult MixSystem::CreateChannelGroup(MixGroup** out) {
  if (!out) return kMixErrInvalidParam;
  Lock lock(device);
  // Groups are held by pointer so that their addresses, which callers and channels keep, stay
  // valid when the vector grows.
  groups.push_back(std::make_unique<MixGroup>());
  *out = groups.back().get();
  return kMixOk;
}

MixResult MixSystem::ReleaseChannelGroup(MixGroup* group) {
  Lock lock(device);
  auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.get() == group; });
  if (it == groups.end()) return kMixErrInvalidParam;
  // Channels of the group play on under the master group, because Mix reads the group of every
  // active channel.
  for (Channel& c : channels) {
    if (c.active && c.group == group) c.group = &master;
  }
  groups.erase(it);
  return kMixOk;
}

MixResult MixSystem::SetGroupVolume(MixGroup* group, float volume) {
  if (!group) return kMixErrInvalidParam;
  Lock lock(device);
  // Negative volumes become 0, but there is no upper limit, so values above 1 amplify.
  group->volume = std::max(0.f, volume);
  return kMixOk;
}

MixResult MixSystem::SetGroupPaused(MixGroup* group, bool paused) {
  if (!group) return kMixErrInvalidParam;
  Lock lock(device);
  group->paused = paused;
  return kMixOk;
}

MixResult MixSystem::PlaySound(MixSound* sound, bool paused, MixChannel* out) {
  if (!sound || !out || sound->system != this) return kMixErrInvalidParam;
  *out = 0;
  Lock lock(device);
  if (sound->stream) {
    // A stream has one decoder, so it plays on one channel at a time.
    for (Channel& c : channels) {
      if (c.active && c.sound == sound) EndChannel(c);
    }
    // The old channel is ended before this rewind, since both would read from the same decoder.
    if (!sound->decoder->Seek(0)) return kMixErrFileCouldNotSeek;
  }
  auto it = std::find_if(channels.begin(), channels.end(), [](const Channel& c) { return !c.active; });
  if (it == channels.end()) return kMixErrChannelsExhausted;
  Channel& c = *it;
  // The converter is made before the slot is marked active, so a failure here leaves the slot
  // free.
  if (sound->stream && !(c.convert = NewConverter(*sound->decoder, rate))) return kMixErrFormat;
  c.active = true;
  c.sound = sound;
  c.group = &master;
  c.volume = sound->defaults.volume;
  c.paused = paused;
  c.loop = sound->loop;
  c.position = 0;
  c.source_done = false;
  *out = (MixChannel(c.generation) << 8) | MixChannel(it - channels.begin() + 1);
  return kMixOk;
}

// The pointer is good only while the lock is held, as the audio thread may end the channel at any
// other time.
MixSystem::Channel* MixSystem::Find(MixChannel ch) {
  // Handle 1283 is 5 * 256 + 3: slot 3, stored at index 2, with generation 5. It is refused once
  // that slot's generation has moved on.
  size_t slot = ch & 0xFF;
  if (slot == 0 || slot > channels.size()) return nullptr;
  Channel& c = channels[slot - 1];
  return c.active && c.generation == uint32_t(ch >> 8) ? &c : nullptr;
}

// Frees the slot and makes its handles stale, leaving the sound itself alone. It takes no lock, so
// the caller must hold it, be the mixing code, or have closed the device.
void MixSystem::EndChannel(Channel& c) {
  if (c.convert) SDL_FreeAudioStream(c.convert);
  c.convert = nullptr;
  c.active = false;
  c.sound = nullptr;
  c.group = nullptr;
  ++c.generation;
}

// Looks up the live channel of a handle under the device lock, or answers a stale handle.
#define ZN_WITH_CHANNEL(ch, c)        \
  Lock lock(device);                  \
  Channel* c = Find(ch);              \
  if (!c) return kMixErrInvalidHandle

MixResult MixSystem::SetVolume(MixChannel ch, float volume) {
  ZN_WITH_CHANNEL(ch, c);
  c->volume = std::max(0.f, volume);
  return kMixOk;
}

MixResult MixSystem::GetVolume(MixChannel ch, float* volume) {
  if (!volume) return kMixErrInvalidParam;
  ZN_WITH_CHANNEL(ch, c);
  *volume = c->volume;
  return kMixOk;
}

MixResult MixSystem::SetPosition(MixChannel ch, uint32_t ms) {
  ZN_WITH_CHANNEL(ch, c);
  uint64_t frame = MsToFrames(ms, rate);
  // A position exactly at the end is accepted; the next mix then ends the sound or loops it.
  if (frame > c->sound->length_frames) return kMixErrInvalidPosition;
  if (c->sound->stream) {
    MixDecoder& d = *c->sound->decoder;
    // The decoder counts in the file's own rate, so the time is converted again for it: 1000 ms is
    // frame 44100 at 44100 Hz but 22050 in a 22050 Hz file. A failed seek returns before the
    // position changes.
    if (!d.Seek(std::min(d.length, MsToFrames(ms, d.rate)))) return kMixErrFileCouldNotSeek;
    // Drops audio already converted from the old place, which would otherwise be heard first.
    SDL_AudioStreamClear(c->convert);
    c->source_done = false;
  }
  c->position = frame;
  return kMixOk;
}

MixResult MixSystem::GetPosition(MixChannel ch, uint32_t* ms) {
  if (!ms) return kMixErrInvalidParam;
  ZN_WITH_CHANNEL(ch, c);
  *ms = FramesToMs(c->position, rate);
  return kMixOk;
}

MixResult MixSystem::SetChannelGroup(MixChannel ch, MixGroup* group) {
  ZN_WITH_CHANNEL(ch, c);
  c->group = group ? group : &master;
  return kMixOk;
}

MixResult MixSystem::SetLoop(MixChannel ch, bool loop) {
  ZN_WITH_CHANNEL(ch, c);
  c->loop = loop;
  return kMixOk;
}

MixResult MixSystem::SetPaused(MixChannel ch, bool paused) {
  // A paused channel keeps its slot and position, and its handle still counts as playing.
  ZN_WITH_CHANNEL(ch, c);
  c->paused = paused;
  return kMixOk;
}

MixResult MixSystem::Stop(MixChannel ch) {
  ZN_WITH_CHANNEL(ch, c);
  EndChannel(*c);
  return kMixOk;
}

// A stale handle is an ordinary answer here, false with kMixOk, so this does not use the macro.
MixResult MixSystem::IsPlaying(MixChannel ch, bool* playing) {
  if (!playing) return kMixErrInvalidParam;
  Lock lock(device);
  *playing = Find(ch) != nullptr;
  return kMixOk;
}

#undef ZN_WITH_CHANNEL

MixResult MixSystem::Update() {
  if (!silent) return kMixOk;
  // No device: let time pass for the channels, so sounds still end and free their channels.
  uint32_t now = SDL_GetTicks();
  uint64_t frames = uint64_t(now - silent_ticks) * uint64_t(rate) / 1000;
  silent_ticks += uint32_t(frames * 1000 / uint64_t(rate));
  std::vector<float> sink(2 * 1024);
  // Mixes into a buffer that is thrown away, in steps that fit it: 2500 frames go as 1024, 1024
  // and 452.
  for (; frames > 0; frames -= std::min<uint64_t>(frames, 1024)) Mix(sink.data(), int(std::min<uint64_t>(frames, 1024)));
  return kMixOk;
}

void MixSystem::DeviceCallback(void* self, uint8_t* stream, int len) {
  // The length comes in bytes, and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
  static_cast<MixSystem*>(self)->Mix(reinterpret_cast<float*>(stream), len / kOutFrameBytes);
}

void MixSystem::Mix(float* out, int frames) {
  // Channels add to the buffer, so it must start as silence.
  std::fill(out, out + size_t(frames) * kOutChannels, 0.f);
  if (scratch.size() < size_t(frames) * kOutChannels) scratch.resize(size_t(frames) * kOutChannels);
  for (Channel& c : channels) {
    if (c.active && !c.paused && !c.group->paused) MixChannelInto(c, out, frames);
  }
}

int MixSystem::PullStream(Channel& c, float* out, int frames) {
  MixSound& s = *c.sound;
  MixDecoder& d = *s.decoder;
  int want = frames * kOutFrameBytes;
  // Reads until the converter holds enough output, since one read may yield less than is wanted
  // after conversion. The result is short only when the source has run out or the converter fails.
  while (SDL_AudioStreamAvailable(c.convert) < want && !c.source_done) {
    size_t n = d.Read(s.decode_buf.data(), kDecodeFrames);
    if (n == 0 || SDL_AudioStreamPut(c.convert, s.decode_buf.data(), int(n * d.FrameBytes())) != 0) {
      c.source_done = true;
      PutTailPadding(c.convert, d, s.decode_buf);
    }
  }
  int got = SDL_AudioStreamGet(c.convert, out, want);
  return got > 0 ? got / kOutFrameBytes : 0;
}

// Adds one channel to the buffer, going round as often as a loop needs. A looping sample of 1000
// frames at position 900, asked for 1024, gives its last 100 frames, restarts and gives 924 more.
void MixSystem::MixChannelInto(Channel& c, float* out, int frames) {
  const float volume = c.volume * c.group->volume;
  int done = 0;
  bool restarted = false;
  while (done < frames) {
    const float* src;
    int n;
    // The inner min keeps the unsigned subtraction from wrapping. Limiting a stream to its length
    // also keeps the tail padding from being heard.
    const uint64_t left = c.sound->length_frames - std::min(c.position, c.sound->length_frames);
    n = int(std::min<uint64_t>(uint64_t(frames - done), left));
    if (c.sound->stream) {
      n = n > 0 ? PullStream(c, scratch.data(), n) : 0;
      src = scratch.data();
    } else {
      src = c.sound->pcm.data() + c.position * kOutChannels;
    }
    if (n == 0) {
      // The end of the sound; a sound that yields nothing right after a restart ends too.
      if (!c.loop || restarted || c.sound->length_frames == 0) {
        // Clears c.sound, so the function must return at once. The rest of the buffer keeps what
        // the other channels put there.
        EndChannel(c);
        return;
      }
      // Stays set until some frames are mixed, so a stream that cannot rewind or decode ends
      // instead of looping here forever.
      restarted = true;
      c.position = 0;
      if (c.sound->stream) {
        c.sound->decoder->Seek(0);
        SDL_AudioStreamClear(c.convert);
        c.source_done = false;
      }
      continue;
    }
    restarted = false;
    float* dst = out + size_t(done) * kOutChannels;
    for (int i = 0; i < n * kOutChannels; ++i) dst[i] += src[i] * volume;
    c.position += uint64_t(n);
    done += n;
  }
}

}  // namespace Zarnith

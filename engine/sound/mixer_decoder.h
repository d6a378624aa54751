#pragma once
// Sound file decoding for the mixer: a file read through the mixer's file callbacks, and
// decoders that hand out raw frames in the file's own format.
#include <SDL_audio.h>

#include <cstdint>
#include <memory>

#include "engine/sound/mixer.h"

namespace Zarnith {

class MixFile {
 public:
  MixFile(const MixFileCallbacks& callbacks) : callbacks(callbacks) {}
  ~MixFile();
  MixFile(const MixFile&) = delete;
  MixFile& operator=(const MixFile&) = delete;

  MixResult Open(const char* name);
  // Bytes copied; fewer than asked at the end of the file.
  size_t Read(void* buffer, size_t size);
  bool Seek(uint64_t position);
  uint64_t Tell() const { return position; }
  uint64_t Size() const { return size; }

 private:
  MixFileCallbacks callbacks;
  void* handle = nullptr;
  void* userdata = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
};

class MixDecoder {
 public:
  virtual ~MixDecoder() = default;
  // Up to `frames` frames into out (frame_bytes() each); 0 at the end.
  virtual size_t Read(uint8_t* out, size_t frames) = 0;
  virtual bool Seek(uint64_t frame) = 0;
  int FrameBytes() const { return SDL_AUDIO_BITSIZE(format) / 8 * channels; }

  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 0;
  int rate = 0;
  uint64_t length = 0;  // frames
};

// The file's first bytes choose the decoder: RIFF/WAVE through SDL, Ogg Vorbis through
// libvorbisfile, MPEG audio (MP3) through libmpg123. Null when the data is none of them or
// is malformed.
std::unique_ptr<MixDecoder> OpenDecoder(std::unique_ptr<MixFile> file);

// File callbacks over the C library, used until the engine installs its own.
const MixFileCallbacks& MixDiskFiles();

}  // namespace Zarnith

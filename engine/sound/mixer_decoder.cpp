#include "engine/sound/mixer_decoder.h"

#include <SDL_rwops.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Zarnith {

MixFile::~MixFile() {
  if (handle) callbacks.close(handle, userdata);
}

MixResult MixFile::Open(const char* name) {
  unsigned file_size = 0;
  MixResult r = callbacks.open(name, 0, &file_size, &handle, &userdata);
  if (r != kMixOk) {
    handle = nullptr;
    return r;
  }
  size = file_size;
  return kMixOk;
}

size_t MixFile::Read(void* buffer, size_t n) {
  n = size_t(std::min<uint64_t>(n, size - std::min(size, position)));
  unsigned got = 0;
  if (n == 0) return 0;
  MixResult r = callbacks.read(handle, buffer, unsigned(n), &got, userdata);
  if (r != kMixOk && r != kMixErrFileEof) return 0;
  got = std::min<unsigned>(got, unsigned(n));
  position += got;
  return got;
}

bool MixFile::Seek(uint64_t to) {
  if (to > size) return false;
  if (callbacks.seek(handle, unsigned(to), userdata) != kMixOk) return false;
  position = to;
  return true;
}

namespace {

bool SeekRelative(MixFile& f, int64_t offset, int whence) {
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(f.Tell()) : int64_t(f.Size());
  return base + offset >= 0 && f.Seek(uint64_t(base + offset));
}

// --- WAV: decoded by SDL into memory; frames are handed out from there.

MixFile* RwFile(SDL_RWops* rw) { return static_cast<MixFile*>(rw->hidden.unknown.data1); }

SDL_RWops* RwOverFile(MixFile* file) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = file;
  rw->size = [](SDL_RWops* rw) { return Sint64(RwFile(rw)->Size()); };
  rw->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
    MixFile* f = RwFile(rw);
    return SeekRelative(*f, offset, whence) ? Sint64(f->Tell()) : -1;
  };
  rw->read = [](SDL_RWops* rw, void* ptr, size_t size, size_t n) -> size_t {
    return size == 0 ? 0 : RwFile(rw)->Read(ptr, size * n) / size;
  };
  rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t { return 0; };
  rw->close = [](SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
  };
  return rw;
}

uint32_t ReadLE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// SDL allocates every chunk at the size its header claims before reading it, so a few
// damaged bytes could ask for gigabytes. Every chunk must fit in the file.
bool WavChunksFitFile(MixFile& file) {
  uint8_t header[8];
  uint64_t at = 12;  // past "RIFF", its size and "WAVE"
  while (at + 8 <= file.Size()) {
    if (!file.Seek(at) || file.Read(header, 8) != 8) return false;
    const uint64_t size = ReadLE32(header + 4);
    if (size > file.Size() - at - 8) return false;
    at += 8 + size + (size & 1);
  }
  return file.Seek(0);
}

class WavDecoder : public MixDecoder {
 public:
  ~WavDecoder() override { SDL_FreeWAV(data); }

  bool Load(MixFile* file) {
    if (!WavChunksFitFile(*file)) return false;
    SDL_RWops* rw = RwOverFile(file);
    SDL_AudioSpec wav_format;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav_format, &data, &bytes)) return false;
    format = wav_format.format;
    channels = wav_format.channels;
    rate = wav_format.freq;
    if (channels < 1 || rate <= 0) return false;
    length = bytes / FrameBytes();
    return true;
  }

  size_t Read(uint8_t* out, size_t frames) override {
    frames = size_t(std::min<uint64_t>(frames, length - cursor));
    if (frames == 0) return 0;  // an empty data chunk leaves `data` null
    std::memcpy(out, data + cursor * FrameBytes(), frames * FrameBytes());
    cursor += frames;
    return frames;
  }

  bool Seek(uint64_t frame) override {
    if (frame > length) return false;
    cursor = frame;
    return true;
  }

 private:
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  uint64_t cursor = 0;
};

// --- Ogg Vorbis: decoded while read, 16-bit.

MixFile* OggFile(void* source) { return static_cast<MixFile*>(source); }

class OggDecoder : public MixDecoder {
 public:
  ~OggDecoder() override {
    if (open) ov_clear(&vf);
  }

  bool Load(MixFile* file) {
    ov_callbacks cb;
    cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
      return size == 0 ? 0 : OggFile(src)->Read(ptr, size * n) / size;
    };
    cb.seek_func = [](void* src, ogg_int64_t offset, int whence) -> int {
      return SeekRelative(*OggFile(src), offset, whence) ? 0 : -1;
    };
    cb.close_func = nullptr;  // the decoder owns the file
    cb.tell_func = [](void* src) -> long { return long(OggFile(src)->Tell()); };
    if (ov_open_callbacks(file, &vf, nullptr, 0, cb) != 0) return false;
    open = true;
    const vorbis_info* info = ov_info(&vf, -1);
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (!info || info->channels < 1 || info->rate <= 0 || total < 0) return false;
    format = AUDIO_S16SYS;
    channels = info->channels;
    rate = int(info->rate);
    length = uint64_t(total);
    return true;
  }

  size_t Read(uint8_t* out, size_t frames) override {
    size_t want = frames * FrameBytes();
    size_t got = 0;
    while (got < want) {
      int section = 0;
      long n = ov_read(&vf, reinterpret_cast<char*>(out + got), int(std::min<size_t>(want - got, 1 << 16)),
                       SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &section);
      // A corrupt page (negative) ends the sound rather than looping on it.
      if (n <= 0) break;
      got += size_t(n);
    }
    return got / FrameBytes();
  }

  bool Seek(uint64_t frame) override { return ov_pcm_seek(&vf, ogg_int64_t(frame)) == 0; }

 private:
  OggVorbis_File vf{};
  bool open = false;
};

// --- MPEG audio (MP3): decoded while read by libmpg123, 16-bit.

MixFile* Mp3File(void* source) { return static_cast<MixFile*>(source); }

// The first bytes of an MP3: an ID3v2 tag or an MPEG audio frame sync.
bool LooksLikeMp3(const uint8_t* b) {
  return (b[0] == 'I' && b[1] == 'D' && b[2] == '3') || (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0);
}

class Mp3Decoder : public MixDecoder {
 public:
  ~Mp3Decoder() override {
    if (mh) mpg123_delete(mh);  // closes the stream too
  }

  bool Load(MixFile* file) {
    static const bool library_ready = mpg123_init() == MPG123_OK;
    if (!library_ready) return false;
    mh = mpg123_new(nullptr, nullptr);
    if (!mh) return false;
    // Quiet: a damaged file is reported by the loader, not by the library on stderr. Streams
    // whose format changes midway are cut there rather than glued together.
    mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, 4096, 0);
    // Native rates and channels, always 16-bit samples as the Ogg decoder gives.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t n_rates = 0;
    mpg123_rates(&rates, &n_rates);
    for (size_t i = 0; i < n_rates; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    auto read = [](void* src, void* out, size_t n) -> mpg123_ssize_t {
      return mpg123_ssize_t(Mp3File(src)->Read(out, n));
    };
    auto seek = [](void* src, off_t offset, int whence) -> off_t {
      MixFile* f = Mp3File(src);
      return SeekRelative(*f, offset, whence) ? off_t(f->Tell()) : off_t(-1);
    };
    if (mpg123_replace_reader_handle(mh, read, seek, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(mh, file) != MPG123_OK) return false;
    long file_rate = 0;
    int file_channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &file_rate, &file_channels, &encoding) != MPG123_OK) return false;
    if (file_rate <= 0 || file_channels < 1 || file_channels > 2 || encoding != MPG123_ENC_SIGNED_16) return false;
    // The length in samples is exact only after every frame header was read.
    if (mpg123_scan(mh) != MPG123_OK) return false;
    const off_t total = mpg123_length(mh);
    if (total <= 0) return false;
    format = AUDIO_S16SYS;
    channels = file_channels;
    rate = int(file_rate);
    length = uint64_t(total);
    return true;
  }

  size_t Read(uint8_t* out, size_t frames) override {
    const size_t want = frames * FrameBytes();
    size_t got = 0;
    while (got < want) {
      size_t n = 0;
      const int r = mpg123_read(mh, out + got, want - got, &n);
      got += n;
      // The end, a damaged frame or a change of format ends the sound.
      if (r != MPG123_OK || n == 0) break;
    }
    return got / FrameBytes();
  }

  bool Seek(uint64_t frame) override {
    return frame <= length && mpg123_seek(mh, off_t(frame), SEEK_SET) >= 0;
  }

 private:
  mpg123_handle* mh = nullptr;
};

// The decoder keeps its file alive. The file is the first base, so it is closed only after
// the decoder is gone.
struct FileHolder {
  std::unique_ptr<MixFile> file;
};

template <class D>
class Owning : FileHolder, public D {
 public:
  explicit Owning(std::unique_ptr<MixFile> f) : FileHolder{std::move(f)} {}
  bool Load() { return D::Load(file.get()); }
};

template <class D>
std::unique_ptr<MixDecoder> Make(std::unique_ptr<MixFile> file) {
  auto d = std::make_unique<Owning<D>>(std::move(file));
  if (!d->Load()) return nullptr;
  return d;
}

}  // namespace

std::unique_ptr<MixDecoder> OpenDecoder(std::unique_ptr<MixFile> file) {
  char magic[4] = {};
  if (file->Read(magic, 4) != 4 || !file->Seek(0)) return nullptr;
  if (std::memcmp(magic, "RIFF", 4) == 0) return Make<WavDecoder>(std::move(file));
  if (std::memcmp(magic, "OggS", 4) == 0) return Make<OggDecoder>(std::move(file));
  if (LooksLikeMp3(reinterpret_cast<const uint8_t*>(magic))) return Make<Mp3Decoder>(std::move(file));
  return nullptr;
}

namespace {

FILE* Disk(void* handle) { return static_cast<FILE*>(handle); }

const MixFileCallbacks kDiskFiles = {
    [](const char* name, int, unsigned* size, void** handle, void**) {
      FILE* f = std::fopen(name, "rb");
      if (!f) return kMixErrFileNotFound;
      std::fseek(f, 0, SEEK_END);
      long end = std::ftell(f);
      std::fseek(f, 0, SEEK_SET);
      *size = end < 0 ? 0 : unsigned(end);
      *handle = f;
      return kMixOk;
    },
    [](void* handle, void*) {
      std::fclose(Disk(handle));
      return kMixOk;
    },
    [](void* handle, void* buffer, unsigned size, unsigned* got, void*) {
      *got = unsigned(std::fread(buffer, 1, size, Disk(handle)));
      return *got < size ? kMixErrFileEof : kMixOk;
    },
    [](void* handle, unsigned position, void*) {
      return std::fseek(Disk(handle), long(position), SEEK_SET) == 0 ? kMixOk : kMixErrFileCouldNotSeek;
    },
};

}  // namespace

const MixFileCallbacks& MixDiskFiles() { return kDiskFiles; }

}  // namespace Zarnith

// Sound files from the package are untrusted: WAV, Ogg Vorbis and MP3 decoding must fail cleanly.
#include <cstring>

#include "engine/sound/mixer_decoder.h"

using namespace Zarnith;

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

struct Cursor {
  size_t position = 0;
};

MixResult Open(const char*, int, unsigned* filesize, void** handle, void**) {
  *filesize = static_cast<unsigned>(g_size);
  *handle = new Cursor;
  return kMixOk;
}

MixResult Close(void* handle, void*) {
  delete static_cast<Cursor*>(handle);
  return kMixOk;
}

MixResult Read(void* handle, void* buffer, unsigned size, unsigned* bytes_read, void*) {
  Cursor* c = static_cast<Cursor*>(handle);
  size_t n = c->position < g_size ? std::min<size_t>(size, g_size - c->position) : 0;
  if (n > 0) std::memcpy(buffer, g_data + c->position, n);
  c->position += n;
  *bytes_read = static_cast<unsigned>(n);
  return n < size ? kMixErrFileEof : kMixOk;
}

MixResult Seek(void* handle, unsigned position, void*) {
  if (position > g_size) return kMixErrFileCouldNotSeek;
  static_cast<Cursor*>(handle)->position = position;
  return kMixOk;
}

const MixFileCallbacks kCallbacks = {Open, Close, Read, Seek};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_data = data;
  g_size = size;
  auto file = std::make_unique<MixFile>(kCallbacks);
  if (file->Open("fuzz") != kMixOk) return 0;
  std::unique_ptr<MixDecoder> decoder = OpenDecoder(std::move(file));
  if (!decoder) return 0;
  // An opened decoder must describe a playable format.
  if (decoder->FrameBytes() <= 0 || decoder->rate <= 0) __builtin_trap();
  uint8_t frames[4096 * 8];
  const size_t chunk = sizeof(frames) / decoder->FrameBytes();
  // Bounded: a header may claim far more audio than the input holds.
  for (int i = 0; i < 64 && decoder->Read(frames, chunk) > 0; ++i) {
  }
  if (decoder->Seek(decoder->length / 2)) decoder->Read(frames, chunk);
  return 0;
}

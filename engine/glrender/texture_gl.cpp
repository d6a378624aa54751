#include "engine/glrender/texture_gl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/logging.h"
#include "engine/io/filesystem.h"

namespace Zarnith {

namespace {

// Larger image files are refused before any allocation: a damaged package entry may claim
// any size.
constexpr uint32_t kMaxImageFileBytes = 256u << 20;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

bool ReadWholeFile(FileSystem* fs, const char* path, std::vector<uint8_t>& bytes) {
  std::unique_ptr<ReadStream> s(fs->OpenBinary(path));
  if (!s) return false;
  uint32_t size = s->GetSize();
  if (size == 0 || size > kMaxImageFileBytes) return false;
  bytes.resize(size);
  return s->Read(size, bytes.data()) == size;
}

// The decoders allocate (and clear) the whole image at the size its header claims before
// reading any pixel, so a few damaged bytes could take gigabytes. More than this is refused.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Le32(const uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }

// The size the header of a PNG, BMP, GIF or JPEG file claims; false for other formats and for
// headers too short to tell (the decoder then refuses them itself).
bool ClaimedSize(const std::vector<uint8_t>& b, uint64_t& w, uint64_t& h) {
  const size_t n = b.size();
  const uint8_t* p = b.data();
  if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) {
    w = Be32(p + 16);
    h = Be32(p + 20);
    return true;
  }
  if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
    const bool core = Le32(p + 14) == 12;  // the old header keeps 16-bit sizes
    w = core ? Le16(p + 18) : uint64_t(std::abs(int64_t(int32_t(Le32(p + 18)))));
    h = core ? Le16(p + 20) : uint64_t(std::abs(int64_t(int32_t(Le32(p + 22)))));
    return true;
  }
  if (n >= 13 && std::memcmp(p, "GIF8", 4) == 0) {
    // The decoder makes its image at the size of the first frame, which need not fit the
    // screen the header names: the larger of the two counts.
    w = Le16(p + 6);
    h = Le16(p + 8);
    size_t at = 13 + ((p[10] & 0x80) ? 3u << ((p[10] & 7) + 1) : 0);
    while (at + 10 <= n && p[at] == 0x21) {  // extensions: label, then sub-blocks up to an empty one
      for (at += 2; at < n && p[at] != 0;) at += 1 + p[at];
      ++at;
    }
    if (at + 10 <= n && p[at] == 0x2C) {
      w = std::max<uint64_t>(w, Le16(p + at + 5));
      h = std::max<uint64_t>(h, Le16(p + at + 7));
    }
    return true;
  }
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
    // Segments up to the first start of frame, which holds the size.
    for (size_t at = 2; at + 4 <= n;) {
      if (p[at] != 0xFF) return false;
      const uint8_t m = p[at + 1];
      if (m == 0xFF) {
        ++at;  // fill byte
      } else if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
        at += 2;  // markers without a length
      } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
        if (at + 9 > n) return false;
        h = Be16(p + at + 5);
        w = Be16(p + at + 7);
        return true;
      } else {
        at += 2 + Be16(p + at + 2);
      }
    }
  }
  return false;
}

// The image as bytes red, green, blue, alpha per pixel; null when it does not decode.
SurfacePtr DecodeRGBA(const std::vector<uint8_t>& bytes) {
  uint64_t w = 0, h = 0;
  if (ClaimedSize(bytes, w, h) && w * h > kMaxImagePixels) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return nullptr;
  SurfacePtr image(IMG_Load_RW(rw, 1));
  if (!image) return nullptr;
  if (image->format->format != SDL_PIXELFORMAT_ABGR8888)
    image.reset(SDL_ConvertSurfaceFormat(image.get(), SDL_PIXELFORMAT_ABGR8888, 0));
  if (!image || image->format->format != SDL_PIXELFORMAT_ABGR8888 || image->w <= 0 || image->h <= 0)
    return nullptr;
  return image;
}

// A new texture object holding the image, left bound; 0 when the image is too large for the
// context.
GLuint Upload(SDL_Surface* image) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (image->w > max_size || image->h > max_size) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, image->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->w, image->h, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV,
               image->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return name;
}

void ApplySampling(const ZNTexture& t) {
  if (t.filter == 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (t.wrapx == 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  if (t.wrapy == 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

uint64_t ZNTextureAP::generation_ = 0;

ZNTextureAP::~ZNTextureAP() {
  if (gl_name_) glDeleteTextures(1, &gl_name_);
  ++generation_;
}

ZNTextureAP* ZNTextureAP::Load(const char* path, FileSystem* fs, bool upload) {
  if (!fs || !path) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(fs, path, bytes)) return nullptr;
  SurfacePtr image = DecodeRGBA(bytes);
  bytes = std::vector<uint8_t>();
  if (!image) {
    ZN_LOG("RENDERER", "Cannot decode image %s: %s", path, IMG_GetError());
    return nullptr;
  }
  GLuint name = 0;
  if (upload && !(name = Upload(image.get()))) {
    ZN_LOG("RENDERER", "Image %s is too large for a texture (%dx%d)", path, image->w, image->h);
    return nullptr;
  }
  auto* t = new ZNTextureAP(name, uint32_t(image->w), uint32_t(image->h));
  image.reset();
  t->LoadMetaData(fs, path);
  if (upload) ApplySampling(*t);
  return t;
}

}  // namespace Zarnith

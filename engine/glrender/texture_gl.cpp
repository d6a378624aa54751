#include "engine/glrender/texture_gl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>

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

// The image as bytes red, green, blue, alpha per pixel; null when it does not decode.
SurfacePtr DecodeRGBA(const std::vector<uint8_t>& bytes) {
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

ZNTextureAP::~ZNTextureAP() {
  if (gl_name_) glDeleteTextures(1, &gl_name_);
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

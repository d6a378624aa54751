#pragma once
#include <cstdint>

#include "engine/resource/texture.h"

namespace Zarnith {

class FileSystem;

// A texture whose pixels live in an OpenGL texture object. Deleting it deletes the texture
// object, so it must die while its context is still around (or after the context is gone,
// when the deletion is a harmless no-op).
class ZNTextureAP : public ZNTexture {
 public:
  ZNTextureAP(uint32_t gl_name, uint32_t width, uint32_t height)
      : gl_name_(gl_name), width_(width), height_(height) {
    ++generation_;
  }
  ~ZNTextureAP() override;
  ZNTextureAP(const ZNTextureAP&) = delete;
  ZNTextureAP& operator=(const ZNTextureAP&) = delete;

  uint32_t GetHeight() const override { return height_; }
  uint32_t GetWidth() const override { return width_; }
  // 0 when the texture was made without a graphics context.
  uint32_t GetGLName() const { return gl_name_; }

  // Decodes the image file (any format SDL2_image reads), uploads it to the current context
  // (with `upload` false only the size and description are taken) and applies its description.
  // Null when the file cannot be opened, is too large, or does not decode. The new texture stays
  // bound.
  static ZNTextureAP* Load(const char* path, FileSystem* fs, bool upload);

  // Counts the textures made and deleted so far: while it stands still, a texture id stands for
  // the same OpenGL name, and no texture binding has changed behind the renderer's back.
  static uint64_t Generation() { return generation_; }

 private:
  static uint64_t generation_;
  uint32_t gl_name_;
  uint32_t width_, height_;
};

}  // namespace Zarnith

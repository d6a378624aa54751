#pragma once
#include <cstdint>

#include "engine/resource/resource.h"

namespace Zarnith {

// A bitmap font: a texture and, per byte code, where its glyph lies on it.
class ZNFont : public ZNResource {
 public:
  // The glyph's rectangle in texture coordinates (fractions of the texture's size).
  struct CharDescriptor {
    float x = 0, y = 0, width = 0, height = 0;
  };

  // Reads the font description XML at `path`; null when it cannot be read or is malformed.
  static ZNFont* Create(const char* path, FileSystem* fs);
  ~ZNFont() override;

  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_FONT; }
  bool IsAvailable(uint8_t code) const { return is_available_[code]; }
  // Stops the program for a code the font does not define; ask IsAvailable first.
  CharDescriptor GetCharDescriptor(uint8_t code) const;
  uint32_t GetTextureID() const { return texture_id_; }

 private:
  ZNFont() = default;

  uint32_t texture_id_ = kNoResId;
  CharDescriptor chars_[256];
  bool is_available_[256] = {};
};

}  // namespace Zarnith

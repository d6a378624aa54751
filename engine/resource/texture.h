#pragma once
#include <cstdint>

#include "engine/resource/resource.h"

namespace Zarnith {

// An image cut into x_tiles by y_tiles tiles, with its filtering and wrapping. The renderer
// derives the concrete texture (pixels on the graphics side); the fields come from the image's
// description file, the image path with ".xml" appended.
class ZNTexture : public ZNResource {
 public:
  uint32_t x_tiles = 1;
  uint32_t y_tiles = 1;
  uint32_t filter = 1;  // 1 smooth magnification, 0 nearest texel
  uint32_t wrapx = 0;   // 1 clamps u to the edge, anything else repeats
  uint32_t wrapy = 0;   // the same for v

  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_TEXTURE; }
  virtual uint32_t GetHeight() const = 0;
  virtual uint32_t GetWidth() const = 0;

  // Reads "<path>.xml" into the fields above; keeps them when there is no usable
  // description. The pixel size must be known already (tile sizes divide it).
  void LoadMetaData(FileSystem* fs, const char* path);
};

}  // namespace Zarnith

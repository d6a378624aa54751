#pragma once
#include <cstdint>

#include "engine/math/vector.h"
#include "engine/render/color.h"

namespace Zarnith {

class Renderer;

// Draws one tile of a texture cut into a grid, 16 pixels to the world unit.
class SpriteRenderer {
 public:
  // Reads the texture's grid and size once; a texture without tiles draws nothing.
  explicit SpriteRenderer(uint32_t texture_id);

  void SetCurTile(int column, int row) {
    column_ = column;
    row_ = row;
  }
  void SetColor(VIColor color) { color_ = color; }
  void SetScale(float scale) { scale_ = scale; }
  void SetFlipU(bool flip) { flip_u_ = flip; }
  void SetFlipV(bool flip) { flip_v_ = flip; }
  // pos is the tile's lower-left corner.
  void Render(Renderer* r, const znVector3& pos);

 private:
  uint32_t texture_id_;
  int column_ = 0, row_ = 0;
  VIColor color_ = ColorWhite;
  float tile_w_ = 0, tile_h_ = 0;
  float ds_ = 0, dt_ = 0;
  float scale_ = 1;
  bool flip_u_ = false, flip_v_ = false;
  bool has_tiles_ = false;
};

}  // namespace Zarnith

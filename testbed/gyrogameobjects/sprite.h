#pragma once
#include <cstdint>
#include <utility>

#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class ZNTexture;

// One tile of a tiled texture drawn as a quad centred on `pos`, its u axis along `dir`,
// scaled, optionally mirrored and tinted. A tile of P pixels spans P / 8 units at scale 1.
class GOSprite : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kSprite;

  void Render(Renderer* r) override;
  AABB2 GetAABB() override { return box_; }
  std::pair<float, float> GetZRange() override { return {z, z}; }
  int GetId() override { return kTypeId; }
  void Snap(SnapProcessor* snap) override;
  bool Describe() override;
  // Refuses a direction of no length and numbers that are not finite; measures the tile.
  bool InitStatic() override;

  znVector2 pos;
  znVector2 dir{};
  float scale{};
  GOResource tex;
  float z = 0;
  bool u_flip = false;
  bool v_flip = false;
  uint32_t r = 0;  // tile row, 0 at the top
  uint32_t c = 0;  // tile column
  VIColor color{};

  // Half extents along and across `dir`.
  float a_ = 0;
  float b_ = 0;
  uint32_t columns_ = 1;
  uint32_t rows_ = 1;

 private:
  // The quad's corners: +dir+n, -dir+n, -dir-n, +dir-n.
  void Corners(znVector2 out[4]) const;
  const ZNTexture* QueryTexture() const;
  // The tile's half extents and the box from the texture; null gives an empty sprite.
  void Measure(const ZNTexture* t);

  AABB2 box_ = AABB2::Empty();
  bool measured_ = false;
};

}  // namespace Zarnith

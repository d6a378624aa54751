#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "engine/render/color.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// Level scenery: a rectangular grid of square tiles cut from one texture atlas of
// tiles_count x tiles_count cells. A path mover or a script may carry it and show or hide it
// through the level variables named by "pos_var".
class GOTiles : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kTiles;
  // A cell without a tile.
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  AABB2 GetAABB() override { return box_; }
  std::pair<float, float> GetZRange() override { return {z, z}; }

  // The lower-left corner of cell (i, j), at the map's depth.
  znVector3 GetTilePoint(int i, int j) const;
  bool IsVisible() const { return visible_; }

  float z = 0;
  float scale = 0;  // edge of one tile in world units
  znVector2 base;   // lower-left corner of tile (0, 0)
  uint32_t tiles_count = 0;
  VIColor col{};  // kept and saved; tiles are drawn in white
  std::string pos_var;
  // data[i][j]: the atlas cell of the tile at column i, row j, or kEmpty.
  std::vector<std::vector<uint32_t>> data;
  GOResource tex_id;

 private:
  // From the current position over all cells, each axis ordered.
  AABB2 GridBox() const;

  znVector2 position_;
  bool visible_ = true;
  AABB2 box_ = AABB2::Empty();
};

}  // namespace Zarnith

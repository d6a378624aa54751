#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// Level scenery: a textured polygon of explicit triangles over a vertex list. Texture
// coordinates follow the world position (uv = p * scale + disp), so the texture tiles across
// the area. Like the tile map it may be carried and shown through the level variables named
// by "pos_var".
class GOFilledArea : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kFilledArea;

  // Three indices into "vers"; JSON {"p": [a, b, c]}.
  struct Triangle {
    uint32_t p[3] = {0, 0, 0};

    template <class V>
    void _enumerate(V& v) {
      v("p", p);
    }
  };

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  // Keeps the texture fixed to the vertices: the displacement moves against the vertices.
  void Translate(const znVector2& d) override;

  // The box of the vertices, stored for GetAABB.
  AABB2 CalcAABB();
  bool IsVisible() const { return visible_; }
  znVector2 GetOffset() const { return offset_; }

  std::vector<znVector2> vers;
  std::vector<Triangle> tris;
  float z = 0;
  std::string pos_var;
  znVector2 scale;  // texture coordinates per world unit, per axis
  znVector2 disp;
  VIColor col{};
  GOResource tex_id;

 private:
  VertexCT Corner(uint32_t index) const;

  AABB2 box_ = AABB2::Empty();
  bool moving_ = false;
  bool visible_ = true;
  znVector2 offset_;
};

}  // namespace Zarnith

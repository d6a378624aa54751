#pragma once
#include "engine/object/goresource.h"
#include "engine/triangulation/triangulation.h"
#include "testbed/gopolylines/polylinebase.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// The inside of a closed polyline, rounded corners included, as textured triangles. The
// texture is laid in node space, so it moves with the shape.
class GOFilledPolyline : public GOPolylineBase {
 public:
  static constexpr int kTypeId = TypeId::kFilledPolyline;

  GOFilledPolyline() = default;
  ~GOFilledPolyline() override;

  void Render(Renderer* r) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Translate(const znVector2& d) override;
  void Adjust() override;

  // Rebuilds `tris`: empty for an open polyline or one that cannot be filled.
  void GenTris();

  // Fields.
  znVector2 tex_scale{};
  znVector2 tex_disp{};
  GOResource tex;

  geTriangulation tris;

 private:
  void RenderFill(Renderer* r);
  void RenderOutline(Renderer* r);
};

}  // namespace Zarnith

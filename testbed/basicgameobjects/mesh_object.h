#pragma once
#include "engine/math/vector.h"
#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A static mesh placed in a level at a 3-D position with a scale. It keeps the mesh in use for
// as long as it lives.
class GOMesh : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kMesh;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  // The mesh at "pos", scaled by "scale" on every axis.
  void Render(Renderer* r) override;

  znVector3 pos;
  float scale = 0;
  GOResource mesh_id;
};

}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A rectangle of the level for its scripts: the two corners, in any order, published as the
// level vectors var + "_A" (lower left) and var + "_B" (upper right). Drawn only in the debug
// view.
class GOBox : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kBox;

  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override { return {-100.0f, -100.0f}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  // Refuses corners that are no finite numbers.
  bool InitStatic() override;
  void InitGO() override;
  // A move carries one position per corner; any other count changes nothing.
  uint32_t SetObjNodes(const std::vector<ObjNode>& nodes, std::vector<bool>& selection,
                       NodeOperation op) override;

  znVector2 p1;
  znVector2 p2;
  UniqueVarName var;
};

}  // namespace Zarnith

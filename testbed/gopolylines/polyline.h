#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collision/physical.h"
#include "engine/collision/shapes.h"
#include "testbed/gopolylines/polylinebase.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// Solid (or ghost) terrain: every segment and arc of the chain becomes a collision shape on one
// static body. Bound to level variables it is a moving platform: they give its position,
// velocity and whether it is solid; standing on it activates the object named like "pos_var".
class GOPolyline : public GOPolylineBase {
 public:
  static constexpr int kTypeId = TypeId::kPolyline;

  GOPolyline();
  ~GOPolyline() override;

  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  int GetShapesCount() override;
  CollisionShape* GetCollisionShape() override;
  CollisionShape* GetCollisionShape(int index) override;
  bool UpdateCollisionShape() override;
  void Adjust() override;

  // Whether back components (a band's return outline) get shapes too.
  virtual bool auxPhysics() { return false; }
  // Rebuilds `shapes` from the components.
  void GenPhysics();

  // Field: mask bits of the body; 0 leaves the polyline without shapes.
  uint32_t mask = 0;

  Physical body;
  // Segments first, then arcs; geometry relative to `body`.
  std::vector<std::unique_ptr<CollisionShape>> shapes;
  // Whether the world sees the shapes; follows `enabled` once per step.
  bool shapes_active = true;
};

}  // namespace Zarnith

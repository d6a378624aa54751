#pragma once
#include <cstdint>

#include "engine/math/aabb.h"
#include "engine/math/vector.h"
#include "engine/render/color.h"

namespace Zarnith {

class GameObject;
class ObjWriter;

// An editable point of an object.
struct ObjNode {
  float x = 0;
  float y = 0;
  uint32_t flags = 0;
};

// Operations of an editing host on an object's nodes. Polylines carry out all of them; the
// base moves the whole object and answers whether deleting the selection deletes the object.
enum NodeOperation : uint32_t {
  kNodeMove = 0,
  kNodeCut = 1,
  kNodeCopyRadii = 2,
  kNodeDelete = 3,
  kNodeSplit = 4,
  kNodeInsert = 5,
};

// Results of SetObjNodes.
constexpr uint32_t kNodesUnchanged = 0;
constexpr uint32_t kNodesDeleteObject = 1;
constexpr uint32_t kNodesMoved = 2;
// The object was split into new objects, already handed to its level; it is to be removed.
constexpr uint32_t kNodesReplaced = 5;

// The mask every object offers its snap points with.
constexpr uint32_t kSnapObjectPoints = 2;

// The editor's snapping query: the nearest offered point within the radius wins; of equally
// near points the first offered stays.
class SnapProcessor {
 public:
  SnapProcessor(const znVector2& base, uint32_t mask, float radius)
      : base_point_(base), radius_(radius), mask_(mask) {}

  void Point(GameObject* owner, uint32_t mask, znVector2 p);
  // Snapping to segments is not supported; asking stops the program.
  void Segment(GameObject* owner, uint32_t mask, znVector2 a, const znVector2& b);

  GameObject* GetSnapOwner() const { return owner_; }
  znVector2 GetSnapPoint() const { return snap_point_; }
  bool IsSnapped() const { return snapped_; }
  znVector2 GetBasePoint() const { return base_point_; }

 private:
  znVector2 base_point_;
  float radius_;
  uint32_t mask_;
  float best_distance_ = 1e38f;
  GameObject* owner_ = nullptr;
  znVector2 snap_point_;
  bool snapped_ = false;
};

// One drawn piece of a band along a polyline: a straight quad or a ring sector, exported to
// OBJ as triangles.
struct GraphicsElement {
  enum Kind : uint32_t { kSegment = 0, kArc = 1 };

  uint32_t kind = kSegment;
  VIColor color;
  float start = 0;  // distance along the band where the element begins
  uint8_t reverse = 0;
  // Segment: p1, p2 along one edge, p3, p4 along the other; p1 and p3 at the start.
  znVector2 p1, p2, p3, p4;
  // Arc: inner circle (c1, r1) over a1..b1, outer circle (c2, r2) over a2..b2.
  znVector2 c1, c2;
  float r1 = 0, r2 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0;

  void Segment(const znVector2& p1, const znVector2& p2, const znVector2& p3,
               const znVector2& p4, VIColor color);
  // The band along a..b, w wide, its far edge shifted by s1 and s2 along the direction.
  void Segment(const znVector2& a, const znVector2& b, float s1, float s2, float w, VIColor color);
  void Arc(const znVector2& c1, const znVector2& c2, float r1, float r2, float a1, float b1,
           float a2, float b2, VIColor color);
  // Both angle ranges run from the angle of dir1 to that of dir2.
  void Arc(const znVector2& c1, const znVector2& c2, float r1, float r2, const znVector2& dir1,
           const znVector2& dir2, VIColor color);

  float GetLength() const;
  // Covers both edges of the band.
  AABB2 GetAABB() const;
  void ExportObj(ObjWriter* writer) const;

 private:
  // A fresh element of that kind: starts the band, not reversed.
  void Begin(Kind k, VIColor c);
};

}  // namespace Zarnith

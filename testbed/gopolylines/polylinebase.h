#pragma once
// Polylines (gopolylines): rounded terrain outlines, fills, textured ribbons, the path mover.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/dictionary.h"
#include "engine/math/aabb.h"
#include "engine/object/editing.h"
#include "engine/object/gameobject.h"
#include "engine/render/color.h"
#include "engine/triangulation/triangulation.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class Renderer;

// A list of nodes turned into a chain of straight segments and arcs that round its corners.
// Every polyline object derives from it; geometry stays in node coordinates and `offset`, the
// displacement read from the bound level variables, is added only when drawing and placing
// bodies. Any change of the nodes ends in Adjust(), which refits the corner sizes and rebuilds
// everything derived from them.
//
// A subclass that overrides GenComponents() must bring the offset overloads back into view
// with `using GOPolylineBase::GenComponents;`, or its own outline code cannot reach them.
class GOPolylineBase : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kPolylineBase;
  static constexpr uint8_t kComponentSegment = 0;
  static constexpr uint8_t kComponentArc = 1;

  // Common head of segments and arcs. `link` numbers the pieces along the chain; `back` marks
  // the return outline of a band.
  struct Component {
    int32_t link = -1;
    uint8_t type = kComponentSegment;
    uint8_t back = 0;
  };
  // Runs from a to b.
  struct Segment : Component {
    znVector2 a, b;
  };
  // Angles counter-clockwise from +x with a0 <= a1 <= a0 + 2π. side 0: the chain runs from a0
  // to a1 (a left turn); side 1: from a1 to a0 (a right turn).
  struct Arc : Component {
    Arc() { type = kComponentArc; }
    znVector2 centre;
    float radius = 0;
    float a0 = 0;
    float a1 = 0;
    uint8_t side = 0;
  };
  // One corner: the incoming edge line ends at a, the outgoing one starts at b.
  struct XComp {
    znVector2 a, b;
    bool hasArc = false;
    Arc arc;
  };

  GOPolylineBase() = default;
  ~GOPolylineBase() override;

  // GameObject
  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Is(const char* what) override;
  void Snap(SnapProcessor* snap) override;
  bool Describe() override;
  bool InitStatic() override;
  // Node editing: one editable point per node, the duplicate closing node included.
  std::vector<ObjNode> GetObjNodes() override;
  uint32_t SetObjNodes(const std::vector<ObjNode>& given, std::vector<bool>& sel,
                       NodeOperation op) override;
  uint32_t GetObjNodesOptions() override;

  // Rebuilds `segments` and `arcs` from the nodes (sizes as they stand).
  virtual void GenComponents();
  // Refits the sizes and rebuilds everything that follows the nodes. Subclasses extend it.
  virtual void Adjust();
  // A new object of this type and these fields with the given nodes, in no level yet; null
  // (saying why) when none can be made.
  virtual GOPolylineBase* Clone(unsigned int count, const gePolylineNode* list);

  // The last node repeats the first.
  bool IsClosed() const;
  // Corner records of the interior nodes of `list`, with the edges shifted `offset` to their
  // left; nothing for fewer than three nodes.
  std::vector<XComp> GenComponents(float offset, const std::vector<gePolylineNode>& list) const;
  // Corner records of the object's own nodes: open polylines get a start and an end record
  // around the interior corners, closed ones one record per corner.
  std::vector<XComp> GenComponents(float offset) const;

  // The largest size node i may take next to node j, and next to both its neighbours.
  float CalcRadius(unsigned int i, unsigned int j, const std::vector<bool>& fixed,
                   const std::vector<float>& radii) const;
  float CalcRadius(unsigned int i, const std::vector<bool>& fixed,
                   const std::vector<float>& radii) const;
  // Shrinks the sizes so that the roundings of two neighbours never overlap. `sel` (null, or
  // one flag per node) marks the nodes the user is editing; they are fitted first.
  void AdjustRadii(const std::vector<bool>* sel);
  // Clears straight corners, fits the sizes, regenerates the components and the box.
  void AdjustBasic(const std::vector<bool>* sel);

  // The outline; back components only with draw_back.
  void RenderBasic(Renderer* r, bool draw_back);

  gePolylineNode* GetNodes(unsigned int i) { return &nodes[i]; }
  unsigned int GetNodesCount() const { return static_cast<unsigned int>(nodes.size()); }
  // New nodes are zero; at least two must remain.
  void SetNodesCount(unsigned int n);
  static znVector2 NodePos(const gePolylineNode& n) { return {n.x, n.y}; }

  // Replaces another polyline's nodes (at least two) and rebuilds it.
  static void SetPolylineData(GOPolylineBase* obj, unsigned int m, const gePolylineNode* list);
  // The split: pieces go to the level as editor objects; the object itself stays as it is.
  uint32_t SplitNonClosed(std::vector<bool>& sel);
  uint32_t SplitClosed(std::vector<bool>& sel);
  // Hands a piece to this object's level, or deletes it outside a level.
  void ProcessChain(GOPolylineBase* piece);

  // Half disc over the diameter p0-p1, bulging to the left of p0→p1.
  static GraphicsElement MakeEndCapGraphics(znVector2 p0, znVector2 p1, VIColor colour);

  // Fields.
  float z = 0;
  VIColor col{};
  bool bVisible{};
  std::string pos_var;
  std::vector<gePolylineNode> nodes;

  // Derived from the nodes by Adjust.
  std::vector<Segment> segments;
  std::vector<Arc> arcs;
  // Into `segments` and `arcs`, in chain order.
  std::vector<Component*> components;
  AABB2 bbox = AABB2::Empty();

  // Run-time binding: shown and solid, and displaced by.
  bool enabled = true;
  znVector2 offset;

 protected:
  // Runs on load before the geometry is built, so that a subclass can refuse fields it cannot
  // work with (saying why on stderr) or bring them into range.
  virtual bool CheckFields() { return true; }
  // The level variables pos_var binds: pos_var + "_v", "_x", "_y", "_vx" and "_vy".
  enum Bound { kBoundShown, kBoundX, kBoundY, kBoundVX, kBoundVY, kBoundCount };
  // Named again only when pos_var changes: they are read every step.
  const VarSlot& BoundVar(Bound which);
  // The level float bound; 0 when unset or not a finite number, so that nothing a script
  // writes can put a NaN into bodies or boxes. The object must be in a level.
  float BoundFloat(Bound which);

 private:
  std::string bound_for_;
  VarSlot bound_[kBoundCount];
};

}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/object/editing.h"
#include "engine/object/goresource.h"
#include "testbed/basicgameobjects/shadows.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A collision polyline shown as a textured band of constant width along its nodes: rails and
// the visible terrain. The band's two edges are offset outlines of the node line; an open
// band is closed by flat or round caps. The outline (left edge, right edge run backwards, and
// the caps) replaces the plain chain, so by default only the left edge is solid, and a
// two-sided band makes the whole outline solid. Under a perspective camera the outline can be
// extruded back in depth into textured ribs, and it can receive shadows.
//
// For subclasses (the animated and burning rails): they may override Render, Update and
// GenGraphics, scroll the band by changing `u_offset`, pick a texture row with `tex_v0` and
// `tex_v1`, and draw `graphics` themselves with BandTexScale and RenderBandElement (GenEdges
// gives the edges the elements are made from). Adjust rebuilds `graphics` and the box;
// drawing never changes them.
class GOGyroPolyline : public GOPolyline, public IShadowy {
 public:
  static constexpr int kTypeId = TypeId::kGyroPolyline;

  GOGyroPolyline();
  ~GOGyroPolyline() override;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  void InitGO() override;
  using GOPolyline::GenComponents;
  // The band's outline into `segments` and `arcs`.
  void GenComponents() override;
  void Adjust() override;
  bool auxPhysics() override { return bDoubleSide; }

  // The band's drawing elements, in the direction of travel, with their starts filled in.
  virtual void GenGraphics(std::vector<GraphicsElement>& list);
  // Surfaces that receive shadows: the outline, when the band has ribs and is enabled.
  void DeclareShadowyItems(IShadowProcessor* processor) override;

  // `bbox` from `graphics`.
  void CalcAABB();
  // A flat end of the outline from p to q, with its two sharp corners.
  void AddFlatEndCap(const znVector2& p, const znVector2& q);
  // Half circle over p-q, to the left of p→q.
  static Arc MakeEndCapArc(const znVector2& p, const znVector2& q);

  // Fields.
  bool bDoubleSide = false;
  bool round_ends = false;
  float textureRatio{};  // one texture repeat per textureRatio × width of band
  bool adjust_texscale{};
  GOResource tex;
  float width{};
  // 0: the node line is the left edge, 0.5 the middle, 1 the right edge.
  float displacement = 0;
  float rib_depth{};
  float rib_uscale{};
  float rib_vscale{};
  VIColor rib_col{};
  bool rib_vis = false;
  GOResource rib_tex;
  bool receives_shadow = false;
  float u_offset = 0;  // run-time: added to the band's texture u

  // Built by Adjust.
  std::vector<GraphicsElement> graphics;
  // Texture v of the left and the right edge.
  float tex_v0 = 0;
  float tex_v1 = 1;

 protected:
  // The corner records of the band's two edges, one per corner each (the same count), and
  // whether the band is a loop.
  struct BandEdges {
    std::vector<XComp> left, right;
    size_t count = 0;
    bool closed = false;
  };
  BandEdges GenEdges() const;

  bool CheckFields() override;
  // Texture u per unit of band length.
  float BandTexScale() const;
  // One element with texture u from k × its start; nothing for non-finite geometry.
  void RenderBandElement(Renderer* r, const GraphicsElement& e, float k) const;
  void RenderBand(Renderer* r, float k) const;
  void RenderRibs(Renderer* r) const;
  // Lines of the outline (and of the ribs' back outline and edges under a perspective camera).
  void RenderOutlineView(Renderer* r, uint32_t flags) const;
};

}  // namespace Zarnith

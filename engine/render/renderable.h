#pragma once
#include <cmath>
#include <utility>

#include "engine/math/aabb.h"

namespace Zarnith {

class Renderer;

// Something a layer's graphics collection can cull, sort and draw.
class IRenderable {
 public:
  virtual void Render(Renderer* r) = 0;
  virtual void RenderParticles(Renderer* r) = 0;
  virtual AABB2 GetAABB() = 0;
  // (zmin, zmax)
  virtual std::pair<float, float> GetZRange() = 0;
  virtual float GetZOrder() = 0;
  // A hidden entry is not drawn; a marked one is drawn as the draw list's MarkedMode says.
  virtual bool IsHidden() const { return false; }
  virtual bool IsMarked() const { return false; }
  virtual ~IRenderable() = default;
};

// Draw order by z. A z that is no number (a damaged level value) sorts as 0 so the
// sort keeps a strict weak ordering.
inline bool ZOrderBefore(float a, float b) {
  return (std::isnan(a) ? 0.0f : a) < (std::isnan(b) ? 0.0f : b);
}

}  // namespace Zarnith

#pragma once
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
  virtual ~IRenderable() = default;
};

}  // namespace Zarnith

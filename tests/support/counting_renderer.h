#pragma once
#include <cstddef>

#include "tests/support/recording_renderer.h"

namespace Zarnith {

// Counts what is drawn instead of keeping it, so that memory stays flat however much an object
// draws and a bound on the count catches drawing without bound. Settings behave as in
// RecordingRenderer (a test puts the view mode into u32_values[kRKeyFlags]).
class CountingRenderer : public RecordingRenderer {
 public:
  void Triangle(const VertexC&, const VertexC&, const VertexC&) override { ++primitives; }
  void Line(const VertexC&, const VertexC&) override { ++primitives; }
  void TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) override { ++primitives; }
  void ParticleTriangle(const VertexCT&, const VertexCT&, const VertexCT&) override { ++primitives; }
  void OverlayTriangle(const VertexC&, const VertexC&, const VertexC&) override { ++primitives; }
  void DrawMesh(ZNMesh*, const znMatrix44&) override { ++primitives; }
  void DebugPrint(const char*, VIColor) override { ++primitives; }

  size_t primitives = 0;
};

}  // namespace Zarnith

// Loads arbitrary text as the level JSON of each polyline class, then rebuilds, offsets, moves,
// runs and draws what loaded. Bad node lists must fail the load; nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/gopolylines/polypath.h"
#include "tests/support/recording_renderer.h"

namespace {

using namespace Zarnith;

// Keeps the drawing's memory flat however long the outline is.
class CountingRenderer : public RecordingRenderer {
 public:
  void Line(const VertexC&, const VertexC&) override { ++primitives; }
  void TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) override { ++primitives; }
  size_t primitives = 0;
};

// What only some classes have.
void ExerciseMore(GOPolylineBase*) {}
void ExerciseMore(GOPolyPath* path) {
  path->ProcessNotification(nullptr, 21003, 0);
  for (float dt : {1.0f / 60, 0.0f, 0.7f, 100.0f}) path->Update(dt);
  for (float t : {0.0f, -1.5f, 1e30f}) path->Compute(t);
}
void ExerciseMore(GOGyroPolyline* band) {
  struct Sink : IShadowProcessor {
    void AddItem(const ShadowItem&) override {}
    void RegisterShadowyObject(IShadowy*) override {}
    void UnregisterShadowyObject(IShadowy*) override {}
  } sink;
  band->DeclareShadowyItems(&sink);
  band->GetZRange();
}

template <class T>
void Exercise(const std::string& text) {
  auto go = std::make_unique<T>();
  if (!go->Load(text.c_str(), false)) return;
  CountingRenderer r;
  for (uint32_t flags : {0u, uint32_t(kRenderFlagDebug | kRenderFlagOutline), uint32_t(kRenderFlagPerspective),
                         uint32_t(kRenderFlagOutline | kRenderFlagPerspective)}) {
    r.u32_values[kRKeyFlags] = flags;
    go->Render(&r);
  }
  for (float offset : {0.5f, -3.0f}) go->GenComponents(offset);
  std::vector<bool> sel(go->GetNodesCount());
  for (size_t i = 0; i < sel.size(); i += 2) sel[i] = true;
  go->AdjustBasic(&sel);
  go->Adjust();
  go->Translate({1.5f, -2});
  go->Update(0);
  go->Update(1.0f / 60);
  go->Render(&r);
  ExerciseMore(go.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GOResource::catalog = nullptr;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Exercise<GOPolyline>(text);
  Exercise<GOFilledPolyline>(text);
  Exercise<GOPolyPath>(text);
  Exercise<GOGyroPolyline>(text);
  return 0;
}

// Loads arbitrary text as the level JSON of each polyline class, then rebuilds, offsets, moves,
// edits the nodes of, runs and draws what loaded. Bad node lists must fail the load; nothing
// may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/gopolylines/polypath.h"
#include "tests/support/counting_renderer.h"

namespace {

using namespace Zarnith;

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

// An editing host's node operations, aimed at the first edge of whatever the nodes are. The
// selection must keep one flag per node through all of them.
void EditNodes(GOPolylineBase* go) {
  std::vector<bool> sel(go->GetObjNodes().size());
  for (size_t i = 1; i < sel.size(); i += 2) sel[i] = true;
  auto edit = [&](NodeOperation op, auto make) {
    std::vector<ObjNode> nodes = go->GetObjNodes();
    if (nodes.size() < 2) return;
    go->SetObjNodes(make(nodes), sel, op);
    if (sel.size() != go->GetObjNodes().size()) __builtin_trap();
  };
  auto across_first_edge = [](std::vector<ObjNode>& n) {
    const float mx = (n[0].x + n[1].x) / 2, my = (n[0].y + n[1].y) / 2;
    const float dx = n[1].x - n[0].x, dy = n[1].y - n[0].y;
    return std::vector<ObjNode>{{mx + dy, my - dx, 0}, {mx - dy, my + dx, 0}};
  };
  edit(kNodeCut, across_first_edge);
  edit(kNodeInsert, [](std::vector<ObjNode>& n) {
    return std::vector<ObjNode>{{(n[0].x + n[1].x) / 2, (n[0].y + n[1].y) / 2, 0}};
  });
  edit(kNodeCopyRadii, [](std::vector<ObjNode>& n) {
    const float size = 0.5f;
    for (ObjNode& node : n) std::memcpy(&node.flags, &size, sizeof size);
    return n;
  });
  edit(kNodeSplit, [](std::vector<ObjNode>&) { return std::vector<ObjNode>(); });
  edit(kNodeMove, [](std::vector<ObjNode>& n) {
    n.back().x = n[n.size() - 2].x + 0.005f;
    n.back().y = n[n.size() - 2].y;
    return n;
  });
  edit(kNodeDelete, [](std::vector<ObjNode>&) { return std::vector<ObjNode>(); });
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
  EditNodes(go.get());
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

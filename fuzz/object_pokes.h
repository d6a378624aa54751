#pragma once
// What the level-JSON fuzz targets do to an object that loaded: edit its nodes (with lists of
// the wrong length too) and move it, and draw it in the normal and the debug view.
#include <cstdint>
#include <vector>

#include "engine/object/gameobject.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {

inline void FuzzEdit(GameObject* go) {
  std::vector<ObjNode> nodes = go->GetObjNodes();
  if (nodes.empty()) return;
  std::vector<bool> selection(nodes.size(), true);
  nodes.back().x += 3;
  go->SetObjNodes(nodes, selection, kNodeMove);
  nodes.pop_back();
  go->SetObjNodes(nodes, selection, kNodeMove);
  go->SetObjNodes(nodes, selection, kNodeDelete);
  go->Translate({1.5f, -2});
}

inline void FuzzDraw(GameObject* go) {
  RecordingRenderer r;
  for (uint32_t flags : {0u, uint32_t(kRenderFlagDebug)}) {
    r.u32_values[kRKeyFlags] = flags;
    go->Render(&r);
    go->RenderParticles(&r);
  }
}

}  // namespace Zarnith

#pragma once
// What the level-JSON fuzz targets share: reading the fuzzer's document, and what they do to an
// object that loaded: edit its nodes (with lists of the wrong length too) and move it, and draw
// it in the normal and the debug view.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/data/records.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {

// The fuzzer's bytes as a JSON object, or false. Resource names stay unresolved: the fuzzer has
// no resource catalogue.
inline bool FuzzDocument(const uint8_t* data, size_t size, Json::Value& doc) {
  GOResource::catalog = nullptr;
  const char* text = reinterpret_cast<const char*>(data);
  return JsonFromText(text, text + size, doc) && doc.isObject();
}

// A number of the fuzzer's JSON; 0 for anything else.
inline float FuzzNumber(const Json::Value& v) { return v.isNumeric() ? v.asFloat() : 0.0f; }

// The object loaded from doc "fields" (run-time state included, as an editor may set it) and
// added to the level, then moved by doc "move" {"x", "y"} and told doc "code" with "param".
// The level variables "m_x", "m_y", "m_v" (doc "x", "y", "v") carry it when its "pos_var" is
// "m". Null, and the object deleted, when it does not load.
inline GameObject* FuzzPlace(Level& level, GameObject* go, const Json::Value& doc) {
  level.SetVariable("m_x", FuzzNumber(doc["x"]));
  level.SetVariable("m_y", FuzzNumber(doc["y"]));
  level.SetVariable("m_v", static_cast<int32_t>(doc["v"].isInt() ? doc["v"].asInt() : 1));
  if (!go->LoadJV(doc["fields"], true)) {
    delete go;
    return nullptr;
  }
  level.AddObject(go, 0, -1);
  level.ProcessLists();
  const Json::Value& move = doc["move"];
  if (move.isObject()) go->Translate(znVector2(FuzzNumber(move["x"]), FuzzNumber(move["y"])));
  if (doc["code"].isUInt())
    go->ProcessNotification(nullptr, doc["code"].asUInt(), doc["param"].isUInt() ? doc["param"].asUInt() : 0);
  return go;
}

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

#pragma once
// Polylines loaded from JSON, alone or in a one-layer level (the level set before loading, as
// the level file reader does), and a renderer that records what they draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/level/level.h"
#include "engine/object/fieldtypes.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {

// The object JSON: the nodes (x, y, size) and the members of `extra` (a JSON object text).
inline Json::Value PolylineJson(const std::vector<gePolylineNode>& nodes,
                                const std::string& extra = "{}") {
  Json::Value j;
  EXPECT_TRUE(JsonFromText(extra, j)) << extra;
  j["nodes"] = FieldType<std::vector<gePolylineNode>>::Get(nodes);
  return j;
}

class PolylineTest : public testing::Test {
 protected:
  // Loaded outside any level; null when loading fails.
  template <class T>
  std::unique_ptr<T> Make(const Json::Value& json) {
    auto go = std::make_unique<T>();
    if (!go->LoadJV(json, false)) return nullptr;
    return go;
  }
  // Loaded into the level, which owns it; null when loading fails.
  template <class T>
  T* Place(const Json::Value& json) {
    T* go = new T;
    go->level = level_.get();
    go->layer = 0;
    if (!go->LoadJV(json, false)) {
      delete go;
      return nullptr;
    }
    go->static_flag = true;
    level_->AddObject(go, 0, -1);
    level_->ProcessLists();
    return go;
  }
  void Step() { level_->Update(1.0f / 60); }

  std::unique_ptr<Level> level_ = std::make_unique<Level>(nullptr, 1, nullptr, nullptr);
  RecordingRenderer renderer_;
};

}  // namespace Zarnith

// What the host cannot reach with the program's own families and level files: clashing
// factory ids and grid steps that the file reader and the requests never let through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/engine/engine.h"
#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/object/factory.h"
#include "tests/support/level_doubles.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;

class OneIdFactory : public GameObjectFactory {
 public:
  std::vector<int> GetIds() override { return {9900}; }
};

TEST(EditHostEngine, ClashingFactoryIdsAnswerAnErrorNamingTheId) {
  EngineInitInfo info;
  info.use_package = false;
  Engine engine(info);
  engine.Assemble(new FileSystemOS, nullptr, nullptr, nullptr);
  engine.RegisterGOFactory(new OneIdFactory);
  engine.RegisterGOFactory(new OneIdFactory);
  Json::Value request(Json::objectValue);
  request["type"] = "list_obj_ids";
  ::testing::internal::CaptureStderr();
  Json::Value answer = engine.QueryInfo(request);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer["id"], 9900);
  EXPECT_THAT(answer["error"].asString(), HasSubstr("9900"));
  EXPECT_THAT(err, HasSubstr("*** Conflicting object ID: 9900\n"));
  EXPECT_THAT(err, HasSubstr("name = '<CreateObject failed>'"));
}

TEST(EditHostEngine, SnapSkipsTheGridWithoutAPositiveStep) {
  RecordingRenderer renderer;
  renderer.f32_values[kRKeyUnitsPerPixel] = 0.1f;  // a radius of 1.5
  FakeEngine engine;
  engine.renderer = &renderer;
  struct Case {
    float step;
    bool snapped;
  };
  const Case cases[] = {
      {1.0f, true},
      {0.0f, false},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Level level(&engine, 1, nullptr, nullptr);
    level.GetGrid().step = c.step;
    znVector2 p(0.3f, 0.2f);
    EXPECT_EQ(level.Snap(0, p, 1, {}), c.snapped);
    EXPECT_EQ(p.x, c.snapped ? 0.0f : 0.3f);
    EXPECT_EQ(p.y, c.snapped ? 0.0f : 0.2f);
  }
}

// What the host adds to a level stays within what a level file holds, so that a saved level
// loads again: the most layers, and the most objects the level keeps.
TEST(EditHostEngine, EditingStopsAtWhatALevelFileHolds) {
  ProbeFactory factory;
  FakeEngine engine;
  engine.factories.push_back(&factory);
  GameObject::engine = &engine;
  Level layered(&engine, kMaxLayers - 1, nullptr, nullptr);
  Json::Value add(Json::objectValue);
  add["type"] = "add_layer";
  add["data"]["disp_scale"] = 1;
  add["data"]["name"] = "more";
  EXPECT_TRUE(layered.QueryInfo(add).isUInt());
  EXPECT_TRUE(layered.QueryInfo(add).isNull());
  EXPECT_EQ(layered.GetLayerCount(), kMaxLayers);

  static std::vector<GameObject*> handed;
  Level::obj_adder_callback = [](GameObject* go) { handed.push_back(go); };
  Level full(&engine, 1, nullptr, nullptr);
  for (size_t i = 0; i + 1 < kMaxObjects; ++i) {
    Probe* p = new Probe();
    p->static_flag = true;
    full.AddObject(p, 0, -1);
  }
  full.AddObject(new Probe(), 0, -1);  // a run-time object is not saved with the level
  full.ProcessAddedList();
  EXPECT_TRUE(full.AddEditorObject(new Probe(), 0));
  EXPECT_FALSE(full.AddEditorObject(new Probe(), 0));
  EXPECT_EQ(handed.size(), 1u);
  EXPECT_EQ(size_t(Probe::alive), kMaxObjects + 1);
  Level::obj_adder_callback = nullptr;
  GameObject::engine = nullptr;
}

}  // namespace
}  // namespace Zarnith

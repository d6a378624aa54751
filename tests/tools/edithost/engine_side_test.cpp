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

}  // namespace
}  // namespace Zarnith

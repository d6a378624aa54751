#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/level/level.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "tests/testbed/basicgameobjects/items_test_support.h"

namespace Zarnith {
namespace {

using Strings = std::vector<std::string>;
const znVector2 kRightward(1, 0);

// The first hit records the respawn point and snapshots the level with the checkpoint already
// activated; a second hit takes no effect, so the bullet goes on.
TEST_F(ItemsGame, CheckpointTakesTheFirstHitOnly) {
  Start({{GOCheckPoint::kTypeId, R"({"name": "cp", "pos": {"x": 5, "y": 1}, "resp_pos": {"x": 4, "y": -2}})"},
         {GODreamStone::kTypeId, R"({"name": "stone"})"}});
  auto* cp = Named<GOCheckPoint>("cp");
  EXPECT_TRUE(cp->Hit(kRightward, collector));
  EXPECT_FLOAT_EQ(level->GetVariableF("respawn_x"), 4);
  EXPECT_FLOAT_EQ(level->GetVariableF("respawn_y"), -2);
  EXPECT_EQ(fx.PlayedSounds(level), Strings{"data/sound/switch.wav"});
  fx.Step();
  Touch(Named("stone"));
  fx.Step();
  level->SetVariable("respawn_x", 9.0f);

  EXPECT_FALSE(cp->Hit(kRightward, collector));
  EXPECT_EQ(fx.PlayedSounds(level).size(), 2u);  // the stone's, none more
  EXPECT_FLOAT_EQ(level->GetVariableF("respawn_x"), 9);
  // The snapshot is still the first one: the stone comes back, the checkpoint stays on.
  ASSERT_TRUE(level->LoadObjectsState());
  EXPECT_EQ(Named<GOCollectible>("stone")->GetState(), GOCollectible::kAvailable);
  EXPECT_EQ(cp->GetState(), GOCheckPoint::kActivated);
  EXPECT_FALSE(cp->Hit(kRightward, collector));
}

// Activated, the checkpoint swells, fades and turns over for 0.6 s of state time, then is no
// longer drawn; the arrow of the editing overlay stays.
TEST_F(ItemsGame, CheckpointFadesOutAfterActivation) {
  Start({{GOCheckPoint::kTypeId, R"({"name": "cp", "resp_pos": {"x": 2, "y": 0}})"}});
  auto* cp = Named<GOCheckPoint>("cp");
  struct Frame {
    int mesh_alpha;  // -1: no mesh drawn
    size_t glow_triangles;
  };
  auto frame = [&](uint32_t mode) {
    RecordingRenderer r;
    r.u32_values[kRKeyFlags] = mode;
    cp->Render(&r);
    std::vector<RecordingRenderer::Call> mesh = r.Of(RecordingRenderer::Kind::kTriangleTex);
    EXPECT_EQ(r.Count(RecordingRenderer::Kind::kLine) > 0, mode == kRenderFlagDebug);
    return Frame{mesh.empty() ? -1 : mesh[0].v[0].color.a, r.Count(RecordingRenderer::Kind::kParticleTriangle)};
  };
  Frame waiting = frame(0);
  EXPECT_EQ(waiting.mesh_alpha, 255);
  EXPECT_EQ(waiting.glow_triangles, 2u);

  cp->Hit(kRightward, collector);
  fx.Step();
  struct Case {
    int steps;  // more, after the previous case
    int alpha;
  } cases[] = {{0, 255}, {18, 127}, {17, 7}, {2, -1}};
  for (const Case& c : cases) {
    fx.Step(c.steps);
    SCOPED_TRACE(cp->GetStateTime());
    for (uint32_t mode : {0u, uint32_t(kRenderFlagDebug)}) {
      Frame f = frame(mode);
      EXPECT_NEAR(f.mesh_alpha, c.alpha, 1);
      EXPECT_EQ(f.glow_triangles, 0u);
    }
  }
}

// The angle of the first vertex of the lever about the switch, and the lever's colour.
struct Lever {
  float angle;
  VIColor colour;
};

Lever DrawLever(GOSwitch* sw) {
  RecordingRenderer r;
  sw->Render(&r);
  std::vector<RecordingRenderer::Call> tris = r.Of(RecordingRenderer::Kind::kTriangleTex);
  EXPECT_FALSE(tris.empty());
  EXPECT_EQ(r.Count(RecordingRenderer::Kind::kDrawMesh), 1u);  // the base
  if (tris.empty()) return {};
  const VertexCT& v = tris[0].v[0];
  return {std::atan2(v.y - sw->pos.y, v.x - sw->pos.x), v.color};
}

// A hit swings the lever through 45 degrees in 0.3 s, from red to green, and the level
// variable follows the switch every step.
TEST_F(ItemsGame, SwitchLeverSwingsOverInPointThreeSeconds) {
  Start({{GOSwitch::kTypeId, R"({"name": "sw", "var_name": "door", "pos": {"x": 1, "y": 2}})"}});
  auto* sw = Named<GOSwitch>("sw");
  const Lever off = DrawLever(sw);
  EXPECT_EQ(off.colour, VIColor(255, 15, 0, 255));
  EXPECT_EQ(level->GetVariableI("door"), 0);
  EXPECT_TRUE(sw->Hit(kRightward, collector));
  EXPECT_FALSE(sw->Hit(kRightward, collector));
  EXPECT_EQ(fx.PlayedSounds(level), Strings{"data/sound/switch.wav"});
  struct Case {
    int steps;
    float state;
  } cases[] = {{9, 0.5f}, {9, 1}, {9, 1}};
  for (const Case& c : cases) {
    fx.Step(c.steps);
    EXPECT_NEAR(sw->state, c.state, 1e-4f);
    EXPECT_EQ(level->GetVariableI("door"), 1);
  }
  const Lever on = DrawLever(sw);
  EXPECT_NEAR(std::abs(std::remainder(on.angle - off.angle, 2 * 3.1415927f)), 3.1415927f / 4, 1e-4f);
  EXPECT_EQ(on.colour, VIColor(0, 255, 10, 255));
}

// A restore puts the switch as it was at once, without the swing, and re-arms it when it was
// off then.
TEST_F(ItemsGame, SwitchRestoresWithoutTheSwing) {
  Start({{GOSwitch::kTypeId, R"({"name": "sw", "var_name": "door"})"}});
  auto* sw = Named<GOSwitch>("sw");
  sw->Hit(kRightward, collector);
  fx.Step(20);
  ASSERT_TRUE(level->LoadObjectsState());  // the one taken at load
  EXPECT_FALSE(sw->bActivated);
  EXPECT_EQ(sw->state, 0);
  EXPECT_TRUE(sw->Hit(kRightward, collector));
  level->SaveObjectsState();
  sw->bActivated = false;
  ASSERT_TRUE(level->LoadObjectsState());
  EXPECT_TRUE(sw->bActivated);
  EXPECT_EQ(sw->state, 1);
}

}  // namespace
}  // namespace Zarnith

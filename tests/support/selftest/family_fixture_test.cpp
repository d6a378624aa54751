/*
 * Checks that the fixture runs a level step by step under scripted keys, and that two levels share
 * one engine while messages, sounds and render settings are recorded. Both tests load Probe
 * objects, find them by name and attach an on_update callback. Because that callback is called
 * during a step, it must be set before Step, and what it collected is compared afterwards.
 */
#include "tests/support/family_fixture.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"

namespace Zarnith {
namespace {

class FamilyFixtureTest : public testing::Test {
 protected:
  FamilyFixtureTest() {
    fx.AddFactory(new ProbeFactory);
    // The log is compared as a whole below, so entries from an earlier test must not remain.
    ProbeLog().clear();
  }
  static std::string ProbeAt(const char* name) {
    return "{\"id\": 9001, \"fields\": {\"name\": \"" + std::string(name) + "\"}}";
  }
  FamilyFixture fx;
};

TEST_F(FamilyFixtureTest, ScriptedKeysReachObjectsOnTheStepsTheyChange) {
  Level* level = fx.LoadObjects({{Probe::kTypeId, R"({"name": "p"})"}});
  ASSERT_NE(level, nullptr);
  Probe* p = fx.Named<Probe>(level, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->counter, 1) << "a loaded level has run its first step";
  std::string held, just;
  // The callback holds references to both strings and goes on appending during StepFor below,
  // which is why they are compared before it.
  p->on_update = [&](Probe* self, float dt) {
    EXPECT_FLOAT_EQ(dt, FamilyFixture::kStep);
    InputProcessor* in = self->GetLev()->GetInput();
    held += in->isPressed(SDL_SCANCODE_RIGHT) ? 'x' : '.';
    just += in->isJustPressed(SDL_SCANCODE_RIGHT) ? 'x' : '.';
  };
  // Steps count from 0. The hold covers 2 to 4 and the tap at 5 joins it without a gap, so held
  // has four marks but just has one, at 2. The tap at 8 follows two released steps and is a new
  // press.
  fx.Step(10, KeyScript().Hold(2, 3, SDL_SCANCODE_RIGHT).Tap(5, SDL_SCANCODE_RIGHT).Tap(8, SDL_SCANCODE_RIGHT));
  EXPECT_EQ(held, "..xxxx..x.");
  EXPECT_EQ(just, "..x.....x.");
  EXPECT_EQ(p->counter, 11);
  EXPECT_EQ(fx.StepsRun(), 10);
  // Half a second is 30 steps at 60 a second, taking the counter from 11 to 41.
  fx.StepFor(0.5f);
  EXPECT_EQ(p->counter, 41);
}

TEST_F(FamilyFixtureTest, AHudLevelRunsBesideTheMainLevelOnOneEngine) {
  Json::Value main_src = FamilyFixture::LevelSource(2);
  main_src["camera"]["perspective"] = true;
  Json::Value player;
  player["name"] = "player";
  FamilyFixture::AddToSource(main_src, 1, Probe::kTypeId, player);
  Level* level = fx.LoadLevel(main_src);
  Level* hud = fx.LoadLevel(R"({"layers": [{"objects": [)" + ProbeAt("shade") + "]}]}", "hud");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(hud, nullptr);
  // Loading the second level must not take the focus from the first.
  EXPECT_EQ(fx.engine().GetFocusLevel(), level);

  Probe* extra = fx.Place<Probe>(level, R"({"name": "extra", "value": 7})");
  ASSERT_NE(extra, nullptr);
  EXPECT_TRUE(extra->IsStatic());
  // The player and the extra one; the hud level's probe is not counted.
  EXPECT_EQ(fx.Objects<Probe>(level).size(), 2u);

  const uint32_t jump = ResourceManager::GetInstance().GetResId("data/sound/wel_jump.wav", ZNRESCLASS_SOUND_SAMPLE);
  fx.Named<Probe>(level, "player")->on_update = [&](Probe* self, float) {
    Level* h = self->GetLev()->GetNamedLevel("hud");
    // A failed ASSERT here leaves the callback, not the test.
    ASSERT_NE(h, nullptr);
    self->SendNotification(h->GetNamedObject("shade"), 20501, 0);
    self->GVarI("hud_hp") = 3;
    self->GetLev()->Play(jump, false, -1, 0);
  };
  // The callback was attached after the levels' first step, so it runs once and one message and
  // one sound are expected.
  fx.Step();
  EXPECT_EQ(ProbeLog(), std::vector<std::string>{"shade got 20501/0 from player"});
  EXPECT_EQ(hud->GetGlobalVars()->GetVariableI("hud_hp"), 3) << "engine variables are every level's globals";
  EXPECT_EQ(fx.PlayedSounds(level), std::vector<std::string>{"data/sound/wel_jump.wav"});
  EXPECT_FALSE(fx.Sounds(level).played[0].second);
  EXPECT_TRUE(fx.Sounds(hud).played.empty());

  fx.renderer().mode = kRenderFlagDebug;
  fx.Render();
  EXPECT_EQ(fx.renderer().Count(RecordingRenderer::Kind::kBeginFrame), 1u);
  EXPECT_EQ(fx.renderer().GetU32(kRKeyFlags), kRenderFlagDebug)
      << "the hud level's orthographic camera was set last";
  // A perspective camera has to add its own bit to the flags and keep the debug bit that mode asks
  // for.
  CameraInfo cam;
  cam.perspective = true;
  fx.renderer().SetCamera(cam);
  EXPECT_EQ(fx.renderer().GetU32(kRKeyFlags), kRenderFlagDebug | kRenderFlagPerspective);

  // Objects that take meshes load without the package.
  ResourceManager& res = ResourceManager::GetInstance();
  uint32_t mesh = res.GetResId("data/meshes/any.zna", ZNRESCLASS_ANIMMESH);
  // Registered as a user before the query and released at the end; anim is used only between the
  // two.
  res.AddUser(mesh);
  auto* anim = dynamic_cast<ZNAnimMesh*>(res.Query(mesh, ZNRESCLASS_ANIMMESH));
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetBones().size(), 1u);
  EXPECT_EQ(res.GetEntry(mesh).state, ResourceEntry::kLoaded);
  res.RemoveUser(mesh);

  // From here on hud is not used again, and the main level must no longer find it by name.
  fx.UnloadLevel(hud);
  EXPECT_EQ(level->GetNamedLevel("hud"), nullptr);
}

}  // namespace
}  // namespace Zarnith

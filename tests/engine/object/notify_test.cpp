/*
 * Checks how objects talk to each other and to their level. Notifications go straight to the
 * receiving object, while variables, names and functions go through the level pointer and layer
 * that FakeLevel::Adopt sets. Work that needs a level either stops with a message, as variables
 * do, or has no effect, as registering a function does.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/collision/world.h"
#include "engine/object/gameobject.h"
#include "engine/object/levelinterface.h"
#include "engine/object/notifications.h"
#include "tests/engine/object/test_objects.h"

namespace Zarnith {
namespace {

// The level as the object model sees it: dictionaries, names and one layer.
class FakeLevel : public ILevel {
 public:
  IDictionary* GetLocalVars() override { return &local; }
  IDictionary* GetGlobalVars() override { return &global; }
  MapFuncDictionary* GetFuncDictionary() override { return &funcs; }
  // Gives null for an unknown name. The map does not own its objects.
  GameObject* GetNamedObject(const std::string& n) override {
    auto it = named.find(n);
    return it == named.end() ? nullptr : it->second;
  }
  void UpdateNamed(GameObject* go) override { named[go->GetName()] = go; }
  World* GetWorld(uint32_t layer) override {
    // There is one layer, so 0 is the only valid number and the check stops on anything higher.
    ZN_CHECK_MSG(layer < 1, "layer < n_layers");
    return &world;
  }
  // Links the object without registering its name; that happens when the object is loaded.
  void Adopt(GameObject* go, int layer = 0) {
    go->level = this;
    go->layer = layer;
  }

  MapDictionary local, global;
  MapFuncDictionary funcs;
  std::map<std::string, GameObject*> named;
  World world;
};

class Receiver : public GameObject {
 public:
  explicit Receiver(int id_) : id(id_) {}
  int GetId() override { return id; }
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override {
    // Codes it does not know go on to the base class, which reports them as unhandled.
    if (code != kNotifyActivate) return GameObject::ProcessNotification(sender, code, param);
    last_sender = sender;
    last_param = param;
  }
  int id;
  GameObject* last_sender = nullptr;
  uint32_t last_param = 0;
};

TEST(Notifications, DeliveredAtOnceOrReportedAsUnhandled) {
  Receiver target(508), sender(10);
  testing::internal::CaptureStderr();
  // A null target is silently ignored, so it adds no line to the expected text.
  sender.SendNotification(nullptr, 5, 0);
  sender.SendNotification(&target, kNotifyActivate, 4);
  sender.SendNotification(&target, 77, 3);
  // With no sender the report shows -1 in place of an id.
  target.ProcessNotification(nullptr, 77, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "508: Unhandled notification 77 from 10 (extp=3)\n"
            "508: Unhandled notification 77 from -1 (extp=3)\n");
  EXPECT_EQ(target.last_sender, &sender);
  EXPECT_EQ(target.last_param, 4u);
}

TEST(NamedVariables, ProxiesReadAndWriteTheLevelsDictionaries) {
  FakeLevel level;
  testobj::Sample s;
  level.Adopt(&s);
  // A vector is stored as two float variables, the name with _x and _y added, so scalar readers
  // can see its parts.
  s.GVarV("cam") = znVector2(2, 3);
  EXPECT_EQ(level.global.GetVariableF("cam_x"), 2.0f);
  EXPECT_EQ(level.global.GetVariableF("cam_y"), 3.0f);
  EXPECT_EQ(static_cast<znVector2>(s.GVarV("cam")), znVector2(2, 3));

  s.GVarI("lives") = 3;
  s.GVarF("speed") = 1.5f;
  s.GVarS("speed") = "fast";  // a string of the same name is a separate variable
  s.LVarI("lives") = 7;
  s.LVarS("title") = "hub";
  s.LVarV("camtgt") = znVector2(-1, 4);
  EXPECT_EQ(level.global.GetVariableI("lives"), 3);
  EXPECT_EQ(level.global.GetVariableF("speed"), 1.5f);
  EXPECT_EQ(s.GVarS("speed").Get(), "fast");
  EXPECT_EQ(s.LVarI("lives").Get(), 7);
  EXPECT_EQ(level.local.GetVariableS("title"), "hub");
  EXPECT_EQ(level.local.GetVariableF("camtgt_y"), 4.0f);
  // Reading a variable that was never set gives zero, not an error.
  EXPECT_EQ(s.LVarI("unset").Get(), 0);
  EXPECT_EQ(s.GVarV("unset").Get(), znVector2(0, 0));
  // Assigning one proxy to another copies the value: copy becomes 7 and is not merely pointed at
  // lives.
  s.LVarI("copy") = s.LVarI("lives");
  EXPECT_EQ(level.local.GetVariableI("copy"), 7);
}

TEST(NamedVariablesDeathTest, AccessOutsideALevelStopsWithAMessage) {
  // Never adopted, so there is no level whose dictionary could be used.
  testobj::Sample s;
  EXPECT_DEATH(s.GVarI("x").Get(), "in a level");
  EXPECT_DEATH(s.LVarV("x").Get(), "in a level");
}

TEST(LevelLink, LoadingRegistersTheNameAndInvalidateChecksTheLayer) {
  FakeLevel level;
  testobj::Sample s;
  level.Adopt(&s);
  ASSERT_TRUE(s.Load(R"({"name": "door"})", false));
  EXPECT_EQ(level.GetNamedObject("door"), &s);
  // Layer 0 exists, so this passes; the same call with layer 3 must stop below.
  s.InvalidateCS(nullptr);
  s.layer = 3;
  EXPECT_DEATH(s.InvalidateCS(nullptr), "layer < n_layers");
}

class Path : public GameObject, public TFunction {
 public:
  // Hands over the address of the name, not its text, so a later Rename is seen at the next
  // registration.
  Path() : TFunction(this, &name) {}
  int GetId() override { return 9020; }
  znVector2 Compute(float t) override { return {t, 2 * t}; }
  void Rename(const std::string& n) { name = n; }
};

// Registering without a level or a name has no effect, and repeating it is harmless. Unregistering
// must work from what was recorded at registration, since by then the owner may have moved or been
// renamed.
TEST(NamedFunctions, RegisterOnceAndUnregisterWhereRegistered) {
  FakeLevel level;
  Path p;
  p.RegisterFunc();  // not in a level
  EXPECT_FALSE(p.IsRegistered());
  level.Adopt(&p);
  p.RegisterFunc();  // no name
  EXPECT_FALSE(p.IsRegistered());
  p.Rename("lift");
  p.RegisterFunc();
  p.RegisterFunc();
  EXPECT_TRUE(p.IsRegistered());
  EXPECT_EQ(level.funcs.ComputeFunc("lift", 2), znVector2(2, 4));

  // Both the level and the name now differ from those used at registration, yet the entry for lift
  // must still be the one removed.
  p.level = nullptr;  // the owner left the level
  p.Rename("other");
  testing::internal::CaptureStderr();
  p.UnregisterFunc();
  // The second call finds nothing registered and stays silent.
  p.UnregisterFunc();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(p.IsRegistered());
  // An unknown function computes to 0, 0.
  EXPECT_EQ(level.funcs.ComputeFunc("lift", 2), znVector2(0, 0));

  level.Adopt(&p);
  {
    Path q;
    level.Adopt(&q);
    q.Rename("other");
    p.RegisterFunc();
    q.RegisterFunc();  // the name is taken
    EXPECT_FALSE(q.IsRegistered());
  }
  // The refused q has been destroyed by now, and its end must not have removed the entry of p: t =
  // 1 still gives 1, 2.
  EXPECT_EQ(level.funcs.ComputeFunc("other", 1), znVector2(1, 2));
}

}  // namespace
}  // namespace Zarnith

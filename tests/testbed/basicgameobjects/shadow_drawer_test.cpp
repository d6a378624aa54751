#include "testbed/basicgameobjects/shadow_drawer.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/object/factory.h"
#include "tests/support/family_fixture.h"
#include "testbed/welmiogameobjects/factory.h"

namespace Zarnith {
namespace {

const float kNotANumber = std::numeric_limits<float>::quiet_NaN();

ShadowItem Item(uint32_t type, float x, float y, float c, float d, float r) {
  ShadowItem i;
  i.type = type;
  i.x = x;
  i.y = y;
  i.c = c;
  i.d = d;
  i.r = r;
  i.upper = 1;
  return i;
}
ShadowItem Caster(float x, float y, float r) { return Item(ShadowItem::kCaster, x, y, 0, 0, r); }
ShadowItem Segment(float x0, float y0, float x1, float y1) {
  return Item(ShadowItem::kSegment, x0, y0, x1, y1, 0);
}
ShadowItem Arc(float x, float y, float r, float a0, float a1) {
  return Item(ShadowItem::kArc, x, y, a0, a1, r);
}

// Whether each prop, as it was destroyed, still found a drawer to leave.
std::vector<bool>& LeaveLog() {
  static std::vector<bool> log;
  return log;
}

// One caster or receiving surface, given by its fields (or set directly).
class ShadowProp : public GameObject, public IShadowy {
 public:
  static constexpr int kTypeId = 9160;
  ~ShadowProp() override {
    LeaveLog().push_back(static_cast<Level*>(GetLevel())->HasNamedObject("shd"));
    UnregisterShadowyObject(this);
  }
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("type", &ShadowProp::type, false, 0u);
    AddField("x", &ShadowProp::x, false, 0.0f);
    AddField("y", &ShadowProp::y, false, 0.0f);
    AddField("c", &ShadowProp::c, false, 0.0f);
    AddField("d", &ShadowProp::d, false, 0.0f);
    AddField("r", &ShadowProp::r, false, 0.0f);
    return true;
  }
  // Every name is known by now, wherever the drawer stands in the level.
  void InitGO() override { RegisterShadowyObject(this); }
  void DeclareShadowyItems(IShadowProcessor* p) override { p->AddItem(Item(type, x, y, c, d, r)); }
  void Set(const ShadowItem& i) {
    type = i.type;
    x = i.x;
    y = i.y;
    c = i.c;
    d = i.d;
    r = i.r;
  }

  uint32_t type = 0;
  float x = 0, y = 0, c = 0, d = 0, r = 0;
};

class PropFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override { return id == ShadowProp::kTypeId ? new ShadowProp : nullptr; }
  std::vector<int> GetIds() override { return {ShadowProp::kTypeId}; }
};

// One drawn quad: its x-range and surface heights (without the lift), as text to compare.
std::string QuadText(const RecordingRenderer::Call& first) {
  char buf[96];
  snprintf(buf, sizeof buf, "[%g,%g %g,%g]", first.v[0].x, first.v[0].y - 0.01f, first.v[1].x,
           first.v[1].y - 0.01f);
  return buf;
}

Json::Value Drawer() {
  Json::Value fields;
  fields["name"] = "shd";
  return fields;
}

class ShadowDrawerTest : public testing::Test {
 protected:
  ShadowDrawerTest() {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new PropFactory);
    LeaveLog().clear();
  }

  // A level seen by a perspective camera, its drawer first.
  Level* LoadShadedLevel(bool perspective = true) {
    Json::Value src = FamilyFixture::LevelSource(1);
    src["camera"]["perspective"] = perspective;
    FamilyFixture::AddToSource(src, 0, GOShadowDrawer::kTypeId, Drawer());
    Level* level = fx.LoadLevel(src);
    if (level) shd = fx.Named<GOShadowDrawer>(level, "shd");
    return level;
  }
  // Places the items, runs a step and draws; the quads in drawing order.
  std::vector<std::string> Draw(Level* level, const std::vector<ShadowItem>& items) {
    for (const ShadowItem& item : items) fx.Place<ShadowProp>(level, "{}")->Set(item);
    fx.Step();
    fx.Render();
    std::vector<std::string> quads;
    std::vector<RecordingRenderer::Call> tris = fx.renderer().Of(RecordingRenderer::Kind::kTriangleTex);
    for (size_t i = 0; i + 1 < tris.size(); i += 2) quads.push_back(QuadText(tris[i]));
    return quads;
  }

  FamilyFixture fx;
  GOShadowDrawer* shd = nullptr;
};

TEST_F(ShadowDrawerTest, EachCasterShadesTheHighestSurfaceBelowIt) {
  struct Case {
    const char* what;
    std::vector<ShadowItem> items;
    std::vector<std::string> quads;
  };
  const Case cases[] = {
      {"overlapping segments: the higher one inside the overlap, each alone outside it",
       {Segment(-4, 0, 1, 0), Segment(-1, 1, 4, 1), Caster(0, 5, 3)},
       {"[-3,0 -1,0]", "[-1,1 3,1]"}},
      {"a surface above the caster takes no shadow",
       {Segment(-4, 0, 4, 0), Segment(-4, 8, 4, 8), Caster(0, 5, 1)},
       {"[-1,0 1,0]"}},
      {"a slope is followed", {Segment(-4, 0, 4, 4), Caster(0, 6, 2)}, {"[-2,1 2,3]"}},
      {"a caster beyond every surface draws nothing", {Segment(-4, 0, 0, 0), Caster(6, 5, 1)}, {}},
      {"a receiver of zero width is ignored", {Segment(0, -1, 0, 2), Caster(0, 5, 1)}, {}},
      {"a receiver of zero width leaves the surface under it shaded",
       {Segment(-4, 0, 4, 0), Segment(0, 1, 0, 3), Caster(0, 5, 1)},
       {"[-1,0 1,0]"}},
      {"a caster sitting exactly at a surface's lowest point shades it",
       {Segment(-4, 5, 4, 7), Caster(0, 5, 1)},
       {"[-1,5.75 1,6.25]"}},
  };
  for (const Case& c : cases) {
    Level* level = LoadShadedLevel();
    ASSERT_NE(shd, nullptr);
    EXPECT_EQ(Draw(level, c.items), c.quads) << c.what;
    fx.UnloadLevel(level);
  }
}

TEST_F(ShadowDrawerTest, ArcsAreCutIntoPiecesAndBadArcsDrawNothing) {
  Level* level = LoadShadedLevel();
  ASSERT_NE(level, nullptr);
  // The upper half of a circle of radius 2 under a caster of radius 1.
  std::vector<std::string> quads = Draw(level, {Arc(0, 0, 2, 0, 3.14159265f), Caster(0, 5, 1)});
  std::vector<RecordingRenderer::Call> tris = fx.renderer().Of(RecordingRenderer::Kind::kTriangleTex);
  ASSERT_GE(tris.size(), 4u);
  float covered = 0;
  for (size_t i = 0; i < tris.size(); i += 2) {
    const VertexCT& a = tris[i].v[0];
    const VertexCT& b = tris[i].v[1];
    EXPECT_GE(a.x, -1.0f);
    EXPECT_LE(b.x, 1.0f);
    covered += b.x - a.x;
    // The piece's end heights lie on the circle, a little below it at worst.
    EXPECT_NEAR(a.y - 0.01f, std::sqrt(4 - a.x * a.x), 0.15f) << a.x;
  }
  EXPECT_NEAR(covered, 2.0f, 1e-4f) << "the pieces cover the caster's width once";
  fx.UnloadLevel(level);

  const std::vector<ShadowItem> bad[] = {
      {Arc(0, 0, 0, 0, 3.14159265f)},     // no radius
      {Arc(0, 0, kNotANumber, 0, 3.14159265f)},  // NaN radius
      {Arc(0, 0, 2, 3.14159265f, 0)},     // reversed
      {Arc(0, 0, 2, 0, 1000)},            // round and round
      {Arc(0, 0, 2, -100, 0)},            // outside the angles a box is taken for
      {Segment(kNotANumber, 0, 4, 0)},
      {Segment(-4, 0, 4, 0), Caster(kNotANumber, 5, 1)},
      {Segment(-4, 0, 4, 0), Caster(0, 5, 0)},
  };
  for (const auto& items : bad) {
    level = LoadShadedLevel();
    std::vector<ShadowItem> with_caster = items;
    if (items.size() == 1) with_caster.push_back(Caster(0, 5, 1));
    EXPECT_TRUE(Draw(level, with_caster).empty());
    fx.UnloadLevel(level);
  }
}

TEST_F(ShadowDrawerTest, TheQuadFadesWithDistanceAndSpansTheCastersDepth) {
  Level* level = LoadShadedLevel();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(Draw(level, {Segment(-4, 0, 4, 0), Caster(1, 3, 2)}), std::vector<std::string>{"[-1,0 3,0]"});
  const auto tris = fx.renderer().Of(RecordingRenderer::Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 2u);
  const auto& v = tris[0].v;  // first, second, third corner
  const auto& w = tris[1].v;  // first, third, fourth
  for (const VertexCT& corner : {v[0], v[1], v[2], w[2]}) EXPECT_EQ(corner.color, VIColor(255, 255, 255, 170));
  EXPECT_FLOAT_EQ(v[0].z, -2);
  EXPECT_FLOAT_EQ(v[2].z, 2);
  EXPECT_FLOAT_EQ(v[0].u, 0);
  EXPECT_FLOAT_EQ(v[1].u, 1);
  EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(w[2].v, 1);
  EXPECT_EQ(w[0].x, v[0].x);
  EXPECT_EQ(w[1].x, v[2].x);
  EXPECT_EQ(w[2].x, v[0].x);
  // The shadow texture is chosen first.
  const auto textures = fx.renderer().Of(RecordingRenderer::Kind::kSetTexture);
  ASSERT_FALSE(textures.empty());
  EXPECT_EQ(textures.back().id, shd->tex_id.id);
  EXPECT_EQ(shd->tex_id.GetName(), "data/textures/shadow.png");

  // Within a unit of the caster's height the shadow is full.
  fx.UnloadLevel(level);
  level = LoadShadedLevel();
  Draw(level, {Segment(-4, 0, 4, 0), Caster(0, 0.5f, 1)});
  EXPECT_EQ(fx.renderer().Of(RecordingRenderer::Kind::kTriangleTex)[0].v[0].color.a, 255);
}

TEST_F(ShadowDrawerTest, AnOrthographicCameraDrawsNoShadows) {
  Level* level = LoadShadedLevel(false);
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(Draw(level, {Segment(-4, 0, 4, 0), Caster(0, 5, 1)}).empty());
  EXPECT_EQ(shd->GetItems().size(), 2u) << "items are still collected";
  EXPECT_EQ(fx.renderer().Count(RecordingRenderer::Kind::kSetTexture), 0u);
}

TEST_F(ShadowDrawerTest, WithoutADrawerRegisteringDoesNothingAndSaysNothing) {
  Level* level = fx.LoadLevel(FamilyFixture::LevelSource(1));
  ASSERT_NE(level, nullptr);
  testing::internal::CaptureStderr();
  fx.Place<ShadowProp>(level, "{}")->Set(Caster(0, 5, 1));
  fx.Step();
  fx.UnloadLevel(level);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("shd"), std::string::npos);
}

TEST_F(ShadowDrawerTest, ObjectsLeaveTheDrawerAndItsDestructionLeavesNothingBehind) {
  // Registration is kept once, and an object gone is asked no more.
  Level* level = LoadShadedLevel();
  ASSERT_NE(level, nullptr);
  auto* prop = fx.Place<ShadowProp>(level, "{}");
  prop->Set(Caster(0, 5, 1));
  shd->RegisterShadowyObject(prop);
  EXPECT_EQ(shd->GetRegisteredCount(), 1u);
  fx.engine().SetStatic(prop, false);
  level->DestroyObject(prop, true);
  EXPECT_EQ(shd->GetRegisteredCount(), 0u);
  shd->Update(0);
  EXPECT_TRUE(shd->GetItems().empty());
  fx.UnloadLevel(level);

  // The drawer goes first when the level unloads (it stands first), last, or while the level
  // runs; the objects that leave later find no drawer and touch nothing.
  const char* cases[] = {"drawer first", "drawer last", "drawer destroyed while running"};
  for (const char* c : cases) {
    LeaveLog().clear();
    Json::Value src = FamilyFixture::LevelSource(1);
    src["camera"]["perspective"] = true;
    Json::Value caster, ground;
    caster["y"] = 5;
    caster["r"] = 1;
    ground["type"] = 1;
    ground["x"] = -4;
    ground["c"] = 4;
    bool last = std::string(c) == "drawer last";
    if (!last) FamilyFixture::AddToSource(src, 0, GOShadowDrawer::kTypeId, Drawer());
    FamilyFixture::AddToSource(src, 0, ShadowProp::kTypeId, caster);
    FamilyFixture::AddToSource(src, 0, ShadowProp::kTypeId, ground);
    if (last) FamilyFixture::AddToSource(src, 0, GOShadowDrawer::kTypeId, Drawer());
    level = fx.LoadLevel(src);
    ASSERT_NE(level, nullptr) << c;
    GOShadowDrawer* d = fx.Named<GOShadowDrawer>(level, "shd");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetRegisteredCount(), 2u) << c << ": wherever the drawer stands";
    fx.Step();
    fx.Render();
    EXPECT_EQ(fx.renderer().Count(RecordingRenderer::Kind::kTriangleTex), 2u) << c;
    if (std::string(c) == "drawer destroyed while running") {
      fx.engine().SetStatic(d, false);
      level->DestroyObject(d, false);
      fx.Step();
    }
    fx.UnloadLevel(level);
    EXPECT_EQ(LeaveLog(), std::vector<bool>(2, last)) << c;
  }
}

TEST_F(ShadowDrawerTest, ThePlatformerFactoryMakesTheDrawer) {
  GOFactoryWelmio factory;
  std::unique_ptr<GameObject> go(factory.CreateObject(508));
  ASSERT_NE(dynamic_cast<GOShadowDrawer*>(go.get()), nullptr);
  EXPECT_FLOAT_EQ(go->GetZOrder(), 1000);
  EXPECT_TRUE(go->IsNonVisual());
  const std::vector<int> ids = factory.GetIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), 508), ids.end());
}

}  // namespace
}  // namespace Zarnith

namespace Zarnith {
namespace {

TEST(ShadowItem, SurfaceHeight) {
  struct Case {
    const char* what;
    ShadowItem item;
    float px, y;
  };
  ShadowItem lower = Arc(0, 1, 2, 3.14159265f, 6.2831853f);
  lower.upper = 0;
  ShadowItem upper = lower;
  upper.upper = 1;
  const Case cases[] = {
      {"segment", Segment(0, 1, 4, 3), 2, 2},
      {"reversed segment", Segment(4, 3, 0, 1), 1, 1.5f},
      {"vertical segment: its top, not a division by zero", Segment(2, -1, 2, 5), 2, 5},
      {"lower arc", lower, 0, -1},
      {"upper arc", upper, 0, 3},
      {"beyond the arc's circle", upper, 5, 1},
      {"caster", Caster(3, 4, 1), 0, 4},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.item.gety(c.px), c.y) << c.what;
}

// A layer draws its objects in their order, and the drawer's quads, which keep the depth where
// a shadow shows, hide whatever is drawn after them behind that depth: a drawer before the
// ground cuts holes in it through which the backdrop shows. Every shipped level draws its
// ground (ribbons, filled shapes and areas, tiles) before its shadow drawer.
TEST(ShippedLevels, DrawTheirShadowsAfterTheGroundTheyFallOn) {
  const std::vector<int> ground = {5110, 5115, 500, 514};
  int drawers = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    Json::Value level;
    Json::CharReaderBuilder reader;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(reader, in, &level, &errors)) << entry.path() << ": " << errors;
    for (const Json::Value& layer : level["layers"]) {
      int last_ground = -1, drawer = -1, i = 0;
      for (const Json::Value& object : layer["objects"]) {
        const int id = object["id"].asInt();
        if (id == GOShadowDrawer::kTypeId) drawer = i;
        for (int g : ground)
          if (id == g) last_ground = i;
        ++i;
      }
      if (drawer < 0) continue;
      ++drawers;
      EXPECT_GT(drawer, last_ground) << entry.path().filename() << ", layer " << layer["name"].asString();
    }
  }
  EXPECT_GT(drawers, 0);
}

}  // namespace
}  // namespace Zarnith

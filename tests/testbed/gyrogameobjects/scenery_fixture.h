#pragma once
// The gyro family's rails, scenery and gauges placed one by one into a level of the family
// fixture, stepped and drawn alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "testbed/gyrogameobjects/factory.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace gyrotest {

using Kind = RecordingRenderer::Kind;

// Textures of the sizes their names give: "w<W>h<H>c<COLUMNS>r<ROWS>.png"; a name starting
// with "missing" does not load; any other name is 64x64 in one tile.
class SizedTextureLoader : public IResourceLoader {
 public:
  struct Sized : ZNTexture {
    uint32_t w = 64, h = 64;
    uint32_t GetWidth() const override { return w; }
    uint32_t GetHeight() const override { return h; }
  };
  ZNResource* LoadResource(const char* name, ZNResourceClass, FileSystem*) override {
    if (std::strncmp(name, "missing", 7) == 0) return nullptr;
    auto* t = new Sized;
    unsigned w, h, c, r;
    if (std::sscanf(name, "w%uh%uc%ur%u", &w, &h, &c, &r) == 4) {
      t->w = w;
      t->h = h;
      t->x_tiles = c;
      t->y_tiles = r;
    }
    return t;
  }
};

// The interpreter for the scripted objects of a test, from before its levels to after them.
struct LuaSession {
  LuaSession() { System::Init(nullptr); }
  ~LuaSession() { System::ShutDown(); }
};

class GyroObjectsTest : public testing::Test {
 protected:
  void SetUp() override {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new GOFactoryGyro);
    ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &textures);
    level_ = fx.LoadObjects({});
  }

  template <class T>
  T* Place(const std::string& json) {
    T* go = fx.Place<T>(level_, json);
    EXPECT_NE(go, nullptr) << json;
    return go;
  }
  // Null without a test failure: for objects that must be refused.
  GameObject* TryPlace(int id, const std::string& json) {
    GameObject* go = engine().CreateObject(id);
    if (!go) return nullptr;
    if (go->Load(json.c_str(), false)) return go;
    delete go;
    return nullptr;
  }
  // A number that is not finite, or beyond a float, leaves the field at its default.
  void ExpectDefaultKept(int id, const std::string& json, const std::string& field) {
    std::unique_ptr<GameObject> go(TryPlace(id, json));
    ASSERT_NE(go, nullptr) << json;
    for (const FieldDescr& f : *GetObjectFields(id)) {
      if (f.name == field) {
        EXPECT_EQ(go->GetFieldByName(field), f.canonical(f.initval)) << json;
      }
    }
  }
  void Step(int n = 1) { fx.Step(n); }
  // The object drawn alone into a fresh record.
  const RecordingRenderer& Draw(GameObject* go, uint32_t mode = 0) {
    fx.renderer().Clear();
    fx.renderer().mode = mode;
    go->Render(&fx.renderer());
    return fx.renderer();
  }
  void SetLevelVector(const char* name, float x, float y) {
    level_->SetVariable((std::string(name) + "_x").c_str(), x);
    level_->SetVariable((std::string(name) + "_y").c_str(), y);
  }
  void SetCamera(float x, float y) {
    engine().SetVariable("cam_x", x);
    engine().SetVariable("cam_y", y);
  }
  Engine& engine() { return fx.engine(); }
  static uint32_t TextureId(const char* name) {
    return ResourceManager::GetInstance().GetResId(name, ZNRESCLASS_TEXTURE);
  }

  // Before the fixture, so that they outlive its levels.
  LuaSession lua;
  SizedTextureLoader textures;
  FamilyFixture fx;
  Level* level_ = nullptr;
};

// The textured triangles drawn after each SetTexture, by texture id, in order.
struct TextureRuns {
  std::vector<uint32_t> textures;
  std::vector<std::vector<RecordingRenderer::Call>> triangles;

  explicit TextureRuns(const RecordingRenderer& r) {
    for (const auto& c : r.calls) {
      if (c.kind == Kind::kSetTexture) {
        textures.push_back(c.id);
        triangles.emplace_back();
      } else if (c.kind == Kind::kTriangleTex && !triangles.empty()) {
        triangles.back().push_back(c);
      }
    }
  }
};

}  // namespace gyrotest
}  // namespace Zarnith

#pragma once
// A level without an engine, a resource manager whose textures are stand-ins and whose font is
// a small description, and a recording renderer: enough to run and draw the hex objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "objects/hex/module.h"
#include "tests/support/recording_renderer.h"

namespace hextest {

struct StandInTexture : Zarnith::ZNTexture {
  uint32_t GetWidth() const override { return 64; }
  uint32_t GetHeight() const override { return 64; }
};

struct StandInLoader : Zarnith::IResourceLoader {
  Zarnith::ZNResource* LoadResource(const char*, Zarnith::ZNResourceClass, Zarnith::FileSystem*) override {
    return new StandInTexture;
  }
};

class HexLevelTest : public testing::Test {
 protected:
  void SetUp() override {
    InitHexModule();
    Zarnith::ResourceManager::ResetInstanceForTests();
    Mgr().Init(&fs_, nullptr);
    Mgr().SetLoader(Zarnith::ZNRESCLASS_TEXTURE, &loader_);
    std::filesystem::create_directories("data/textures");
    std::ofstream("data/textures/font_menu.xml") << "<fontMetrics file=\"glyphs.png\">"
                                      "<character key=\"87\"><x>0</x><y>0</y><width>8</width><height>8</height></character>"
                                      "</fontMetrics>";
    level_ = new Zarnith::Level(nullptr, 1, nullptr, nullptr);
  }
  void TearDown() override {
    delete level_;
    Zarnith::ResourceManager::ResetInstanceForTests();
  }

  static Zarnith::ResourceManager& Mgr() { return Zarnith::ResourceManager::GetInstance(); }

  // Loads the object from JSON text (missing fields take their defaults); the test owns it.
  template <class T>
  T* Make(const std::string& json) {
    T* go = new T;
    EXPECT_TRUE(go->Load(json.c_str(), false)) << json;
    return go;
  }
  // Loads the object and puts it in the level, which owns it.
  template <class T>
  T* Place(const std::string& json) {
    T* go = Make<T>(json);
    level_->AddObject(go, 0, -1);
    level_->ProcessLists();
    return go;
  }
  // The objects of a type in the level, in order.
  template <class T>
  std::vector<T*> InLevel() {
    std::vector<T*> out;
    level_->GetLayerObjects(0)->EnumerateById(T::kTypeId,
                                               [&](Zarnith::GameObject* go) { out.push_back(static_cast<T*>(go)); });
    return out;
  }
  uint32_t TextureId(const char* name) { return Mgr().GetResId(name, Zarnith::ZNRESCLASS_TEXTURE); }

  Zarnith::FileSystemOS fs_;
  StandInLoader loader_;
  Zarnith::Level* level_ = nullptr;
  Zarnith::RecordingRenderer renderer_;
};

}  // namespace hextest

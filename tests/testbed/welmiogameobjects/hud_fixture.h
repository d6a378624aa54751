#pragma once
// A plain level with an engine for its global variables, stand-in textures, a small font of the
// ten digits and a recording renderer: enough to step and draw the HUD objects.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "tests/support/level_doubles.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace hudtest {

struct StandInTexture : ZNTexture {
  uint32_t GetWidth() const override { return 80; }
  uint32_t GetHeight() const override { return 80; }
};

struct StandInLoader : IResourceLoader {
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override { return new StandInTexture; }
};

// Square glyphs of the digits; any other character is missing from it.
constexpr const char* kDigitFont = "hud_digits.xml";

class HudTest : public testing::Test {
 protected:
  static constexpr float kStep = 1.0f / 60.0f;

  void SetUp() override {
    ResourceManager::ResetInstanceForTests();
    Mgr().Init(&fs_, nullptr);
    Mgr().SetLoader(ZNRESCLASS_TEXTURE, &loader_);
    std::ofstream font(kDigitFont);
    font << "<fontMetrics file=\"digits.png\">";
    for (int d = 0; d < 10; ++d)
      font << "<character key=\"" << 48 + d << "\"><x>" << 8 * d << "</x><y>0</y><width>8</width><height>8</height></character>";
    font << "</fontMetrics>";
    level_ = new Level(&engine_, 1, nullptr, nullptr);
  }
  void TearDown() override {
    delete level_;
    ResourceManager::ResetInstanceForTests();
  }

  static ResourceManager& Mgr() { return ResourceManager::GetInstance(); }

  // Loads the object from JSON text (missing fields take their defaults) into the level.
  template <class T>
  T* Place(const std::string& json) {
    T* go = new T;
    EXPECT_TRUE(go->Load(json.c_str(), false)) << json;
    level_->AddObject(go, 0, -1);
    level_->ProcessLists();
    return go;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) level_->Update(kStep);
  }
  // Steps until the level's clock has run that long since now (whole steps, rounded).
  void StepFor(float seconds) { Step(static_cast<int>(seconds / kStep + 0.5f)); }
  // The object drawn alone into a fresh record.
  const RecordingRenderer& Draw(GameObject* go) {
    renderer_.Clear();
    go->Render(&renderer_);
    return renderer_;
  }

  FileSystemOS fs_;
  StandInLoader loader_;
  FakeEngine engine_;
  Level* level_ = nullptr;
  RecordingRenderer renderer_;
};

}  // namespace hudtest
}  // namespace Zarnith

#pragma once
// The built package "data.bin" opened as the game opens it, with the screen renderer (in a
// hidden window) and the sound engine as the resource manager's loaders.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/glrender/renderer_gl.h"
#include "engine/io/package.h"
#include "engine/resource/resource.h"
#include "engine/sound/sound_fmod.h"

namespace Zarnith {

class PackageTest : public ::testing::Test {
 public:
  // The hidden window's width and height in pixels.
  static constexpr int kWindow = 160;

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void TearDown() override;

  // The catalogue's records, in order.
  struct Entry {
    std::string name;
    uint32_t res_class;
  };
  static const std::vector<Entry>& Catalogue() { return catalogue; }
  // Takes a user of the resource (loading it); given back at the end of the test.
  uint32_t Use(const std::string& name, ZNResourceClass c);

  static SDL_Window* window;
  static std::unique_ptr<FileSystemPackage> fs;
  static std::unique_ptr<RendererAP> renderer;
  static std::unique_ptr<SoundEngineFMOD> sound;
  static std::unique_ptr<SoundResourceLoader> sound_loader;
  static std::vector<Entry> catalogue;
  std::vector<uint32_t> used;
};

}  // namespace Zarnith

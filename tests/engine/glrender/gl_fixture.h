#pragma once
// A small headless window with the screen renderer, and the image files the tests draw from.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/glrender/renderer_gl.h"
#include "engine/io/filesystem.h"
#include "tests/support/case_dir.h"

namespace Zarnith {

// Pixels as bytes red, green, blue, alpha, rows from the top.
struct Image {
  int w = 0, h = 0;
  std::vector<VIColor> px;
  VIColor At(int x, int y) const { return px[size_t(y) * w + x]; }
};

void WriteFile(const std::string& path, const std::string& content);
// Saves as PNG (format ABGR8888 unless `palette` asks for an 8-bit palette image).
void WritePng(const std::string& path, const Image& image, bool palette = false);
// A w x h image filled by colours[(x + y) % colours.size()].
Image Checker(int w, int h, const std::vector<VIColor>& colours);

// Exact colour check with a readable failure message.
::testing::AssertionResult ColourNear(VIColor got, VIColor want, int tolerance = 2);

// A 64 x 64 window whose camera shows the world square -1..1 in both axes, in a scratch
// working directory of its own, with a fresh resource manager reading from it.
class GLTest : public ::testing::Test {
 public:
  static constexpr int kSize = 64;

  void SetUp() override;
  void TearDown() override;

  // Registers and loads a texture file through the resource manager; its id.
  uint32_t UseTexture(const std::string& path);
  // Draws what is batched and reads the window back.
  Image Grab();
  // The colour at a world point of the last Grab.
  static VIColor AtWorld(const Image& image, float x, float y);
  void CameraSquare(float up_x = 0, float up_y = 1);

  // World-space helpers: an axis-aligned rectangle as two triangles.
  void Rect(float x0, float y0, float x1, float y1, VIColor c, float z = 0);
  void RectTex(float x0, float y0, float x1, float y1, VIColor c, float z = 0);

  SDL_Window* window = nullptr;
  std::unique_ptr<RendererAP> r;
  FileSystemOS fs;
  std::vector<uint32_t> used;
  std::optional<CaseDirectory> dir;
};

}  // namespace Zarnith

/*
 * Supports the renderer tests with a hidden OpenGL window, image files to load as textures, and a
 * way to read the drawn picture back. SetUp opens a frame with a camera that shows the square from
 * -1 to 1 on both axes. A test then draws with Rect or RectTex, calls Grab, and looks up pixels
 * with AtWorld, which relies on that same square.
 */
#include "tests/engine/glrender/gl_fixture.h"

#include <GL/gl.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/resource/resource.h"

namespace Zarnith {

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::path p(path);
  // A bare file name has an empty parent path, and there is no directory to create for it.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

namespace {

// An 8-bit image whose palette holds the image's colours (at most 256).
SDL_Surface* PaletteSurface(const Image& image) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.w, image.h, 8, SDL_PIXELFORMAT_INDEX8);
  std::vector<SDL_Color> colours;
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      VIColor c = image.At(x, y);
      size_t i = 0;
      // Finds the colour's index, or stops at the end of the list when it is new. Indices follow
      // first appearance, row by row; a 257th colour would wrap to index 0 in the 8-bit pixel.
      while (i < colours.size() && !(colours[i].r == c.r && colours[i].g == c.g && colours[i].b == c.b &&
                                     colours[i].a == c.a))
        ++i;
      if (i == colours.size()) colours.push_back({c.r, c.g, c.b, c.a});
      // Rows are pitch bytes apart, which can be more than the image's width.
      static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = uint8_t(i);
    }
  SDL_SetPaletteColors(s->format->palette, colours.data(), 0, int(colours.size()));
  return s;
}

}  // namespace

void WritePng(const std::string& path, const Image& image, bool palette) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  // SDL needs writable pixels and does not copy them, so this copy has to live until the surface
  // is freed.
  std::vector<VIColor> px = image.px;
  SDL_Surface* s = palette ? PaletteSurface(image)
                           : SDL_CreateRGBSurfaceWithFormatFrom(px.data(), image.w, image.h, 32, image.w * 4,
                                                                SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

// Picks colour (x + y) modulo the number of colours: two give a checkerboard, with (0,0) and (1,1)
// alike, and three give diagonal stripes. The list must not be empty.
Image Checker(int w, int h, const std::vector<VIColor>& colours) {
  Image im{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.px.push_back(colours[size_t(x + y) % colours.size()]);
  return im;
}

::testing::AssertionResult ColourNear(VIColor got, VIColor want, int tolerance) {
  // The tolerance is inclusive: with 2, the values 100 and 102 match but 100 and 103 do not. Alpha
  // is not compared.
  auto off = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
  if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b))
    return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << "), want (" << int(want.r) << ", " << int(want.g) << ", "
                                         << int(want.b) << ")";
  return ::testing::AssertionSuccess();
}

void GLTest::SetUp() {
  dir.emplace();

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // SDL applies GL attributes when the window is created, so this has to come first.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window = SDL_CreateWindow("glrender test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ResourceManager::ResetInstanceForTests();
  r.reset(RendererAP::Create(window, false, 0, 0, 0, false));
  ResourceManager::GetInstance().Init(&fs, nullptr);
  r->BeginFrame();
  CameraSquare();
}

void GLTest::TearDown() {
  // Textures go while their context is still current.
  for (uint32_t id : used) ResourceManager::GetInstance().RemoveUser(id);
  ResourceManager::ResetInstanceForTests();
  r.reset();
  // GoogleTest runs TearDown even when an assertion in SetUp failed, so the window may be null.
  // The renderer goes before it, as it was created on that window.
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  dir.reset();
}

uint32_t GLTest::UseTexture(const std::string& path) {
  ResourceManager& m = ResourceManager::GetInstance();
  uint32_t id = m.GetResId(path.c_str(), ZNRESCLASS_TEXTURE);
  m.AddUser(id);
  // Recorded once per AddUser, so TearDown gives back exactly as many uses as were taken.
  used.push_back(id);
  return id;
}

Image GLTest::Grab() {
  // Triangles still held by the renderer must be drawn before the pixels are read.
  r->Flush();
  glFinish();
  Image im{kSize, kSize, std::vector<VIColor>(kSize * kSize)};
  std::vector<VIColor> rows(kSize * kSize);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // OpenGL returns the bottom row first while Image starts at the top, so row 0 is taken from row
  // kSize - 1.
  for (int y = 0; y < kSize; ++y)
    std::copy_n(&rows[size_t(kSize - 1 - y) * kSize], kSize, &im.px[size_t(y) * kSize]);
  return im;
}

VIColor GLTest::AtWorld(const Image& image, float x, float y) {
  // Maps x from -1..1 to 0..w and y from 1..-1 to 0..h. In an image 64 wide, x = 0 gives pixel 32
  // and x = 1 gives 64, which is clamped to 63 below. The camera's up vector is not taken into
  // account.
  int px = int((x + 1) / 2 * image.w), py = int((1 - y) / 2 * image.h);
  return image.At(std::min(px, image.w - 1), std::min(py, image.h - 1));
}

void GLTest::CameraSquare(float up_x, float up_y) {
  CameraInfo cam;
  cam.size = 2;
  cam.aspect = 1;
  cam.up_x = up_x;
  cam.up_y = up_y;
  r->SetCamera(cam);
}

void GLTest::Rect(float x0, float y0, float x1, float y1, VIColor c, float z) {
  // Corners in order around the rectangle; the two triangles share the diagonal from a to d.
  VertexC a{x0, y0, z, c}, b{x1, y0, z, c}, d{x1, y1, z, c}, e{x0, y1, z, c};
  r->Triangle(a, b, d);
  r->Triangle(a, d, e);
}

void GLTest::RectTex(float x0, float y0, float x1, float y1, VIColor c, float z) {
  // The v coordinate runs against y: 1 at y0 and 0 at y1.
  VertexCT a{x0, y0, z, c, 0, 1}, b{x1, y0, z, c, 1, 1}, d{x1, y1, z, c, 1, 0}, e{x0, y1, z, c, 0, 0};
  r->TriangleTex(a, b, d);
  r->TriangleTex(a, d, e);
}

}  // namespace Zarnith

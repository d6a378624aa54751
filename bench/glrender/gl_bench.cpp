// Frames of textured triangles through the screen renderer into a headless 640 x 360 window
// (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise).
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/glrender/renderer_gl.h"
#include "engine/io/filesystem.h"
#include "engine/resource/resource.h"

namespace Zarnith {
namespace {

constexpr int kWidth = 640, kHeight = 360;

struct Screen {
  SDL_Window* window = nullptr;
  std::unique_ptr<RendererAP> renderer;
  FileSystemOS fs;
  uint32_t texture = 0;
  std::filesystem::path dir;

  Screen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) Fail(SDL_GetError());
    renderer.reset(RendererAP::Create(window, false, 16.0f / 9, kWidth, kHeight, true));
    // The texture lives in a scratch folder that the resource manager reads from.
    dir = std::filesystem::temp_directory_path() / ("zn_bench_glrender_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    WriteTexture("tex.png");
    ResourceManager::GetInstance().Init(&fs, nullptr);
    texture = ResourceManager::GetInstance().GetResId("tex.png", ZNRESCLASS_TEXTURE);
    ResourceManager::GetInstance().AddUser(texture);
  }

  ~Screen() {
    ResourceManager::GetInstance().RemoveUser(texture);  // while its context is still there
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  static void Fail(const char* why) {
    fprintf(stderr, "bench_glrender: %s\n", why);
    exit(1);
  }

  static void WriteTexture(const char* path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = ((x ^ y) & 8) ? 0xFFFFFFFFu : 0xFF4080C0u;
    if (IMG_SavePNG(s, path) != 0) Fail(IMG_GetError());
    SDL_FreeSurface(s);
  }
};

Screen& GetScreen() {
  static Screen screen;
  return screen;
}

// Small triangles (a few pixels each) scattered over the view, so that vertex handling rather
// than filling dominates.
std::vector<VertexCT> Scatter(int triangles) {
  std::vector<VertexCT> v;
  v.reserve(size_t(triangles) * 3);
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < triangles; ++i) {
    float x = float(next() % 3400) / 100 - 17.5f, y = float(next() % 1900) / 100 - 9.5f;
    VIColor c(uint8_t(next()), 255, 255, 255);
    v.push_back({x, y, 0, c, 0, 0});
    v.push_back({x + 0.15f, y, 0, c, 1, 0});
    v.push_back({x, y + 0.15f, 0, c, 0, 1});
  }
  return v;
}

void BM_TexturedFrame(benchmark::State& state) {
  Screen& s = GetScreen();
  const int triangles = int(state.range(0));
  const std::vector<VertexCT> v = Scatter(triangles);
  CameraInfo cam;
  cam.aspect = 16.0f / 9;
  auto frame = [&] {
    s.renderer->BeginFrame();
    s.renderer->SetCamera(cam);
    s.renderer->SetTexture(s.texture);
    for (size_t i = 0; i < v.size(); i += 3) s.renderer->TriangleTex(v[i], v[i + 1], v[i + 2]);
    s.renderer->EndFrame();
    glFinish();  // the frame counts once it is drawn, not when it is queued
  };
  frame();  // the driver's first use of buffers this large is not what a running game pays
  for (auto _ : state) frame();
  state.counters["triangles/s"] = benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_TexturedFrame)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Zarnith

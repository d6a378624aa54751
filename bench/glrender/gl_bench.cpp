// Frames of textured triangles and sprites through the screen renderer into a headless
// 800 x 450 window (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise). Every frame
// ends with glFinish: the offscreen driver's buffer swap does not wait for the drawing.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/glrender/renderer_gl.h"
#include "engine/glrender/texture_gl.h"
#include "engine/io/filesystem.h"
#include "engine/object/goresource.h"
#include "engine/render/sprite.h"
#include "engine/resource/resource.h"

namespace Zarnith {
namespace {

constexpr int kWidth = 800, kHeight = 450;

struct Screen {
  SDL_Window* window = nullptr;
  std::unique_ptr<RendererAP> renderer;
  FileSystemOS fs;
  uint32_t texture = 0;
  GOResource sprites;  // a 64 x 64 texture cut into 4 x 4 tiles of 16 pixels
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
    WriteTexture("sprites.png");
    std::ofstream("sprites.png.xml") << "<image x_tiles=\"4\" y_tiles=\"4\"/>";
    sprites.Set("sprites.png", ZNRESCLASS_TEXTURE);
  }

  ~Screen() {
    // While the context is still there.
    ResourceManager::GetInstance().RemoveUser(texture);
    sprites.Clear();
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

// ---- sprites ----------------------------------------------------------------------------------
// K sprites of 16 x 16 pixels, each a tile of one texture, drawn three ways: each through the
// engine's sprite (setting its texture every time, as objects do), all through the renderer
// after one SetTexture, and by a plain client-array loop that writes the same vertices and draws
// them at once, the baseline of what the driver can do.

struct Sprite {
  float x, y;
  int column, row;
};

// One world unit is one 16-pixel tile.
CameraInfo SpriteCamera() {
  CameraInfo cam;
  cam.size = float(kHeight) / 16;
  cam.aspect = float(kWidth) / kHeight;
  return cam;
}

std::vector<Sprite> ScatterSprites(int k) {
  const CameraInfo cam = SpriteCamera();
  std::vector<Sprite> out(static_cast<size_t>(k));
  uint32_t seed = 777;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (Sprite& s : out) {
    s.x = float(next() % 10000) / 10000 * (cam.size * cam.aspect - 1) - cam.size * cam.aspect / 2;
    s.y = float(next() % 10000) / 10000 * (cam.size - 1) - cam.size / 2;
    s.column = int(next() % 4);
    s.row = int(next() % 4);
  }
  return out;
}

// The sprite's quad as two triangles, as the engine's sprite makes it.
void SpriteVertices(const Sprite& s, VertexCT out[6]) {
  const float s0 = s.column * 0.25f, s1 = s0 + 0.25f, t0 = s.row * 0.25f, t1 = t0 + 0.25f;
  const VertexCT a{s.x, s.y, 0, ColorWhite, s0, t1}, b{s.x + 1, s.y, 0, ColorWhite, s1, t1},
      c{s.x + 1, s.y + 1, 0, ColorWhite, s1, t0}, d{s.x, s.y + 1, 0, ColorWhite, s0, t0};
  out[0] = a, out[1] = b, out[2] = c, out[3] = a, out[4] = c, out[5] = d;
}

enum class SpritePath { kPerSprite, kBatched, kRaw };

class SpriteScene {
 public:
  explicit SpriteScene(int k) : sprites_(ScatterSprites(k)), raw_(sprites_.size() * 6) {}

  void Frame(SpritePath path) {
    Screen& s = GetScreen();
    switch (path) {
      case SpritePath::kPerSprite: {
        s.renderer->BeginFrame();
        s.renderer->SetCamera(SpriteCamera());
        SpriteRenderer sprite(s.sprites);
        for (const Sprite& p : sprites_) {
          sprite.SetCurTile(p.column, p.row);
          sprite.Render(s.renderer.get(), znVector3(p.x, p.y, 0));
        }
        s.renderer->EndFrame();
        break;
      }
      case SpritePath::kBatched: {
        s.renderer->BeginFrame();
        s.renderer->SetCamera(SpriteCamera());
        s.renderer->SetTexture(s.sprites.id);
        VertexCT v[6];
        for (const Sprite& p : sprites_) {
          SpriteVertices(p, v);
          s.renderer->TriangleTex(v[0], v[1], v[2]);
          s.renderer->TriangleTex(v[3], v[4], v[5]);
        }
        s.renderer->EndFrame();
        break;
      }
      case SpritePath::kRaw:
        RawFrame();
        break;
    }
    glFinish();
  }

 private:
  // The renderer's own GL state (blending, alpha and depth test) stays as it set it up.
  void RawFrame() {
    Screen& s = GetScreen();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const CameraInfo cam = SpriteCamera();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-cam.size * cam.aspect / 2, cam.size * cam.aspect / 2, -cam.size / 2, cam.size / 2, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (size_t i = 0; i < sprites_.size(); ++i) SpriteVertices(sprites_[i], &raw_[i * 6]);
    auto* tex = dynamic_cast<ZNTextureAP*>(ResourceManager::GetInstance().Query(s.sprites.id, ZNRESCLASS_TEXTURE));
    glBindTexture(GL_TEXTURE_2D, tex ? tex->GetGLName() : 0);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(VertexCT), &raw_[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(VertexCT), &raw_[0].color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(VertexCT), &raw_[0].u);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(raw_.size()));
    SDL_GL_SwapWindow(s.window);
    // Back to what the renderer found, so that the paths do not see each other's state.
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    s.renderer->InitGLES();
  }

  std::vector<Sprite> sprites_;
  std::vector<VertexCT> raw_;
};

void BM_Sprites(benchmark::State& state, SpritePath path) {
  SpriteScene scene(int(state.range(0)));
  for (int i = 0; i < 3; ++i) scene.Frame(path);
  for (auto _ : state) scene.Frame(path);
  state.counters["sprites/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// The three paths in turn, frame by frame, so that the ratios the goals ask for come from the
// same moments of a shared machine: per_sprite/batched and batched/raw are speeds (1 is as fast).
void BM_SpriteRatios(benchmark::State& state) {
  SpriteScene scene(int(state.range(0)));
  double seconds[3] = {0, 0, 0};
  const SpritePath paths[3] = {SpritePath::kPerSprite, SpritePath::kBatched, SpritePath::kRaw};
  for (SpritePath p : paths) scene.Frame(p);
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      auto start = std::chrono::steady_clock::now();
      scene.Frame(paths[i]);
      seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  state.counters["per_sprite/batched"] = seconds[1] / seconds[0];
  state.counters["batched/raw"] = seconds[2] / seconds[1];
}

void SpriteCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Sprites, per_sprite, SpritePath::kPerSprite)->Apply(SpriteCounts);
BENCHMARK_CAPTURE(BM_Sprites, batched, SpritePath::kBatched)->Apply(SpriteCounts);
BENCHMARK_CAPTURE(BM_Sprites, raw, SpritePath::kRaw)->Apply(SpriteCounts);
BENCHMARK(BM_SpriteRatios)->Apply(SpriteCounts);

}  // namespace
}  // namespace Zarnith

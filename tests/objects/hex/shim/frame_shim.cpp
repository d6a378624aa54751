// Preloaded into the zarnith program by the end-to-end test. It stands between the program and
// SDL, counting the frames the program shows:
//   ZN_SHIM_SHOT_FRAME=N[,N...], ZN_SHIM_SHOT=path.png
//                                                 saves frame N as a PNG ("%ld" in the path
//                                                 stands for the frame number)
//   ZN_SHIM_PRESS=S@M[-N][,S@M[-N]...]           holds the key of SDL scancode S down from frame M
//                                                 on (up to frame N, not included)
//   ZN_SHIM_CLOCK=1                              SDL's clock stands still but for the program's
//                                                 own waits, which pass at once: the game then
//                                                 steps exactly once per frame, however slowly it
//                                                 draws, so frame numbers are step numbers
//   ZN_SHIM_TRACE=path                           appends "frame path" to the file for every
//                                                 level file (".lev") the program opens
//   ZN_SHIM_DRAW=shots                           the driver draws only the frames that are
//                                                 saved; the program still makes every frame's
//                                                 draw calls. Long playthroughs on a software
//                                                 renderer spend most of their time drawing
//                                                 frames no one looks at. The renderer's
//                                                 kept pictures of unchanging scenery are
//                                                 refused too (no framebuffer blit), as one
//                                                 taken in an undrawn frame would be blank.
#include <SDL.h>
#include <SDL_image.h>
#include <GL/gl.h>
#include <dlfcn.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long frames = 0;
std::atomic<Uint32> fake_ticks{0};

bool FakeClock() {
  static const bool on = [] {
    const char* v = std::getenv("ZN_SHIM_CLOCK");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

// Whether one "S@M[-N]" entry holds `key` at `frame`; `p` moves past the entry.
bool Holds(const char*& p, long frame, long& key) {
  char* end = nullptr;
  key = std::strtol(p, &end, 10);
  if (*end != '@') {
    p = "";
    return false;
  }
  const long from = std::strtol(end + 1, &end, 10);
  long to = -1;
  if (*end == '-') to = std::strtol(end + 1, &end, 10);
  p = *end == ',' ? end + 1 : "";
  return frame >= from && (to < 0 || frame < to);
}

// Whether `frame` is one of the comma-separated numbers of the variable.
bool Listed(const char* name, long frame) {
  const char* v = std::getenv(name);
  while (v && *v) {
    char* end = nullptr;
    if (std::strtol(v, &end, 10) == frame && end != v) return true;
    if (*end != ',') break;
    v = end + 1;
  }
  return false;
}

void SaveFrame(SDL_Window* window, const char* path) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (w <= 0 || h <= 0) return;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!image) return;
  // OpenGL reads bottom row first.
  for (int y = 0; y < h; ++y) {
    unsigned char* row = static_cast<unsigned char*>(image->pixels) + y * image->pitch;
    std::memcpy(row, &pixels[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4);
    for (int x = 0; x < w; ++x) row[4 * x + 3] = 255;
  }
  IMG_SavePNG(image, path);
  SDL_FreeSurface(image);
}

bool ShotsOnly() {
  static const bool on = [] {
    const char* v = std::getenv("ZN_SHIM_DRAW");
    return v && std::strcmp(v, "shots") == 0;
  }();
  return on;
}

// Whether the frame being drawn now goes to the driver.
bool Drawn() { return !ShotsOnly() || Listed("ZN_SHIM_SHOT_FRAME", frames + 1); }

}  // namespace

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  using Draw = void (*)(GLenum, GLint, GLsizei);
  static Draw real = reinterpret_cast<Draw>(dlsym(RTLD_NEXT, "glDrawArrays"));
  if (real && Drawn()) real(mode, first, count);
}

void* SDL_GL_GetProcAddress(const char* name) {
  using Get = void* (*)(const char*);
  static Get real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
  if (ShotsOnly() && name && std::strcmp(name, "glBlitFramebuffer") == 0) return nullptr;
  return real ? real(name) : nullptr;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  ++frames;
  const char* shot = std::getenv("ZN_SHIM_SHOT");
  if (shot && Listed("ZN_SHIM_SHOT_FRAME", frames)) {
    char path[4096];
    std::snprintf(path, sizeof path, shot, frames);
    SaveFrame(window, path);
  }
  if (real) real(window);
}

const Uint8* SDL_GetKeyboardState(int* numkeys) {
  using Get = const Uint8* (*)(int*);
  static Get real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "SDL_GetKeyboardState"));
  static Uint8 keys[SDL_NUM_SCANCODES];
  int count = 0;
  const Uint8* state = real ? real(&count) : nullptr;
  count = state ? std::min(count, static_cast<int>(SDL_NUM_SCANCODES)) : 0;
  std::memset(keys, 0, sizeof keys);
  if (state) std::memcpy(keys, state, static_cast<size_t>(count));
  if (const char* press = std::getenv("ZN_SHIM_PRESS")) {
    for (const char* p = press; *p;) {
      long key = -1;
      if (Holds(p, frames, key) && key >= 0 && key < SDL_NUM_SCANCODES) keys[key] = 1;
    }
  }
  if (numkeys) *numkeys = SDL_NUM_SCANCODES;
  return keys;
}

Uint32 SDL_GetTicks(void) {
  using Get = Uint32 (*)(void);
  static Get real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "SDL_GetTicks"));
  if (FakeClock()) return fake_ticks.load();
  return real ? real() : 0;
}

void SDL_Delay(Uint32 ms) {
  using Delay = void (*)(Uint32);
  static Delay real = reinterpret_cast<Delay>(dlsym(RTLD_NEXT, "SDL_Delay"));
  if (FakeClock()) {
    fake_ticks += ms;
    return;
  }
  if (real) real(ms);
}

FILE* fopen(const char* path, const char* mode) {
  using Open = FILE* (*)(const char*, const char*);
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen"));
  const char* trace = std::getenv("ZN_SHIM_TRACE");
  const size_t n = path ? std::strlen(path) : 0;
  if (trace && n > 4 && std::strcmp(path + n - 4, ".lev") == 0) {
    if (FILE* log = real(trace, "a")) {
      std::fprintf(log, "%ld %s\n", frames, path);
      std::fclose(log);
    }
  }
  return real(path, mode);
}

}

// Preloaded into the zarnith program by the end-to-end test. It stands between the program and
// SDL, counting the frames the program shows:
//   ZN_SHIM_SHOT_FRAME=N[,N...], ZN_SHIM_SHOT=path.png
//                                                 saves frame N as a PNG ("%ld" in the path
//                                                 stands for the frame number)
//   ZN_SHIM_PRESS=S@M[,S@M...]                   holds the key of SDL scancode S down from frame M on
#include <SDL.h>
#include <SDL_image.h>
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long frames = 0;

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

}  // namespace

extern "C" {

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
      char* end = nullptr;
      const long key = std::strtol(p, &end, 10);
      if (*end != '@') break;
      const long from = std::strtol(end + 1, &end, 10);
      if (key >= 0 && key < SDL_NUM_SCANCODES && frames >= from) keys[key] = 1;
      p = *end == ',' ? end + 1 : end;
      if (*end != ',') break;
    }
  }
  if (numkeys) *numkeys = SDL_NUM_SCANCODES;
  return keys;
}

}

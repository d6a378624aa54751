#pragma once
// Frames that the end-to-end tests take through the frame shim, read back for checking.
// Header-only: the programs that use it link SDL2_image themselves.
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace Zarnith {

// The PNG as 32-bit pixels, red in the lowest byte; null when it cannot be read. The caller
// frees it with SDL_FreeSurface.
inline SDL_Surface* LoadFrame(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return nullptr;
  SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  return image;
}

// The pixel at (x, y) of a loaded frame.
inline uint32_t FramePixel(const SDL_Surface* image, int x, int y) {
  return static_cast<const uint32_t*>(image->pixels)[y * image->pitch / 4 + x];
}

// The pixels of the box from (x0, y0) up to (x1, y1), clipped to the frame, for which
// test(red, green, blue) holds.
template <class F>
int CountPixels(const SDL_Surface* image, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, image->h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image->w); ++x) {
      const uint32_t px = FramePixel(image, x, y);
      n += test(int(px & 0xFF), int(px >> 8 & 0xFF), int(px >> 16 & 0xFF));
    }
  return n;
}

}  // namespace Zarnith

#pragma once
// Frames that the end-to-end tests take through the frame shim, read back for checking.
// Header-only: the programs that use it link SDL2_image themselves.
#include <SDL_image.h>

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

}  // namespace Zarnith

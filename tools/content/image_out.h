#pragma once
// Saving an RGBA surface as PNG together with its "<image>.xml" description.
#include <SDL2/SDL.h>

#include <string>
#include <vector>

namespace content {

// One attribute of the description's "image" element, e.g. {"filter", "0"}.
struct Attribute {
  std::string name, value;
};

// Writes `png_path` and, when attrs is not empty, `png_path + ".xml"`. False (with a message
// on standard error) when either cannot be written.
bool SavePngWithDescription(SDL_Surface* image, const std::string& png_path, const std::vector<Attribute>& attrs);

// A blank RGBA surface in the engine's texture byte order (red, green, blue, alpha).
SDL_Surface* NewRgbaSurface(int width, int height);

}  // namespace content

// Writes a procedural texture as PNG and its "<image>.xml" description:
//   zn_texgen <out.png> <width> <height> <cell> <rrggbb> <rrggbb> [name=value ...]
// The image is a checkerboard of cell x cell squares in the two colours; every name=value
// becomes an attribute of the description's "image" element (filter, wrapx, wrapy, x_tiles,
// x_tilesize, y_tiles, y_tilesize).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/content/image_out.h"

namespace {

bool ParseColour(const char* text, uint32_t& out) {
  char* end;
  unsigned long v = strtoul(text, &end, 16);
  if (*end != 0 || end - text != 6) return false;
  out = uint32_t(v);
  return true;
}

bool ParsePositive(const char* text, int& out) {
  char* end;
  long v = strtol(text, &end, 10);
  if (*end != 0 || v <= 0 || v > 8192) return false;
  out = int(v);
  return true;
}

void FillChecker(SDL_Surface* s, int cell, uint32_t c0, uint32_t c1) {
  for (int y = 0; y < s->h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      uint32_t c = ((x / cell + y / cell) & 1) ? c1 : c0;
      uint8_t* p = row + 4 * x;
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = 255;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width, height, cell;
  uint32_t c0, c1;
  if (argc < 7 || !ParsePositive(argv[2], width) || !ParsePositive(argv[3], height) ||
      !ParsePositive(argv[4], cell) || !ParseColour(argv[5], c0) || !ParseColour(argv[6], c1)) {
    fprintf(stderr, "usage: zn_texgen <out.png> <width> <height> <cell> <rrggbb> <rrggbb> [name=value ...]\n");
    return 2;
  }
  std::vector<content::Attribute> attrs;
  for (int i = 7; i < argc; ++i) {
    std::string a = argv[i];
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) {
      fprintf(stderr, "zn_texgen: attribute '%s' is not name=value\n", argv[i]);
      return 2;
    }
    attrs.push_back({a.substr(0, eq), a.substr(eq + 1)});
  }
  SDL_Surface* image = content::NewRgbaSurface(width, height);
  if (!image) {
    fprintf(stderr, "zn_texgen: %s\n", SDL_GetError());
    return 1;
  }
  FillChecker(image, cell, c0, c1);
  bool ok = content::SavePngWithDescription(image, argv[1], attrs);
  SDL_FreeSurface(image);
  return ok ? 0 : 1;
}

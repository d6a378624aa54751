// Renders a TrueType font into a glyph atlas and writes the engine's font description:
//   zn_fontgen <font.ttf> <pixel height> <out.xml> <atlas.png>
// Codes 32-126 and 160-255 (Latin-1) are rendered white on transparent, each glyph one
// line high and its advance wide, so that glyphs keep their proportions when drawn. The
// description names the atlas by its file name, relative to the description.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/content/image_out.h"

namespace {

constexpr int kMinAtlasSide = 512;
constexpr int kPadding = 1;  // transparent gap, so smooth filtering does not bleed

struct Glyph {
  int key;
  SDL_Surface* image;
  int x = 0, y = 0;
};

bool WantedCode(int code) { return (code >= 32 && code <= 126) || code >= 160; }

// Places glyphs left to right in rows of the given width; returns the height they need.
int Pack(std::vector<Glyph>& glyphs, int line_height, int width) {
  int x = kPadding, y = kPadding;
  for (Glyph& g : glyphs) {
    if (x + g.image->w + kPadding > width) {
      x = kPadding;
      y += line_height + kPadding;
    }
    g.x = x;
    g.y = y;
    x += g.image->w + kPadding;
  }
  return y + line_height + kPadding;
}

// The engine sizes a glyph on screen from its width and height as fractions of the texture,
// so only a square atlas keeps the letters' proportions. Returns the side, a power of two.
int PackSquare(std::vector<Glyph>& glyphs, int line_height) {
  int side = kMinAtlasSide;
  while (Pack(glyphs, line_height, side) > side) side *= 2;
  return side;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteDescription(const std::string& path, const std::string& atlas, const std::vector<Glyph>& glyphs) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    perror(path.c_str());
    return false;
  }
  fprintf(f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<fontMetrics file=\"%s\">\n", BaseName(atlas).c_str());
  for (const Glyph& g : glyphs)
    fprintf(f, "  <character key=\"%d\"><x>%d</x><y>%d</y><width>%d</width><height>%d</height></character>\n",
            g.key, g.x, g.y, g.image->w, g.image->h);
  fprintf(f, "</fontMetrics>\n");
  return fclose(f) == 0;
}

int Run(const char* ttf_path, int pixel_height, const std::string& xml_path, const std::string& atlas_path) {
  TTF_Font* font = TTF_OpenFont(ttf_path, pixel_height);
  if (!font) {
    fprintf(stderr, "zn_fontgen: %s\n", TTF_GetError());
    return 1;
  }
  const SDL_Color white = {255, 255, 255, 255};
  std::vector<Glyph> glyphs;
  for (int code = 0; code < 256; ++code) {
    if (!WantedCode(code) || !TTF_GlyphIsProvided32(font, Uint32(code))) continue;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, Uint32(code), white);
    if (s) glyphs.push_back({code, s});
  }
  int status = 1;
  const int side = PackSquare(glyphs, TTF_FontHeight(font));
  SDL_Surface* atlas = content::NewRgbaSurface(side, side);
  if (atlas) {
    SDL_FillRect(atlas, nullptr, 0);
    for (Glyph& g : glyphs) {
      SDL_SetSurfaceBlendMode(g.image, SDL_BLENDMODE_NONE);
      SDL_Rect at = {g.x, g.y, g.image->w, g.image->h};
      SDL_BlitSurface(g.image, nullptr, atlas, &at);
    }
    if (content::SavePngWithDescription(atlas, atlas_path, {}) && WriteDescription(xml_path, atlas_path, glyphs))
      status = 0;
    SDL_FreeSurface(atlas);
  }
  for (Glyph& g : glyphs) SDL_FreeSurface(g.image);
  TTF_CloseFont(font);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int pixel_height = argc == 5 ? atoi(argv[2]) : 0;
  if (pixel_height <= 0 || pixel_height > 256) {
    fprintf(stderr, "usage: zn_fontgen <font.ttf> <pixel height> <out.xml> <atlas.png>\n");
    return 2;
  }
  if (TTF_Init() != 0) {
    fprintf(stderr, "zn_fontgen: %s\n", TTF_GetError());
    return 1;
  }
  int status = Run(argv[1], pixel_height, argv[3], argv[4]);
  TTF_Quit();
  return status;
}

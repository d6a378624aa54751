// Draws the hex puzzle's pictures:
//   zn_hexart board <out.png>      tileable near-white surface the board and its cells are tinted from
//   zn_hexart far <out.png>        the board seen from far away: a grey hex lattice
// Each picture also gets its "<image>.xml" description.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/image_out.h"

namespace {

struct Rgba {
  float r, g, b, a;
};

using Shader = std::function<Rgba(float u, float v)>;

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Fills the surface, sampling the shader four times a pixel.
void Paint(SDL_Surface* s, const Shader& shade) {
  for (int y = 0; y < s->h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const float u = (x + 0.25f + 0.5f * (k & 1)) / s->w;
        const float v = (y + 0.25f + 0.5f * (k >> 1)) / s->h;
        const Rgba c = shade(u, v);
        // Premultiplied while summing, so edges of transparent shapes keep their colour.
        sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
      }
      uint8_t* p = row + 4 * x;
      const float a = sum.a / 4;
      p[0] = Byte(a > 0 ? sum.r / sum.a : 0);
      p[1] = Byte(a > 0 ? sum.g / sum.a : 0);
      p[2] = Byte(a > 0 ? sum.b / sum.a : 0);
      p[3] = Byte(a);
    }
  }
}

// Smooth value noise that repeats every `period` lattice steps, in 0..1.
float Lattice(int x, int y, int period, uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float Noise(float u, float v, int period, uint32_t seed) {
  const float x = u * period, y = v * period;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
  const float c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// A soft, tileable surface: mostly bright so that tints come through, with a gentle sheen
// from the top-left and a little grain.
Rgba Board(float u, float v) {
  const float clouds = 0.6f * Noise(u, v, 4, 1) + 0.3f * Noise(u, v, 8, 2) + 0.1f * Noise(u, v, 32, 3);
  const float sheen = 0.5f + 0.5f * std::cos(6.2831853f * (u - v) * 0.5f);
  const float l = 0.78f + 0.14f * clouds + 0.08f * sheen;
  return {l, l, std::min(1.0f, l * 1.03f), 1};
}

// Distance from (x, y) to the nearest hexagon edge of a point-up lattice of unit width, in
// cell widths (0 on an edge, about 0.43 at a centre).
float HexEdgeDistance(float x, float y) {
  const float pitch = 0.8660254f;
  float best = 1e9f, second = 1e9f;
  for (int row = static_cast<int>(std::floor(y / pitch)) - 1; row <= static_cast<int>(std::floor(y / pitch)) + 2; ++row) {
    const float shift = (row & 1) ? 0.5f : 0.0f;
    for (int col = static_cast<int>(std::floor(x - shift)) - 1; col <= static_cast<int>(std::floor(x - shift)) + 2; ++col) {
      const float cx = col + shift + 0.5f, cy = row * pitch;
      const float d = std::hypot(x - cx, y - cy);
      if (d < best) {
        second = best;
        best = d;
      } else if (d < second) {
        second = d;
      }
    }
  }
  return (second - best) * 0.5f;
}

// The lattice drawn for a board too large to outline cell by cell: one repeat is one cell
// wide and two rows high.
Rgba Far(float u, float v) {
  const float d = HexEdgeDistance(u, v * 2 * 0.8660254f);
  const float line = std::clamp(1.0f - d / 0.06f, 0.0f, 1.0f);
  const float l = 0.30f * (1 - line) + 0.08f * line;
  return {l, l, l * 1.15f, 1};
}

int Usage() {
  std::fprintf(stderr, "usage: zn_hexart board|far <out.png>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string kind = argv[1];
  Shader shade;
  int w = 0, h = 0;
  std::vector<content::Attribute> attrs;
  if (kind == "board") {
    shade = Board;
    w = h = 128;
    attrs = {{"filter", "1"}};
  } else if (kind == "far") {
    shade = Far;
    w = 64;
    h = 128;
    attrs = {{"filter", "1"}};
  } else {
    return Usage();
  }
  SDL_Surface* image = content::NewRgbaSurface(w, h);
  if (!image) {
    std::fprintf(stderr, "zn_hexart: %s\n", SDL_GetError());
    return 1;
  }
  Paint(image, shade);
  const bool ok = content::SavePngWithDescription(image, argv[2], attrs);
  SDL_FreeSurface(image);
  return ok ? 0 : 1;
}

// Paints a texture from a description of layered shapes and patterns, and writes it as PNG
// with its "<image>.xml" description:
//   zn_paint <in.tex> <out.png> <font folder>
// The format is described in data/src/textures/README.md. Shapes are signed distance fields,
// so edges are smooth at any size and can carry soft glows and bevels.
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "tools/content/image_out.h"
#include "tools/content/source_lines.h"

namespace {

using content::SourceLine;
using Zarnith::kPi;

// Paints the lines of a texture description in order onto one float canvas, so a later line lies
// over the earlier ones. Run looks for the size first, then turns each shape line into a distance
// function and hands it, with its parsed paint, to PaintShape; blobs, text, noise and grain have
// pixel loops of their own. Shape, blob and text coordinates go through the current frame, which
// "cell" and "frame" lines change for the lines after them. Last, the edges are checked if the
// picture clamps, and the canvas is rounded to 8 bits and saved.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// Blends all four channels linearly, alpha included: t = 0 gives x, t = 1 gives y. It does not
// clamp t, so callers pass a value already held to [0, 1].
Rgba Mix(const Rgba& x, const Rgba& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// A six-digit colour is shifted up one byte and given alpha FF, so both lengths unpack the same
// way. "FF8000" becomes FF8000FF: r = 1, g = 128 / 255 = 0.50, b = 0, a = 1.
Rgba ParseColour(const SourceLine& l, size_t i) {
  const std::string& s = l.At(i);
  if (s.size() != 6 && s.size() != 8) l.Fail("colour '" + s + "' is not RRGGBB or RRGGBBAA");
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (*end != 0) l.Fail("colour '" + s + "' is not hexadecimal");
  if (s.size() == 6) v = (v << 8) | 0xFF;
  return {float((v >> 24) & 255) / 255, float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255,
          float(v & 255) / 255};
}

// The picture being painted, in straight (not premultiplied) colour.
struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  // Pixels lie row by row from the top left. There is no range check, so callers keep x in [0, w)
  // and y in [0, h).
  Rgba& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Lays src over dst. The colours are weighted by alpha and then divided by the joint alpha, which
// brings them back to straight colour. Half-opaque red over half-opaque blue gives a = 0.75, r =
// 0.5 / 0.75 = 0.67 and b = 0.25 / 0.75 = 0.33.
void Over(Rgba& dst, const Rgba& src) {
  float a = src.a + dst.a * (1 - src.a);
  // Two fully clear inputs would make the divisions below 0 / 0, so the pixel becomes clear black
  // instead.
  if (a <= 0) {
    dst = {};
    return;
  }
  dst.r = (src.r * src.a + dst.r * dst.a * (1 - src.a)) / a;
  dst.g = (src.g * src.a + dst.g * dst.a * (1 - src.a)) / a;
  dst.b = (src.b * src.a + dst.b * dst.a * (1 - src.a)) / a;
  dst.a = a;
}

// The frame that coordinates refer to: a cell of the grid or the whole picture. Inside it y
// runs from 0 (top) to 1 (bottom) and x from 0 to its width over its height.
struct Frame {
  // One frame unit is `size` pixels on both axes, so a circle stays round even in a cell that is
  // not square.
  float x0, y0, size;  // pixels
};

// ---- signed distances, in frame units, negative inside

float Circle(float x, float y, float r) { return std::hypot(x, y) - r; }

// hx and hy are the half sizes with the rounding included: the box is shrunk by `round` and the
// distance grown back by it. With hx = 0.3 and round = 0.1, the point x = 0.4, y = 0 gives 0.2 -
// 0.1 = 0.1.
float Box(float x, float y, float hx, float hy, float round) {
  float qx = std::fabs(x) - hx + round, qy = std::fabs(y) - hy + round;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
}

float Segment(float x, float y, float ax, float ay, float bx, float by) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  // t is the nearest point's place along the segment, held to its ends. A segment of no length
  // would divide by zero, so it counts as the point a.
  float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
  return std::hypot(px - dx * t, py - dy * t);
}

// A closed polygon: distance to its edges, negative inside (even-odd rule).
float Polygon(float x, float y, const std::vector<float>& p) {
  size_t n = p.size() / 2;
  float d = 1e9f;
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is covered without repeating the
  // first point. This needs at least one point; Run refuses a "poly" line with fewer than three.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    d = std::min(d, Segment(x, y, xi, yi, xj, yj));
    // Flips once for each edge crossed by a ray running toward larger x. The first test passes
    // only when the edge's ends lie on different sides of y, so yj - yi is not zero in the
    // division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? -d : d;
}

// Gives 2 * points corners as x, y pairs, outer and inner in turn. The quarter turn taken off puts
// the first tip straight up, as y grows downward; with five points the corners then follow 36
// degrees apart.
std::vector<float> StarPoints(float cx, float cy, int points, float r_out, float r_in, float rot) {
  std::vector<float> p;
  for (int i = 0; i < 2 * points; ++i) {
    float a = rot - kPi / 2 + float(i) * kPi / float(points);
    float r = (i % 2) ? r_in : r_out;
    p.push_back(cx + r * std::cos(a));
    p.push_back(cy + r * std::sin(a));
  }
  return p;
}

// A heart of the given size centred at the origin, point down (y down).
std::vector<float> HeartPoints(float cx, float cy, float s) {
  std::vector<float> p;
  for (int i = 0; i < 96; ++i) {
    float t = 2 * kPi * float(i) / 96;
    // The exponent is a whole number, so pow keeps the sign of a negative sine and the left half
    // of the curve comes out right.
    float x = 16 * std::pow(std::sin(t), 3.0f);
    // The curve runs from about 12 at the lobes to -17 at the point. Adding 2.5 below centres that
    // span on cy, and subtracting the result turns the heart upright for y pointing down.
    float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    p.push_back(cx + x / 34 * s);
    p.push_back(cy - (y + 2.5f) / 34 * s);
  }
  return p;
}

std::vector<float> GearPoints(float cx, float cy, float r, int teeth, float depth) {
  std::vector<float> p;
  const int per = 8;
  for (int i = 0; i < teeth * per; ++i) {
    float a = 2 * kPi * float(i) / float(teeth * per);
    int k = i % per;
    // Of the eight points given to a tooth, three lie on the outer radius and five on the root
    // circle; the edges between them make sloping flanks. Twelve teeth give 96 points, 3.75
    // degrees apart.
    float rr = (k >= 1 && k <= 3) ? r : r - depth;
    p.push_back(cx + rr * std::cos(a));
    p.push_back(cy + rr * std::sin(a));
  }
  return p;
}

// ---- tileable value noise

struct Noise {
  uint32_t seed;
  // Mixes the cell and the seed in unsigned arithmetic, where overflow wraps by definition, and
  // keeps 16 bits for a value in [0, 1]. The same cell and seed give the same value, which the
  // tiling in At relies on.
  float Hash(int x, int y) const {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  }
  // Value noise with period px by py lattice cells.
  float At(float x, float y, int px, int py) const {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    // The remainder of a negative number is negative in C++, so the period is added before the
    // second remainder: -1 with period 8 gives 7.
    auto wrap = [](int v, int p) { return ((v % p) + p) % p; };
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float a = Hash(wrap(ix, px), wrap(iy, py)), b = Hash(wrap(ix + 1, px), wrap(iy, py));
    float c = Hash(wrap(ix, px), wrap(iy + 1, py)), d = Hash(wrap(ix + 1, px), wrap(iy + 1, py));
    float u = s(fx), v = s(fy);
    return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
  }
  // Sums octaves of halving strength and divides by the total weight, so the result stays in [0,
  // 1]: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. It needs at least one octave, or it would
  // divide by zero.
  float Fbm(float x, float y, int px, int py, int octaves) const {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
      sum += amp * At(x, y, px, py);
      norm += amp;
      // The periods double together with the coordinates, so the finer octaves repeat over the
      // same distance as the first and the sum still tiles.
      x *= 2, y *= 2, px *= 2, py *= 2, amp *= 0.5f;
    }
    return sum / norm;
  }
};

// ---- painting one layer

struct Paint {
  // Solid paint uses c0; gradients run from c0 to c1. PaintText also takes c1 as its glow colour.
  Rgba c0{1, 1, 1, 1}, c1{1, 1, 1, 1};
  enum { kSolid, kRadial, kVertical, kHorizontal } kind = kSolid;
  float soft = 0;    // frame units; 0 gives a one-pixel smooth edge
  float glow = 0;    // frame units of glow outside the shape
  float glow_strength = 0.8f;
  float bevel = 0;   // frame units of lit rim inside the shape
  float outline = 0; // frame units of dark rim
  Rgba outline_colour{0, 0, 0, 1};
  bool erase = false;
  bool add = false;
};

// Reads the paint words from `i` on.
Paint ParsePaint(const SourceLine& l, size_t i) {
  Paint p;
  while (i < l.words.size()) {
    const std::string& k = l.words[i++];
    if (k == "colour") {
      p.kind = Paint::kSolid;
      // Both colours are set, so text with a plain colour glows in that same colour.
      p.c0 = p.c1 = ParseColour(l, i++);
    } else if (k == "radial" || k == "vertical" || k == "horizontal") {
      p.kind = k == "radial" ? Paint::kRadial : k == "vertical" ? Paint::kVertical : Paint::kHorizontal;
      p.c0 = ParseColour(l, i++);
      p.c1 = ParseColour(l, i++);
    } else if (k == "soft") {
      p.soft = float(l.Number(i++));
    } else if (k == "glow") {
      p.glow = float(l.Number(i++));
      if (i < l.words.size() && l.words[i] == "strength") {
        p.glow_strength = float(l.Number(i + 1));
        i += 2;
      }
    } else if (k == "bevel") {
      p.bevel = float(l.Number(i++));
    } else if (k == "outline") {
      p.outline = float(l.Number(i++));
      p.outline_colour = ParseColour(l, i++);
    } else if (k == "erase") {
      p.erase = true;
    } else if (k == "add") {
      p.add = true;
    } else {
      l.Fail("unknown paint setting '" + k + "'");
    }
  }
  return p;
}

using Sdf = std::function<float(float, float)>;

// Light at distance d outside a shape with a glow of width w: exponential, but eased to
// exactly nothing at 4 w, where painting stops, so that no faint step is left there.
float GlowFalloff(float d, float w) {
  const float tail = std::exp(-4.0f);
  // Expects w above zero. It gives 1 at d = 0, about 0.36 at d = w and 0 from 4 w on.
  return std::max(0.0f, (std::exp(-d / w) - tail) / (1 - tail));
}

// Paints a shape given by its distance field, with its centre and size for radial fills.
void PaintShape(Canvas& cv, const Frame& f, const Sdf& sdf, float cx, float cy, float radius, const Paint& p) {
  const float px = 1.0f / f.size;  // one pixel in frame units
  const float edge = std::max(p.soft, px);
  // The farthest distance at which this paint can leave a mark; pixels beyond it are skipped. An
  // effect that reaches further outside the shape has to be counted here, or it is cut off.
  const float reach = p.glow * 4 + edge + p.outline;
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      // Samples at the pixel's centre, hence the half. The loops cover the whole canvas, so a
      // shape is not clipped to its cell.
      const float u = (float(x) + 0.5f - f.x0) / f.size, v = (float(y) + 0.5f - f.y0) / f.size;
      const float d = sdf(u, v);
      if (d > reach) continue;
      // Coverage is 0.5 on the contour, 1 from half an edge inside and 0 from half an edge
      // outside. With soft 0 that ramp is one pixel wide.
      float cover = std::clamp(0.5f - d / edge, 0.0f, 1.0f);
      float t = 0;
      switch (p.kind) {
        case Paint::kSolid:
          break;
        case Paint::kRadial:
          t = std::clamp(std::hypot(u - cx, v - cy) / std::max(radius, 1e-4f), 0.0f, 1.0f);
          break;
        case Paint::kVertical:
          t = std::clamp(v, 0.0f, 1.0f);
          break;
        case Paint::kHorizontal:
          t = std::clamp(u / std::max(float(cv.w) / f.size, 1e-4f), 0.0f, 1.0f);
          break;
      }
      Rgba c = Mix(p.c0, p.c1, t);
      if (p.bevel > 0 && d < 0) {
        // Light from the upper left on the rim: the field's gradient is the outward normal.
        const float e = px;
        // Central differences, one pixel to either side, cost four more calls of the field, so
        // they run only inside a bevelled shape. Where they cancel, as at the centre of a circle,
        // the pixel is left unlit.
        float gx = sdf(u + e, v) - sdf(u - e, v), gy = sdf(u, v + e) - sdf(u, v - e);
        float gl = std::hypot(gx, gy);
        if (gl > 0) {
          float light = (-gx * 0.6f - gy * 0.8f) / gl;  // toward (-0.6, -0.8)
          // The rim's strength falls from 1 at the contour to 0 at the bevel's depth. k then lies
          // in [-0.55, 0.55]: above zero it moves a channel toward white, below zero it scales the
          // channel down, to 0.45 of itself at the most.
          float rim = std::clamp(1 + d / p.bevel, 0.0f, 1.0f);
          float k = light * rim * 0.55f;
          auto lit = [&](float ch) { return k > 0 ? ch + (1 - ch) * k : ch * (1 + k); };
          c.r = lit(c.r), c.g = lit(c.g), c.b = lit(c.b);
        }
      }
      if (p.outline > 0) {
        // The outline lies inside the contour, in the band from -outline to 0, and this measures
        // the distance to that band. With outline 0.04, d = -0.02 gives -0.02, mid-band, and d =
        // -0.05 gives 0.01, just outside it.
        float o = std::clamp(0.5f - (std::fabs(d + p.outline * 0.5f) - p.outline * 0.5f) / edge, 0.0f, 1.0f);
        c = Mix(c, p.outline_colour, o * (d > -p.outline ? 1.0f : 0.0f));
        cover = std::max(cover, std::clamp(0.5f - (d - 0) / edge, 0.0f, 1.0f));
      }
      float alpha = c.a * cover;
      // The stronger of edge and glow wins; adding them would make the soft edge brighter than
      // either.
      if (p.glow > 0 && d > 0) alpha = std::max(alpha, c.a * p.glow_strength * GlowFalloff(d, p.glow));
      Rgba& dst = cv.At(x, y);
      if (p.erase) {
        // Erasing lowers alpha and leaves the colour as it was. It is tested before `add`, so a
        // paint with both words erases.
        dst.a *= 1 - alpha;
      } else if (p.add) {
        dst.r = std::min(1.0f, dst.r + c.r * alpha);
        dst.g = std::min(1.0f, dst.g + c.g * alpha);
        dst.b = std::min(1.0f, dst.b + c.b * alpha);
        dst.a = std::min(1.0f, dst.a + alpha);
      } else {
        Over(dst, {c.r, c.g, c.b, alpha});
      }
    }
}

// A soft light: alpha exp(-(d/r)^2), brightest at the centre, nothing past 2.5 r.
void PaintBlob(Canvas& cv, const Frame& f, float cx, float cy, float r, const Rgba& c) {
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      const float u = (float(x) + 0.5f - f.x0) / f.size, v = (float(y) + 0.5f - f.y0) / f.size;
      float d = std::hypot(u - cx, v - cy) / r;
      if (d > 2.5f) continue;
      // exp(-d * d) is still about 0.002 at 2.5 r, so a linear fade over the last half radius
      // brings it to exactly zero.
      float fade = std::clamp((2.5f - d) / 0.5f, 0.0f, 1.0f);
      Over(cv.At(x, y), {c.r, c.g, c.b, c.a * std::exp(-d * d) * fade});
    }
}

// Text as a mask, centred at (cx, cy) with a line height of `size` frame units; glow and
// outline come from blurred and grown copies of the mask.
void PaintText(Canvas& cv, const Frame& f, const std::string& font_path, const std::string& text, float cx,
               float cy, float size, const Paint& p, const SourceLine& l) {
  int px_size = std::max(4, int(size * f.size));
  TTF_Font* font = TTF_OpenFont(font_path.c_str(), px_size);
  if (!font) l.Fail(std::string("font: ") + TTF_GetError());
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  // The rendered surface does not depend on the font, so the font can be closed before the result
  // is tested.
  TTF_CloseFont(font);
  if (!s) l.Fail(std::string("text: ") + TTF_GetError());
  // On a little-endian machine this packed format lies in memory as R, G, B, A, which is why the
  // mask reads byte 3 of each pixel as alpha.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(s);
  if (!rgba) l.Fail("text could not be converted");
  std::vector<float> mask(size_t(cv.w) * size_t(cv.h), 0.0f);
  const int ox = int(f.x0 + cx * f.size) - rgba->w / 2, oy = int(f.y0 + cy * f.size) - rgba->h / 2;
  for (int y = 0; y < rgba->h; ++y)
    for (int x = 0; x < rgba->w; ++x) {
      int tx = ox + x, ty = oy + y;
      // Text that runs past the picture is cropped here; it is not cropped to its cell.
      if (tx < 0 || ty < 0 || tx >= cv.w || ty >= cv.h) continue;
      mask[size_t(ty) * size_t(cv.w) + size_t(tx)] =
          float(static_cast<uint8_t*>(rgba->pixels)[y * rgba->pitch + 4 * x + 3]) / 255.0f;
    }
  SDL_FreeSurface(rgba);
  // A box blur, along rows and then columns, on its own copy of the mask. Positions past the
  // border read the border pixel. Repeated passes round the box off toward a Gaussian, so the glow
  // takes three and the outline one.
  auto blur = [&](std::vector<float> m, int radius, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
      std::vector<float> t(m.size());
      for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
          float sum = 0;
          for (int k = -radius; k <= radius; ++k) sum += m[size_t(y) * cv.w + size_t(std::clamp(x + k, 0, cv.w - 1))];
          t[size_t(y) * cv.w + x] = sum / float(2 * radius + 1);
        }
      for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
          float sum = 0;
          for (int k = -radius; k <= radius; ++k) sum += t[size_t(std::clamp(y + k, 0, cv.h - 1)) * cv.w + x];
          m[size_t(y) * cv.w + x] = sum / float(2 * radius + 1);
        }
    }
    return m;
  };
  std::vector<float> glow, outline;
  if (p.glow > 0) glow = blur(mask, std::max(1, int(p.glow * f.size)), 3);
  if (p.outline > 0) {
    outline = blur(mask, std::max(1, int(p.outline * f.size)), 1);
    // Tripling the blurred mask and capping it grows the letters: wherever the blur left a third
    // or more, the outline is solid.
    for (float& o : outline) o = std::min(1.0f, o * 3);
  }
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      size_t i = size_t(y) * cv.w + x;
      Rgba& dst = cv.At(x, y);
      // Glow goes down first, the outline over it and the letters last, so the letters stay crisp
      // on top.
      if (!glow.empty()) Over(dst, {p.c1.r, p.c1.g, p.c1.b, std::min(1.0f, glow[i] * p.glow_strength * 2)});
      if (!outline.empty()) Over(dst, {p.outline_colour.r, p.outline_colour.g, p.outline_colour.b, outline[i]});
      float t = p.kind == Paint::kVertical ? std::clamp((float(y) - float(oy)) / float(px_size), 0.0f, 1.0f) : 0;
      Rgba c = p.kind == Paint::kVertical ? Mix(p.c0, p.c1, t) : p.c0;
      Over(dst, {c.r, c.g, c.b, c.a * mask[i]});
    }
}

// A picture that clamps at its edges (wrapx or wrapy 1) is a sprite: drawn as a quad, any light
// left at its edge shows as a faint frame, so it must fade to nothing before the edge. In a
// clamped atlas the same holds for every cell of its grids. Names the first pixel that is not
// clear.
struct Cells {
  int cols, rows;
};

// Throws at the first pixel that is not clear on a clamped border. Left and right borders count
// only with clamp_x, top and bottom only with clamp_y, so a strip that repeats one way may still
// touch those edges.
void CheckClearEdges(const std::string& in, const Canvas& cv, bool clamp_x, bool clamp_y, const std::vector<Cells>& grids) {
  // Rounds as the saved file does, so light too faint to reach 1 of 255 counts as clear.
  auto alpha = [&](int x, int y) { return std::lround(std::clamp(cv.px[size_t(y) * cv.w + x].a, 0.0f, 1.0f) * 255); };
  auto check = [&](int x0, int y0, int x1, int y1, const std::string& what) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const bool edge_x = clamp_x && (x == x0 || x == x1 - 1), edge_y = clamp_y && (y == y0 || y == y1 - 1);
        if ((edge_x || edge_y) && alpha(x, y) != 0)
          throw std::runtime_error(in + ": " + what + " is not clear at its edge (pixel " + std::to_string(x) + ", " +
                                   std::to_string(y) + "): keep shapes, soft edges and glows inside it, as the "
                                   "picture clamps");
      }
  };
  if (!clamp_x && !clamp_y) return;
  check(0, 0, cv.w, cv.h, "the picture");
  // Cell bounds multiply before dividing, so neighbours meet without gaps even when the size does
  // not divide evenly: 100 pixels in 3 columns split at 33 and 66.
  for (const Cells& g : grids)
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.cols; ++c)
        check(c * cv.w / g.cols, r * cv.h / g.rows, (c + 1) * cv.w / g.cols, (r + 1) * cv.h / g.rows,
              "cell " + std::to_string(c) + " " + std::to_string(r));
}

int Run(const std::string& in, const std::string& out, const std::string& fonts) {
  std::vector<SourceLine> lines = content::ReadSourceLines(in);
  int w = 0, h = 0;
  std::vector<content::Attribute> attrs;
  // The canvas must exist before anything is painted, so the size is found in a pass of its own
  // and its line may stand anywhere.
  for (const SourceLine& l : lines)
    if (l.words[0] == "size") {
      w = l.Int(1), h = l.Int(2);
      if (w < 1 || h < 1 || w > 4096 || h > 4096) l.Fail("size lies between 1 and 4096");
    }
  if (w == 0) throw std::runtime_error(in + ": no size given");
  Canvas cv{w, h, std::vector<Rgba>(size_t(w) * size_t(h))};
  Frame whole{0, 0, float(h)}, frame = whole;
  int cols = 1, rows = 1;
  std::vector<Cells> grids;
  bool ttf = false;
  for (const SourceLine& l : lines) {
    const std::string& k = l.words[0];
    auto N = [&](size_t i) { return float(l.Number(i)); };
    if (k == "size") {
      continue;
    } else if (k == "attr") {
      attrs.push_back({l.At(1), l.At(2)});
    } else if (k == "grid") {
      // Changes which cells later "cell" lines may name; the current frame stays until such a
      // line. The grids are also gathered for the edge check at the end.
      cols = l.Int(1), rows = l.Int(2);
      if (cols < 1 || rows < 1) l.Fail("a grid has at least one cell");
      grids.push_back({cols, rows});
    } else if (k == "cell") {
      int c = l.Int(1), r = l.Int(2);
      if (c < 0 || r < 0 || c >= cols || r >= rows) l.Fail("no such cell in the grid");
      float cw = float(w) / float(cols), ch = float(h) / float(rows);
      // The cell's height is the unit. On a 256 by 128 picture with a 4 by 2 grid, cell 1 0 gives
      // the frame {64, 0, 64}.
      frame = {cw * float(c), ch * float(r), ch};
    } else if (k == "frame") {
      frame = whole;
    } else if (k == "fill") {
      Rgba c = ParseColour(l, 1);
      for (Rgba& p : cv.px) p = c;
    } else if (k == "circle") {
      float x = N(1), y = N(2), r = N(3);
      PaintShape(cv, frame, [=](float u, float v) { return Circle(u - x, v - y, r); }, x, y, r, ParsePaint(l, 4));
    } else if (k == "ellipse") {
      float x = N(1), y = N(2), rx = N(3), ry = N(4);
      float m = std::min(rx, ry);
      // Scaling by the smaller radius makes this exact along the short axis and too small along
      // the long one. With radii 0.4 and 0.2, a point 0.1 past the short end gives 0.1, past the
      // long end 0.05, so soft edges and glows spread wider there.
      PaintShape(cv, frame, [=](float u, float v) { return (std::hypot((u - x) / rx, (v - y) / ry) - 1) * m; }, x, y,
                 std::max(rx, ry), ParsePaint(l, 5));
    } else if (k == "ring") {
      float x = N(1), y = N(2), r = N(3), wd = N(4);
      // Taking the absolute value turns the disc into its rim, half the width to each side: r =
      // 0.3 with width 0.1 fills from 0.25 to 0.35.
      PaintShape(cv, frame, [=](float u, float v) { return std::fabs(Circle(u - x, v - y, r)) - wd / 2; }, x, y,
                 r + wd / 2, ParsePaint(l, 5));
    } else if (k == "rect") {
      float x0 = N(1), y0 = N(2), x1 = N(3), y1 = N(4);
      size_t i = 5;
      float round = 0;
      if (i < l.words.size() && l.words[i] == "round") round = N(i + 1), i += 2;
      float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = std::fabs(x1 - x0) / 2, hy = std::fabs(y1 - y0) / 2;
      // A corner radius larger than half the shorter side would no longer fit the box, so it is
      // cut down. The corners may be given in either order because of the fabs above.
      round = std::min({round, hx, hy});
      PaintShape(cv, frame, [=](float u, float v) { return Box(u - cx, v - cy, hx, hy, round); }, cx, cy,
                 std::max(hx, hy), ParsePaint(l, i));
    } else if (k == "line") {
      float x0 = N(1), y0 = N(2), x1 = N(3), y1 = N(4), wd = N(5);
      PaintShape(cv, frame, [=](float u, float v) { return Segment(u, v, x0, y0, x1, y1) - wd / 2; }, (x0 + x1) / 2,
                 (y0 + y1) / 2, std::hypot(x1 - x0, y1 - y0) / 2, ParsePaint(l, 6));
    } else if (k == "star" || k == "heart" || k == "gear" || k == "poly") {
      std::vector<float> pts;
      float cx, cy, r;
      size_t i;
      if (k == "star") {
        cx = N(1), cy = N(2);
        int n = l.Int(3);
        if (n < 2 || n > 64) l.Fail("a star has 2 to 64 points");
        r = N(4);
        float rot = N(6) * kPi / 180;
        pts = StarPoints(cx, cy, n, r, N(5), rot);
        i = 7;
      } else if (k == "heart") {
        cx = N(1), cy = N(2), r = N(3) / 2;
        pts = HeartPoints(cx, cy, N(3));
        i = 4;
      } else if (k == "gear") {
        cx = N(1), cy = N(2), r = N(3);
        int teeth = l.Int(4);
        if (teeth < 3 || teeth > 64) l.Fail("a gear has 3 to 64 teeth");
        pts = GearPoints(cx, cy, r, teeth, N(5));
        i = 6;
      } else {
        i = 1;
        // Points are taken in pairs until a word that is not made of digits, dots and minus signs,
        // which is where the paint words start.
        while (i + 1 < l.words.size() && l.words[i] != "colour" && l.words[i].find_first_not_of("0123456789.-") ==
                                                                        std::string::npos)
          pts.push_back(N(i)), pts.push_back(N(i + 1)), i += 2;
        if (pts.size() < 6) l.Fail("a polygon has at least three points");
        cx = cy = 0;
        for (size_t j = 0; j < pts.size(); j += 2) cx += pts[j], cy += pts[j + 1];
        // The mean of the corners serves as the centre of a radial fill, and the farthest corner
        // from it as the radius, so the gradient spans the whole polygon.
        cx /= float(pts.size() / 2), cy /= float(pts.size() / 2);
        r = 0;
        for (size_t j = 0; j < pts.size(); j += 2) r = std::max(r, std::hypot(pts[j] - cx, pts[j + 1] - cy));
      }
      PaintShape(cv, frame, [pts](float u, float v) { return Polygon(u, v, pts); }, cx, cy, r, ParsePaint(l, i));
    } else if (k == "blob") {
      PaintBlob(cv, frame, N(1), N(2), N(3), ParseColour(l, 4));
    } else if (k == "noise" || k == "grain") {
      // Tileable patterns over the whole picture: they repeat across its edges.
      Rgba c0 = k == "noise" ? ParseColour(l, 1) : Rgba{0, 0, 0, 1};
      Rgba c1 = k == "noise" ? ParseColour(l, 2) : Rgba{1, 1, 1, 1};
      int scale = k == "noise" ? l.Int(3) : 0;
      int octaves = k == "noise" && l.words.size() > 4 ? l.Int(4) : 4;
      // Without a seed of its own a pattern takes its line number, so two noise lines in one
      // picture differ while a rebuild repeats them.
      uint32_t seed = k == "noise" && l.words.size() > 5 ? uint32_t(l.Int(5)) : uint32_t(l.number);
      float amount = k == "grain" ? N(1) : 1;
      if (k == "noise" && (scale < 1 || scale > 256)) l.Fail("noise scale lies between 1 and 256");
      if (octaves < 1 || octaves > 8) l.Fail("noise takes 1 to 8 octaves");
      Noise noise{seed};
      // Lattice cells across the width, rounded to a whole number so the pattern meets itself at
      // the edge, and chosen to keep cells nearly square: scale 8 on 512 by 256 gives 16 across
      // and 8 down.
      int sx = std::max(1, int(std::lround(float(scale) * float(w) / float(h))));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          Rgba& dst = cv.At(x, y);
          if (k == "grain") {
            // Grain shifts the three colours equally and leaves alpha alone; an amount of 0.2
            // moves them by up to 0.1 either way.
            float g = (noise.Hash(x, y) - 0.5f) * amount;
            dst.r = std::clamp(dst.r + g, 0.0f, 1.0f), dst.g = std::clamp(dst.g + g, 0.0f, 1.0f),
            dst.b = std::clamp(dst.b + g, 0.0f, 1.0f);
            continue;
          }
          float n = noise.Fbm(float(x) / float(w) * float(sx), float(y) / float(h) * float(scale), sx, scale, octaves);
          // Summed octaves crowd around the middle, so the range 0.2 to 0.8 is stretched over the
          // full blend and both colours are reached.
          Over(dst, Mix(c0, c1, std::clamp((n - 0.2f) / 0.6f, 0.0f, 1.0f)));
        }
    } else if (k == "text") {
      // The font library is started by the first text line and kept for the rest, so pictures
      // without text do not need it.
      if (!ttf && TTF_Init() != 0) l.Fail(std::string("fonts: ") + TTF_GetError());
      ttf = true;
      std::string font = fonts + "/DejaVuSans-Bold.ttf";
      PaintText(cv, frame, font, l.At(1), N(2), N(3), N(4), ParsePaint(l, 5), l);
    } else {
      l.Fail("unknown line '" + k + "'");
    }
  }
  if (ttf) TTF_Quit();
  auto clamps = [&](const char* name) {
    return std::any_of(attrs.begin(), attrs.end(), [&](const content::Attribute& a) { return a.name == name && a.value == "1"; });
  };
  // Runs after the last line is painted, so the wrap attributes may stand anywhere and later
  // erasing can still clear an edge.
  CheckClearEdges(in, cv, clamps("wrapx"), clamps("wrapy"), grids);
  if (attrs.empty()) attrs.push_back({"filter", "1"});
  SDL_Surface* image = content::NewRgbaSurface(w, h);
  if (!image) throw std::runtime_error(SDL_GetError());
  for (int y = 0; y < h; ++y) {
    // Rows are found by the surface's pitch, which may be larger than four bytes per pixel times
    // the width.
    uint8_t* row = static_cast<uint8_t*>(image->pixels) + y * image->pitch;
    for (int x = 0; x < w; ++x) {
      const Rgba& c = cv.At(x, y);
      auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      row[4 * x] = b(c.r), row[4 * x + 1] = b(c.g), row[4 * x + 2] = b(c.b), row[4 * x + 3] = b(c.a);
    }
  }
  bool ok = content::SavePngWithDescription(image, out, attrs);
  SDL_FreeSurface(image);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zn_paint <in.tex> <out.png> <font folder>\n");
    return 2;
  }
  return content::RunTool("zn_paint", [&] { return Run(argv[1], argv[2], argv[3]); });
}

/*
 * Draws three endless background patterns, working out only the part near the layer's origin.
 * Render gets the pattern point at the origin from PatternShift; gears and stripes turn the window
 * around it into a range of cells with CellRange, while each flying thing is shifted by whole
 * pattern cells. InitStatic has to succeed first: it refuses numbers that are not finite and makes
 * sure that the sizes Render divides by are above 0. Update changes only animation state, never
 * the camera shift, which Render reads anew for each frame.
 */
#include "testbed/gyrogameobjects/decorations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/util/finite.h"
#include "engine/util/random.h"
#include "testbed/gyrogameobjects/var_names.h"

namespace Zarnith {

namespace {

// Together these two bound the work per frame: a window 200 wide over a period of 2 touches about
// 101 cells along each axis.
constexpr float kMinPeriod = 2;
constexpr float kMaxHalfWindow = 100;
// Cell numbers beyond this are too far out for whole numbers of cells to be counted.
constexpr float kMaxCell = 1e9f;

// The cells k with k·d in [lo, hi] and beyond: floor(lo / d) to floor(hi / d). False when the
// numbers are out of reach, so that nothing is drawn rather than counted without end.
bool CellRange(float lo, float hi, float d, int64_t& first, int64_t& last) {
  // Rounding lo down too keeps the cell that starts left of the window but reaches into it: lo -3,
  // hi 3 and d 2 give cells -2 to 1. The negated test below also turns away NaN, and it has to
  // come before the casts, which are undefined for values that do not fit.
  const float a = std::floor(lo / d), b = std::floor(hi / d);
  if (!(std::fabs(a) < kMaxCell && std::fabs(b) < kMaxCell)) return false;
  first = static_cast<int64_t>(a);
  last = static_cast<int64_t>(b);
  return true;
}

// The pattern point shown at the layer's origin.
znVector2 PatternShift(GameObject* go, float scale) {
  // A camera at x = 100 with scale 0.2 puts pattern point 20 at the origin; scale 0 pins the
  // pattern to the layer.
  if (!go->GetLevel()) return {0, 0};
  const znVector2 cam = go->GVarV(VarName::kCam);
  return cam * scale;
}

// Period at least 2 and a window of at most 100 each way.
void ClampPattern(float& d, float& w2, float& h2) {
  // NaN would pass through std::max and std::min here, so callers check with AllFinite first.
  d = std::max(d, kMinPeriod);
  w2 = std::min(w2, kMaxHalfWindow);
  h2 = std::min(h2, kMaxHalfWindow);
}

int TableIndex(int64_t i) {
  // The remainder takes the sign of i, so -1 is lifted to 19 and the table repeats evenly across
  // zero.
  const int64_t k = i % GOBGStrips::kTableSize;
  return static_cast<int>(k < 0 ? k + GOBGStrips::kTableSize : k);
}

}  // namespace

// ---- gears ----------------------------------------------------------------------------------

bool GOBGGears::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOBGGears");
  AddField("w2", &GOBGGears::w2, false, 0.0f);
  AddField("z", &GOBGGears::z, false, 0.0f);
  AddField("h2", &GOBGGears::h2, false, 0.0f);
  AddField("tex", &GOBGGears::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("d", &GOBGGears::d, false, 0.0f);
  AddField("scale", &GOBGGears::scale, false, 0.0f);
  AddField("color", &GOBGGears::color, false, ColorWhite);
  return true;
}

bool GOBGGears::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOBGGears", {{"w2", w2}, {"z", z}, {"h2", h2}, {"d", d}, {"scale", scale}})) return false;
  ClampPattern(d, w2, h2);
  // Two gears of radius 3 on the cell's diagonal, 0.95 of their radii apart, turning opposite.
  const float k = 3.0f * 0.95f * 0.70710677f;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      // Only equal parities get gears, which makes the checkerboard. With d = 10, k is about 2.015
      // and the centres lie at 7.015 and 2.985 on both axes, 5.7 apart where the radii add up to
      // 6, so the gears overlap slightly.
      GearPair& p = pairs[i][j];
      p = GearPair();
      p.active = i == j;
      if (!p.active) continue;
      p.centre1 = znVector2(d / 2 + k, d / 2 + k);
      p.centre2 = znVector2(d / 2 - k, d / 2 - k);
      p.radius1 = p.radius2 = 3.0f;
      p.rate1 = 0.5f;
      p.rate2 = -0.5f;
      p.angle1 = 0;
      p.angle2 = 0.07f;
    }
  return true;
}

void GOBGGears::Update(float dt) {
  for (auto& row : pairs)
    for (GearPair& p : row) {
      // Taking off whole turns keeps the angle small enough for dt steps to stay precise. fmod
      // keeps the sign, so angle2 runs below zero.
      p.angle1 = std::fmod(p.angle1 + dt * p.rate1, 2 * kPi);
      p.angle2 = std::fmod(p.angle2 + dt * p.rate2, 2 * kPi);
    }
}

void GOBGGears::Render(Renderer* r) {
  const znVector2 shift = PatternShift(this, scale);
  int64_t i0, i1, j0, j1;
  if (!CellRange(shift.x - w2, shift.x + w2, d, i0, i1) || !CellRange(shift.y - h2, shift.y + h2, d, j0, j1))
    return;
  r->SetTexture(tex);
  for (int64_t i = i0; i <= i1; ++i)
    for (int64_t j = j0; j <= j1; ++j) {
      // The lowest bit gives the right parity for negative cells as well, where i % 2 would give
      // -1 and index outside the table.
      const GearPair& p = pairs[i & 1][j & 1];
      if (!p.active) continue;
      const float x = d * static_cast<float>(i) - shift.x, y = d * static_cast<float>(j) - shift.y;
      RenderTextureRotated(r, znVector3(x + p.centre1.x, y + p.centre1.y, z), p.radius1, p.radius1, p.angle1, color);
      RenderTextureRotated(r, znVector3(x + p.centre2.x, y + p.centre2.y, z), p.radius2, p.radius2, p.angle2, color);
    }
}

// ---- stripes --------------------------------------------------------------------------------

GOBGStrips::GOBGStrips() {
  std::fill(std::begin(column_colours), std::end(column_colours), ColorWhite);
  std::fill(std::begin(row_colours), std::end(row_colours), ColorWhite);
}

bool GOBGStrips::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOBGStrips");
  AddField("w2", &GOBGStrips::w2, false, 0.0f);
  AddField("z", &GOBGStrips::z, false, 0.0f);
  AddField("h2", &GOBGStrips::h2, false, 0.0f);
  AddField("s", &GOBGStrips::s, false, 0.0f);
  AddField("d", &GOBGStrips::d, false, 0.0f);
  AddField("scale", &GOBGStrips::scale, false, 0.0f);
  AddField("t", &GOBGStrips::t, true, 0.0f);
  return true;
}

bool GOBGStrips::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOBGStrips", {{"w2", w2}, {"z", z}, {"h2", h2}, {"s", s}, {"d", d}, {"scale", scale}}))
    return false;
  ClampPattern(d, w2, h2);
  return true;
}

void GOBGStrips::Update(float) {
  const VIColor a = VIColorARGB(200, 127, 157, 127), b = VIColorARGB(200, 157, 127, 127);
  // 7 and 20 are coprime: every brightness once, in a scrambled order.
  for (int i = 0; i < kTableSize; ++i) {
    const int k = (7 * i) % kTableSize;
    // k runs from 0 to 19, so f runs from 0.4 to 0.78; the first entries have k = 0, 7, 14, 1.
    const float f = 2 * (static_cast<float>(k) / 100 + 0.2f);
    column_colours[i] = ColorScale(a, f);
    row_colours[i] = ColorScale(b, f);
    width_factors[i] = 1.0f;
  }
}

void GOBGStrips::Render(Renderer* r) {
  znVector2 shift = PatternShift(this, scale);
  // Whole pixels, so that the stripes do not shimmer as the camera moves.
  const CameraInfo cam = r->GetCamera();
  // Width of one pixel in world units. With pixels of 0.02, a shift of 1.234 drops to 1.22. A
  // viewport of size 0 gives infinity or NaN, and the tests below then leave the shift as it is.
  const float px_x = cam.size * cam.aspect / static_cast<float>(r->GetU32(kRKeyViewportW));
  const float px_y = cam.size / static_cast<float>(r->GetU32(kRKeyViewportH));
  if (px_x > 0 && std::isfinite(px_x)) shift.x -= std::fmod(shift.x, px_x);
  if (px_y > 0 && std::isfinite(px_y)) shift.y -= std::fmod(shift.y, px_y);
  int64_t i0, i1, j0, j1;
  if (!CellRange(shift.x - w2, shift.x + w2, d, i0, i1) || !CellRange(shift.y - h2, shift.y + h2, d, j0, j1))
    return;
  for (int64_t i = i0; i <= i1; ++i) {
    const int idx = TableIndex(i);
    const float w = width_factors[idx], x = d * static_cast<float>(i) - shift.x;
    // The factor narrows a stripe about its middle: 1 fills x to x + s, 0.5 would leave the middle
    // half, and 0 has no width.
    FillBar(r, x + (1 - w) * s / 2, -h2, x + (1 + w) * s / 2, h2, column_colours[idx], z);
  }
  for (int64_t j = j0; j <= j1; ++j) {
    const int idx = TableIndex(j);
    const float w = width_factors[idx], y = d * static_cast<float>(j) - shift.y;
    // The step in z keeps the rows at a different depth from the columns they cross.
    FillBar(r, -w2, y + (1 - w) * s / 2, w2, y + (1 + w) * s / 2, row_colours[idx], z + 0.1f);
  }
}

// ---- flying things --------------------------------------------------------------------------

void GOBGFlyingThings::Thing::Init() {
  fall_speed = 15.0f;
  half_size = 0.875f;
  spin = 1.0f + Rnd(4.0f);
  angle = Rnd(kPi);
}

void GOBGFlyingThings::Thing::Update(float dt, float cell_w, float cell_h, const znVector2& grav) {
  // Independent of dt: settles at fall_speed × grav.
  vx = 0.5f * vx + 0.5f * fall_speed * grav.x;
  // Each update halves the gap to the final speed: with grav.y = -1, vy goes 0, -7.5, -11.25
  // towards -15.
  vy = 0.5f * vy + 0.5f * fall_speed * grav.y;
  x += vx * dt;
  y += vy * dt;
  angle += dt * spin;
  // fmod keeps the sign, so in a cell 60 wide x = -61 becomes -1 and then 59.
  x = std::fmod(x, cell_w);
  if (x < 0) x += cell_w;
  y = std::fmod(y, cell_h);
  if (y < 0) y += cell_h;
  angle = std::fmod(angle, 2 * kPi);
}

bool GOBGFlyingThings::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOBGFlyingThings");
  AddField("w2", &GOBGFlyingThings::w2, false, 15.0f);
  AddField("z", &GOBGFlyingThings::z, false, 0.0f);
  AddField("h2", &GOBGFlyingThings::h2, false, 10.0f);
  AddField("xs", &GOBGFlyingThings::xs, false, 60.0f);
  AddField("ys", &GOBGFlyingThings::ys, false, 40.0f);
  AddField("scale", &GOBGFlyingThings::scale, false, 0.2f);
  AddField("n", &GOBGFlyingThings::n, false, 6);
  AddField("m", &GOBGFlyingThings::m, false, 4);
  AddField("tex", &GOBGFlyingThings::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("c", &GOBGFlyingThings::c, false, ColorGray);
  return true;
}

bool GOBGFlyingThings::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOBGFlyingThings",
                       {{"w2", w2}, {"z", z}, {"h2", h2}, {"xs", xs}, {"ys", ys}, {"scale", scale}}))
    return false;
  // The things wrap in the cell.
  if (!(xs > 0 && ys > 0)) {
    EngineMessage("GOBGFlyingThings: \"xs\" and \"ys\" must be above 0\n");
    return false;
  }
  n = std::clamp(n, 0, kMaxRowsColumns);
  m = std::clamp(m, 0, kMaxRowsColumns);
  const int count = n * m;
  things.resize(static_cast<size_t>(count));
  // With no rows or no columns, the divisions below would be by zero.
  if (count < 1) return true;
  const float row_h = ys / static_cast<float>(n), col_w = xs / static_cast<float>(m);
  for (int k = 0; k < count; ++k) {
    Thing& t = things[static_cast<size_t>(k)];
    t.Init();
    // Things are numbered row by row. With the defaults, 6 rows and 4 columns over 60 × 40, thing
    // 9 falls in row 2, column 1, whose corner is x = 15, y = 13.33; the random part then scatters
    // it from there.
    t.y = static_cast<float>(k / m) * row_h + Rnd(row_h);
    t.x = static_cast<float>(k % m) * col_w + Rnd(col_w);
  }
  return true;
}

void GOBGFlyingThings::Update(float dt) {
  znVector2 grav = level ? LVarV(VarName::kGravity).Get() : znVector2(0, 0);
  // A gravity of NaN or of no sensible size would leave the things nowhere for good.
  if (!(std::fabs(grav.x) < 1e6f && std::fabs(grav.y) < 1e6f)) grav = znVector2(0, 0);
  for (Thing& t : things) t.Update(dt, xs, ys, grav);
}

void GOBGFlyingThings::Render(Renderer* r) {
  const znVector2 shift = PatternShift(this, scale);
  r->SetTexture(tex);
  // With xs = 60, w2 = 15, shift.x = 100 and t.x = 10, the ceiling of 1.25 is 2, so x = 10 + 120 -
  // 100 = 30. Each thing is drawn once, so the window is filled only while xs is at least 2 × w2
  // and ys at least 2 × h2.
  for (const Thing& t : things) {
    // The one periodic copy whose place falls in [-w2, -w2 + xs) × [-h2, -h2 + ys).
    const float x = t.x + xs * std::ceil((shift.x - w2 - t.x) / xs) - shift.x;
    const float y = t.y + ys * std::ceil((shift.y - h2 - t.y) / ys) - shift.y;
    RenderTextureRotated(r, znVector3(x, y, z), t.half_size, t.half_size, t.angle, c);
  }
}

}  // namespace Zarnith

/*
 * Lays out and draws a board of point-up hexagons. HexGeometry turns column and row into world
 * points, with base at the top left and y falling from row to row. InitStatic limits the size,
 * drops cells outside it and stores the board's box, which drawing then relies on. Render draws
 * background, cells and pivot in one scenery callback under a key made from the values they use;
 * GOHexGame uses the same drawing helpers for its own moving board.
 */
#include "objects/hex/tiles.h"

#include <algorithm>

#include "engine/data/dictionary.h"
#include "engine/object/levelinterface.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"

using namespace Zarnith;

namespace {

// Above this many visible cells the board is drawn as one quad of the far-away texture.
constexpr int kMaxOutlinedCells = 10000;

float OddShift(int y) { return (y & 1) ? 0.5f : 0.0f; }

// Truncates v into 0..limit (v may be huge or not a number when the camera is far away).
int VisibleIndex(float v, int limit) {
  // The negated test catches a value that is not a number. Both range checks must come before the
  // cast, because converting a float outside the range of int is undefined.
  if (!(v > 0)) return 0;
  if (v >= static_cast<float>(limit)) return limit;
  return static_cast<int>(v);
}

VertexC Vc(const znVector2& p, float z, VIColor c) { return {p.x, p.y, z, c}; }
VertexCT Vct(const znVector2& p, float z, VIColor c, float u, float v) { return {p.x, p.y, z, c, u, v}; }

}  // namespace

// ---- geometry -------------------------------------------------------------------------------

znVector2 HexGeometry::CellOrigin(int x, int y) const {
  // The top left of the box around the hexagon, which is not itself a corner. With scale 2 and
  // base.x 0, cell (1, 1) starts at x = (1 + 0.5) * 2 = 3.
  return {base.x + (static_cast<float>(x) + OddShift(y)) * s,
          base.y - static_cast<float>(y) * s * kHexRowPitch};
}

znVector2 HexGeometry::CellCentre(int x, int y) const {
  const float cx = base.x + (static_cast<float>(x) + OddShift(y) + 0.5f) * s;
  // Rows overlap by a quarter of a hexagon's height, so the pitch is three quarters of it, and the
  // centre, half the height down, lies two thirds of a pitch below the origin.
  const double cy = base.y - (y + 0.666) * s * static_cast<double>(kHexRowPitch);
  return {cx, static_cast<float>(cy)};
}

// The corners run from the top one down the right side to the bottom one, out[3], and up the left
// side. RenderHexLines depends on this order. k is a quarter of the hexagon's height, so the
// corners lie 0, k, 3k and 4k below the top.
void HexGeometry::Corners(int x, int y, znVector2 out[6]) const {
  const znVector2 o = CellOrigin(x, y);
  const float half = s / 2;
  const float k = half * kHexInvSqrt3;
  out[0] = {o.x + half, o.y};
  out[1] = {o.x + s, o.y - k};
  out[2] = {o.x + s, o.y - 3 * k};
  out[3] = {o.x + half, o.y - 4 * k};
  out[4] = {o.x, o.y - 3 * k};
  out[5] = {o.x, o.y - k};
}

// The extra half column makes room for the shifted odd rows, and the extra third of a pitch for
// the lower tips of the last row. With w 20 and scale 1 the box is 20.5 wide.
AABB2 HexGeometry::BoardBox(int w, int h) const {
  const float x1 = base.x + (w + 0.5f) * s;
  const float y1 = static_cast<float>(base.y - (h + 0.33) * s * static_cast<double>(kHexRowPitch));
  return AABB2::From2Points(base, {x1, y1});
}

// ---- object ---------------------------------------------------------------------------------

bool GOHexTiles::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHexTiles");
  AddField("z", &GOHexTiles::z, false, 0.0f);
  AddField("scale", &GOHexTiles::scale, false, 1.0f);
  AddField("w", &GOHexTiles::w, false, 20u);
  AddField("h", &GOHexTiles::h, false, 20u);
  AddField("base", &GOHexTiles::base, false, znVector2(0, 0), kFieldTranslatable);
  AddField("col", &GOHexTiles::col, false, VIColorRGB(127, 127, 255));
  AddField("bcol", &GOHexTiles::bcol, false, VIColorRGB(63, 63, 63));
  AddField("data", &GOHexTiles::data, false, std::vector<Cell>{});
  AddField("pivot", &GOHexTiles::pivot, false, Cell{});
  AddField("comment", &GOHexTiles::comment, false, std::string());
  AddField("tex_uu", &GOHexTiles::tex_uu, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("tex_fake", &GOHexTiles::tex_fake, false, Json::Value("data/textures/fakehex.png"),
           ZNRESCLASS_TEXTURE);
  AddField("hide_on_start", &GOHexTiles::hide_on_start, false, false);
  AddField("hidden", &GameObject::hidden, true, false);
  return true;
}

bool GOHexTiles::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // A zero width would leave no row size to cap the height by; one column is the least board.
  w = std::clamp(w, 1u, kHexMaxColumns);
  // Keeps w * h within kHexMaxCells. It divides by w, so the clamp above must come first.
  h = std::min(h, kHexMaxCells / w);
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  // Uses the limited sizes. GOHexGame::InitStatic then indexes its board with these cells
  // unchecked.
  data.erase(std::remove_if(data.begin(), data.end(),
                            [&](const Cell& c) { return c.x < 0 || c.x >= iw || c.y < 0 || c.y >= ih; }),
             data.end());
  // Computed once here, so a later change to base, scale, w or h needs it computed again before
  // drawing.
  box_ = Geometry().BoardBox(iw, ih);
  if (hide_on_start) hidden = true;
  return true;
}

void GOHexTiles::Update(float) {}

bool HexRedMode(ILevel* level) {
  // Without a level the red mode is off.
  return level && read_dict<int>::read(level->GetLocalVars(), "vred_v") != 0;
}

void GOHexTiles::Render(Renderer* r) {
  if (hidden) return;
  const bool red = HexRedMode(level);
  // The board changes only with its fields and the red mode, so a renderer may keep its picture.
  r->DrawScenery(SceneryKey(red), [&](Renderer* s) {
    RenderBase(s, red ? kHexRedBackground : bcol, true);
    for (const Cell& c : data) RenderHex(s, c.x, c.y, red ? kHexRedCells : col, 0.01f);
    RenderPivot(s, pivot.x, pivot.y);
  });
}

uint64_t GOHexTiles::SceneryKey(bool red) const {
  // FNV-1a over every value the board's drawing reads.
  uint64_t k = 14695981039346656037ull;
  // Hashes raw bytes. The arrays passed in hold plain 4-byte values without padding, so equal
  // values give equal keys. A new field that the drawing reads has to be mixed in as well, or a
  // kept picture would go stale.
  const auto mix = [&k](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) k = (k ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  const float f[] = {z, scale, base.x, base.y};
  const uint32_t u[] = {w, h, col.Word(), bcol.Word(), static_cast<uint32_t>(pivot.x),
                        static_cast<uint32_t>(pivot.y), tex_uu, tex_fake, red ? 1u : 0u,
                        static_cast<uint32_t>(data.size())};
  mix(f, sizeof f);
  mix(u, sizeof u);
  for (const Cell& c : data) {
    const int32_t xy[] = {c.x, c.y};
    mix(xy, sizeof xy);
  }
  return k;
}

void GOHexTiles::RenderBase(Renderer* r, VIColor colour, bool lines) {
  const AABB2 view = r->GetCamera().GetAABB();
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  const float pitch = static_cast<float>(static_cast<double>(scale) * 0.866);
  // Visible columns from x0 up to but not including x1, with a cell to spare on both sides. With
  // base.x 0, scale 1 and a view from 5.5 to 9.2, columns 4 to 9 are drawn. For the rows the
  // view's top gives the first index, as y falls while rows count up.
  const int x0 = VisibleIndex((view.min.x - base.x) / scale - 1.0f, iw);
  const int x1 = VisibleIndex((view.max.x - base.x) / scale + 1.0f, iw);
  const int y0 = VisibleIndex((base.y - view.max.y) / pitch - 1.0f, ih);
  const int y1 = VisibleIndex((base.y - view.min.y) / pitch + 1.0f, ih);
  // Exactly 10000 cells still count as few.
  const bool few = (y1 - y0) * (x1 - x0) < kMaxOutlinedCells + 1;

  r->SetTexture(few ? tex_uu : tex_fake);
  // The far-away texture is drawn in white instead of the background colour.
  const VIColor fill = few ? colour : ColorWhite;
  const float v = h * kHexInvSqrt3;
  const VertexCT a = Vct({box_.min.x, box_.max.y}, z, fill, 0, 0);
  const VertexCT b = Vct({box_.max.x, box_.max.y}, z, fill, static_cast<float>(w), 0);
  const VertexCT c = Vct({box_.max.x, box_.min.y}, z, fill, static_cast<float>(w), v);
  const VertexCT d = Vct({box_.min.x, box_.min.y}, z, fill, 0, v);
  r->TriangleTex(a, b, c);
  r->TriangleTex(a, c, d);

  if (!few) {
    // RenderHex draws with whatever texture is set, so the far-away one must be replaced before
    // the cells follow.
    r->SetTexture(tex_uu);
    return;
  }
  if (!lines) return;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y) RenderHexLines(r, x, y);
}

void GOHexTiles::RenderHexLines(Renderer* r, int x, int y) {
  znVector2 p[6];
  Geometry().Corners(x, y, p);
  const float lz = z + 0.1f;
  // Inner cells draw their right half only; the left half is their neighbours' right half.
  const bool edge = y == 0 || y == static_cast<int>(h) - 1 || x == 0;
  const int n = edge ? 6 : 3;
  // The first three sides, from corner 0 to corner 3, are the right half. The remainder closes the
  // outline from corner 5 back to 0 when all six are drawn.
  for (int i = 0; i < n; ++i) r->Line(Vc(p[i], lz, ColorBlack), Vc(p[(i + 1) % 6], lz, ColorBlack));
}

// Fills the hexagon with four triangles that share corner 0: 0-1-2, 0-2-3, 0-3-4 and 0-4-5. dz
// orders the layers above the background: 0.01 for cells and 0.02 for the unit, below the lines at
// 0.1 and the pivot at 0.15.
void GOHexTiles::RenderHex(Renderer* r, int x, int y, VIColor colour, float dz) {
  znVector2 p[6];
  Geometry().Corners(x, y, p);
  const float hz = z + dz;
  for (int i = 1; i <= 4; ++i)
    r->TriangleTex(Vct(p[0], hz, colour, 0, 1), Vct(p[i], hz, colour, 1, 1),
                   Vct(p[i + 1], hz, colour, 1, 0));
}

void GOHexTiles::RenderPivot(Renderer* r, int x, int y) {
  // Half the distance from the centre to a corner, about 0.289 for scale 1, so the mark stays
  // inside its cell.
  const float radius = static_cast<float>(scale * 0.5 / 1.7320508075688772);
  FillEllipse(r, ColorRed, 6, z + 0.15f, Geometry().CellCentre(x, y), radius, radius, znVector2(0, 1));
}

void GOHexTiles::Snap(SnapProcessor* snap) {
  snap->Point(this, 2, {base.x, base.y - kHexRowPitch * static_cast<float>(h)});
  snap->Point(this, 2, base);
}

// Code 2 shows the board and 3 hides it. The result tells the caller whether the code was used up
// here or still has to be passed on.
bool GOHexTiles::ShowHide(uint32_t code) {
  if (code != 2 && code != 3) return false;
  hidden = code == 3;
  return true;
}

void GOHexTiles::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (!ShowHide(code)) GameObject::ProcessNotification(sender, code, param);
}

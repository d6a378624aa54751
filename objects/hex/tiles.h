#pragma once
// The hex board laid into the world: a textured background, cell outlines, hand-placed filled
// cells and one marked cell. The game object draws its falling units on the same geometry.
#include <string>
#include <vector>

#include "engine/math/aabb.h"
#include "engine/object/gameobject.h"
#include "objects/hex/board.h"

// 1/sqrt(3) and the row pitch of point-up hexagons of width 1, as single-precision constants.
constexpr float kHexInvSqrt3 = 0.57735f;
constexpr float kHexRowPitch = 0.866f;

// The largest board: this many columns, and this many cells in all.
constexpr uint32_t kHexMaxColumns = 10000;
constexpr uint32_t kHexMaxCells = 1000000;

// World geometry of a board with cell width s and top-left corner (bx, by).
struct HexGeometry {
  Zarnith::znVector2 base;
  float s = 1;

  // Left edge x and top vertex y of cell (x, y).
  Zarnith::znVector2 CellOrigin(int x, int y) const;
  // The point markers and effects are centred on.
  Zarnith::znVector2 CellCentre(int x, int y) const;
  // top, upper right, lower right, bottom, lower left, upper left
  void Corners(int x, int y, Zarnith::znVector2 out[6]) const;
  Zarnith::AABB2 BoardBox(int w, int h) const;
};

class GOHexTiles : public Zarnith::GameObject {
 public:
  static constexpr int kTypeId = 1200;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void Render(Zarnith::Renderer* r) override;
  Zarnith::AABB2 GetAABB() override { return box_; }
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Snap(Zarnith::SnapProcessor* snap) override;
  void ProcessNotification(Zarnith::GameObject* sender, uint32_t code, uint32_t param) override;

  void RenderBase(Zarnith::Renderer* r, Zarnith::VIColor colour, bool lines);
  void RenderHex(Zarnith::Renderer* r, int x, int y, Zarnith::VIColor colour, float dz);
  void RenderPivot(Zarnith::Renderer* r, int x, int y);
  void RenderHexLines(Zarnith::Renderer* r, int x, int y);

  HexGeometry Geometry() const { return {base, scale}; }
  // Changes whenever what Render draws would change (the camera aside).
  uint64_t SceneryKey(bool red) const;

  float z = 0;
  float scale{};
  uint32_t w{};
  uint32_t h{};
  Zarnith::znVector2 base;
  Zarnith::VIColor col{};
  Zarnith::VIColor bcol{};
  std::vector<Cell> data;
  Cell pivot;
  std::string comment;
  Zarnith::GOResource tex_uu;
  Zarnith::GOResource tex_fake;
  bool hide_on_start = false;

 protected:
  // Shows (2) and hides (3) the board; false for any other code.
  bool ShowHide(uint32_t code);

 private:
  Zarnith::AABB2 box_;
};

// Whether the level's red mode ("vred_v") is on; off outside a level.
bool HexRedMode(Zarnith::ILevel* level);

// Red-mode colours shared by the board and the game.
constexpr Zarnith::VIColor kHexRedBackground = Zarnith::VIColorRGB(63, 0, 0);
constexpr Zarnith::VIColor kHexRedCells = Zarnith::VIColorRGB(207, 0, 0);

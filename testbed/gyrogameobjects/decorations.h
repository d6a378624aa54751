#pragma once
// Background decorations of the gyro levels: endless patterns that fill a window around their
// layer's origin. Each shows the pattern point cam × scale at the origin (cam: the engine
// vector the camera controller publishes), so `scale` is the parallax factor.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// Pairs of turning gears on a checkerboard of cells of size d.
class GOBGGears : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kBGGears;

  struct GearPair {
    bool active = false;
    znVector2 centre1, centre2;  // inside the cell
    float radius1 = 0, radius2 = 0;
    float rate1 = 0, rate2 = 0;  // radians per second
    float angle1 = 0, angle2 = 0;
  };

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;

  float w2 = 0;
  float z = 0;
  float h2 = 0;
  GOResource tex;
  float d = 0;
  float scale = 0;
  VIColor color{};

  // By the parity of a cell's column and row.
  GearPair pairs[2][2];
};

// A grid of translucent coloured stripes, columns of period d and width s, rows likewise.
class GOBGStrips : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kBGStrips;
  static constexpr int kTableSize = 20;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;

  float w2 = 0;
  float z = 0;
  float h2 = 0;
  float s = 0;
  float d = 0;
  float scale = 0;
  float t = 0;

  VIColor column_colours[kTableSize];
  VIColor row_colours[kTableSize];
  // Zero until the first update: the stripes have no width before it.
  float width_factors[kTableSize] = {};

  GOBGStrips();
};

// Small spinning pictures drifting along the level's gravity, one in each cell of an n × m
// grid over a pattern cell of xs × ys in which they wrap.
class GOBGFlyingThings : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kBGFlyingThings;
  static constexpr int kMaxRowsColumns = 20;

  struct Thing {
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float fall_speed = 0;
    float half_size = 0;
    float spin = 0;   // radians per second
    float angle = 0;  // radians

    void Init();
    void Update(float dt, float xs, float ys, const znVector2& grav);
  };

  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  // Refuses a pattern cell of no size; brings n and m into [0, 20].
  bool InitStatic() override;

  float w2{};
  float z = 0;
  float h2{};
  float xs{};
  float ys{};
  float scale{};
  int n{};
  int m{};
  GOResource tex;
  VIColor c{};

  std::vector<Thing> things;
};

}  // namespace Zarnith

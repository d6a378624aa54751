#pragma once
// The gyro game's HUD gauges: a number with a filling bar, a line of text, and a dial that
// points along the level's gravity. Each reads its value afresh whenever it draws.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// The engine float variable `var` as a whole number beside a bar that `max_val` fills, on a
// capsule from pos.x - 4 to pos.x + 12 hanging below pos.y.
class GOHUDSpeed : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kHUDSpeed;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;

  // The number as drawn: "%.0f", or in exponent form when that would not fit the gauge.
  static std::string FormatValue(float val);
  // The filled share of the bar in [0, 1], or a negative value when no bar is drawn (max_val 0).
  static float BarShare(float val, float max_val);

  znVector2 pos;
  float z = 0;
  std::string var;
  GOResource font;
  float max_val = 0;
};

// The engine string variable `var`, or `var` itself with no_var, centred vertically on pos,
// optionally on a capsule 2w wide and 2h high.
class GOHUDVarText : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kHUDVarText;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;

  znVector2 pos;
  float z = 0;
  std::string var;
  GOResource font;
  float h = 0;
  float w = 0;
  bool draw_back = false;
  uint32_t halignment{};
  bool no_var = false;
  bool debug = false;
};

// A dial of radius 3 with an arrow along the level vector "grav" of its own level.
class GOHUDGravityPointer : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kHUDGravityPointer;

  void Render(Renderer* r) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;

  znVector2 pos;
  float z = 0;
};

}  // namespace Zarnith

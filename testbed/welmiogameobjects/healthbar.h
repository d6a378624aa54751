#pragma once
#include <string>
#include <utility>

#include "engine/object/gameobject.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A row of hearts showing the engine int variable "var": all of them pulse together every
// 3 s, and hearts just lost grow and fade out over 0.3 s.
class GOHealthBar : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kHealthBar;
  // However many hearts the counts hold, no more are drawn.
  static constexpr int kMostHearts = 100;
  static constexpr float kPulsePeriod = 3.0f;
  static constexpr float kFadeTime = 0.3f;

  void Render(Renderer* r) override;
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;

  void DrawHeart(Renderer* r, const znVector3& centre, bool lost);

  float t = 0;
  float ds = 0;
  int hp = 0;
  int decay_cnt = 0;
  float decay_time = 0;
  GOResource tex;
  znVector2 pos;
  float sz = 0;
  float z = 0;
  int max_drawn = 0;
  std::string var;
};

}  // namespace Zarnith

#pragma once
#include "engine/object/gameobject.h"
#include "engine/util/uvquad.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// A burst of eight sparkles left where a stone was picked up. Made only by code (no factory
// makes it); it removes itself once older than kLifetime.
class GOSparkles : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kSparkles;
  static constexpr float kLifetime = 0.4f;

  GOSparkles();
  GOSparkles(const znVector2& pos, const UVQuad& uv);

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  // A burst does not outlive a restore of the level's snapshot.
  void LoadState(ReadStream* s, uint32_t flags) override;

  znVector2 pos;
  float t = 0;  // age, seconds
  UVQuad uvquad;

 private:
  GOResource texture_;
};

}  // namespace Zarnith

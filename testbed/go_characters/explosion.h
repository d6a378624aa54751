#pragma once
// A short burst of growing, fading stars and radial streaks. Made only by code; it leaves its
// level once its longest-lived particle has expired, or when the level restores a snapshot.
#include <vector>

#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "engine/render/color.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class GOExplosion : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kExplosion;

  struct Star {
    znVector2 pos;
    float t = 0;  // lifetime
    VIColor col;
    float s1 = 0;  // size at birth
    float s2 = 0;  // size at the end of the lifetime
    znVector2 dir;  // orients the square

    template <class V>
    void _enumerate(V& v) {
      v("pos", pos);
      v("t", t);
      v("col", col);
      v("s1", s1);
      v("s2", s2);
      v("dir", dir);
    }
  };

  struct Line {
    znVector2 p1;  // inner end
    znVector2 p2;
    float t = 0;  // lifetime
    VIColor col;

    template <class V>
    void _enumerate(V& v) {
      v("t", t);
      v("col", col);
      v("p1", p1);
      v("p2", p2);
    }
  };

  // Empty, for describing the type.
  GOExplosion();
  GOExplosion(znVector2 pos, VIColor star_col, VIColor line_col, unsigned n_stars, unsigned n_lines,
              float star_radius, float star_size, float line_len, float star_life, float line_life);
  ~GOExplosion() override;

  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  using GameObject::GetCollisionShape;
  CollisionShape* GetCollisionShape() override { return nullptr; }
  // A restored snapshot has no explosions in it.
  void LoadState(ReadStream* s, uint32_t mode) override;

  znVector2 pos;
  float t = 0;
  float t_end = 0;
  std::vector<Star> scs;
  std::vector<Line> lines;
  GOResource tex_id;
  // Destruction has been asked for; it is asked only once.
  bool dying = false;

 private:
  void Die();
};

// An enemy bursting: white, 8 stars and 10 lines, over within 0.375 s.
GOExplosion* CreateMooExplosion(const znVector2& pos);
// An enemy coming back: deep blue, 3 stars and 10 lines, up to 1.8 s.
GOExplosion* CreateRespawnExplosion(const znVector2& pos);

}  // namespace Zarnith

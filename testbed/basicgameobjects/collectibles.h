#pragma once
#include <memory>

#include "engine/object/gameobject.h"
#include "engine/util/uvquad.h"
#include "testbed/basicgameobjects/stated.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class Level;
class PHSphere;

// Glow pictures in the 4 x 4 particle atlas.
extern const UVQuad uvDreamStoneGlow;
extern const UVQuad uvDreamStoneLargeGlow;
extern const UVQuad uvCoinGlow;
extern const UVQuad uvSimpleGlow;
extern const UVQuad uvHeartGlow;

// An item a character picks up by touching it: a spinning mesh with a pulsing glow on a ghost
// sphere. The first kNotifyCollect rewards the collector (OnCollect) and turns the item to its
// collected state for the rest of the run; snapshots bring it back.
class GOCollectible : public GameObject, public Stated {
 public:
  static constexpr int kTypeId = -2;
  enum : uint32_t { kAvailable = 0, kCollected = 1 };

  GOCollectible();
  ~GOCollectible() override;

  int GetId() override { return kTypeId; }
  bool Is(const char* what) override;
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  AABB2 GetAABB() override { return aabb_; }
  std::pair<float, float> GetZRange() override { return zrange_; }
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  CollisionShape* GetCollisionShape() override;
  void SaveState(WriteStream* s, uint32_t flags) override;
  void LoadState(ReadStream* s, uint32_t flags) override;

  // The reward, given once, before the state turns to collected.
  virtual void OnCollect(GameObject* collector);

  znVector2 pos;
  float collRad = 0;  // visual radius, for the bounds only
  float angVelZ = 0;  // spin, radians per second
  UVQuad glow_uv;
  float glow_size = 0;
  float alpha_period{};
  float alpha_phase{};
  float t = 0;  // animation clock
  GOResource mesh;
  GOResource tex_id;

 protected:
  // A kind's name and its defaults of the shared fields (every kind spins at 1.5 rad/s).
  void DescribeKind(const char* cls, const char* mesh_name, float coll_rad, const UVQuad& glow, float size);
  // Where the item stands: its body's position.
  znVector2 BodyPos() const;
  Level* GetLev() const;
  void Play(uint32_t sound);
  void RenderMesh(Renderer* r);

  std::unique_ptr<PHSphere> shape_;
  AABB2 aabb_;
  std::pair<float, float> zrange_{0.0f, 0.0f};
};

class GODreamStone : public GOCollectible {
 public:
  static constexpr int kTypeId = TypeId::kDreamStone;

  GODreamStone();
  int GetId() override { return kTypeId; }
  bool Describe() override;
  void OnCollect(GameObject* collector) override;

 protected:
  // The large stone differs only in these.
  GODreamStone(const char* sound, const UVQuad& sparkle, uint32_t amount);

 private:
  GOResource sound_;
  UVQuad sparkle_;
  uint32_t amount_;
};

class GODreamStoneLarge : public GODreamStone {
 public:
  static constexpr int kTypeId = TypeId::kDreamStoneLarge;

  GODreamStoneLarge();
  int GetId() override { return kTypeId; }
  bool Describe() override;
};

// Counts towards the level's stars. A star named by "state_name" keeps its state in the
// level's local-state variable of that name, so a star taken in a cleared run stays taken;
// a star without a name keeps its own state.
class GOStar : public GOCollectible {
 public:
  static constexpr int kTypeId = TypeId::kStar;

  GOStar();
  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  void SaveState(WriteStream* s, uint32_t flags) override;
  void LoadState(ReadStream* s, uint32_t flags) override;
  void OnCollect(GameObject* collector) override;

  UniqueVarName state_name;

 private:
  // Warns once per layer about stars that would have shared the variable with no name.
  void WarnUnnamedStars();

  GOResource star2d_;  // the picture of a star already taken
  GOResource sound_;
  GOResource sound_last_;
  bool names_checked_ = false;
};

class GOHeart : public GOCollectible {
 public:
  static constexpr int kTypeId = TypeId::kHeart;
  static constexpr float kFadeTime = 0.6f;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  void OnCollect(GameObject* collector) override;

  GOResource snd_id;
};

class GOCoin : public GOCollectible {
 public:
  static constexpr int kTypeId = TypeId::kCoin;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  void OnCollect(GameObject* collector) override;

  GOResource snd_id;
};

}  // namespace Zarnith

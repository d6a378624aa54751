#pragma once
// Input generators and animated-mesh renderers of the characters.
#include <cstdint>

#include "testbed/go_characters/character.h"

namespace Zarnith {

class ZNAnimMesh;

// Walks one way and turns back after pushing against a wall for a while.
class CIGShuttle : public CharacterInputGenerator {
 public:
  // start_dir true walks towards +x first; wait: pause after a reset or a turn.
  CIGShuttle(bool start_dir, float wait, float wall_time);

  CharacterInput Generate(CharacterState* state, float dt) override;
  void Reset() override;

  float wait;
  float wall_time;
  bool start_dir;
  float timer = 0;       // grounded time since the reset or the last turn
  float wall_timer = 0;  // continuous wall contact
  bool dir = true;
};

// Always stands still.
class CIGDummy : public CharacterInputGenerator {
 public:
  CharacterInput Generate(CharacterState*, float) override { return CharacterInput(); }
};

struct CharacterRenderBasicParams {
  uint32_t walk_anim = 1;
  uint32_t idle_anim = 0;
  uint32_t midair_anim = 0;
  uint32_t idle_frame = 0;  // animation time held while standing
  uint32_t midair_frame = 0;
  uint32_t walk_start_frame = 0;
  float walk_anim_speed = 20.0f;  // animation time per second per unit of walking speed
  float walk_speed_cap = 1.8f;    // the walking rate stops growing above this speed
  bool initial_facing = false;
};

// Holds one user of an animated mesh for as long as it lives, and finds it to draw.
class AnimMeshUser {
 public:
  explicit AnimMeshUser(const char* path);
  ~AnimMeshUser();
  AnimMeshUser(const AnimMeshUser&) = delete;
  AnimMeshUser& operator=(const AnimMeshUser&) = delete;

  // Null when the resource is not there to draw.
  ZNAnimMesh* Mesh() const;
  uint32_t Id() const { return id_; }

 private:
  uint32_t id_;
};

// A walker: a held pose in the air and standing, the walking animation at a speed-dependent
// rate, facing the walking direction.
class CRSimpleWalkingAMesh : public CharacterRenderer {
 public:
  enum Mode : uint32_t { kAirborne = 0, kStanding = 1, kWalking = 2 };

  CRSimpleWalkingAMesh(const char* anim_mesh, const CharacterRenderBasicParams& params);

  void Render(Renderer* r) override;
  void Update(CharacterState* state, float dt) override;
  void Reset() override;

  AnimMeshUser amesh;
  CharacterRenderBasicParams params;
  bool facing = false;  // turned by pi about the mesh's vertical axis
  uint32_t cur_anim = 0;
  float anim_time = 0;
  uint32_t mode = kAirborne;
  znVector2 pos;
};

struct SimpleFlyingRendererParams {
  uint32_t dive_anim = 0;  // while the vertical velocity is -0.5 or less
  uint32_t fly_anim = 1;
  float dive_anim_speed = 12.0f;
  float fly_anim_speed = 24.0f;
};

// A flyer: one animation rising, another diving; the facing is set from outside.
class CRSimpleFlying : public CharacterRenderer {
 public:
  static constexpr float kDiveSpeed = -0.5f;

  CRSimpleFlying(const char* anim_mesh, const SimpleFlyingRendererParams& params);

  void Render(Renderer* r) override;
  void Update(CharacterState* state, float dt) override;
  void Reset() override;
  void SetDir(bool d) { dir = d; }

  AnimMeshUser amesh;
  bool flying = true;
  bool dir = false;
  float anim_time = 0;
  znVector2 pos;
  SimpleFlyingRendererParams params;
};

// One animation, looping for ever, never turned.
class CRSingleAction : public CharacterRenderer {
 public:
  CRSingleAction(const char* anim_mesh, unsigned anim, float speed);

  void Render(Renderer* r) override;
  void Update(CharacterState* state, float dt) override;
  void Reset() override { anim_time = 0; }

  AnimMeshUser amesh;
  uint32_t anim;
  float anim_time = 0;
  float speed;
  znVector2 pos;
};

}  // namespace Zarnith

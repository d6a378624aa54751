#pragma once
// The two ways a character's body moves: walking physics on polyline terrain, and riding the
// position that named level variables publish (a path mover's).
#include <cstdint>
#include <string>

#include "engine/data/dictionary.h"
#include "testbed/go_characters/character.h"

namespace Zarnith {

struct CharacterBasicPhysicsParams {
  uint32_t solid_mask = 9;       // mask bits of the non-ghost shapes resolved as solid
  float gravity = -60.0f;        // units/s², negative is down
  float air_damping_x = 0.97222f;  // per step, relative to the level's flow
  float air_damping_y = 0.95238f;
  float air_accel = 12.0f;  // per unit of walk command while airborne
  float max_speed = 1.25f;  // on level ground; also the cap of the speed kept when landing
  float walk_accel = 20.0f;
  float brake_decel = 30.0f;  // towards standstill while the walk command is 0
  float turn_decel = 30.0f;   // while the walk command points against the speed
};

// Gravity, ground search, walking along the ground with slope-dependent soft limits, air drag
// and control, contact resolution, and the wall, pit and squeeze flags.
class CUSimple : public CharacterUpdater {
 public:
  explicit CUSimple(const CharacterBasicPhysicsParams& params);

  void Update(Level* level, GameObject* obj, float dt, const CharacterInput* input,
              CharacterState* state, ICollidable* coll) override;
  void Reset() override;

  CharacterBasicPhysicsParams params;
  bool was_midair = false;
  float ground_speed = 0;  // along the ground, relative to it, at the end of the last grounded step
};

// Puts the body at (var_x, var_y) + offset with velocity (var_vx, var_vy); an empty name holds
// it at offset. No collisions.
class CUPosVar : public CharacterUpdater {
 public:
  CUPosVar(const std::string& var, const znVector2& offset);

  void Update(Level* level, GameObject* obj, float dt, const CharacterInput* input,
              CharacterState* state, ICollidable* coll) override;

  // Fixed: the slots below are named after it.
  const std::string var;
  znVector2 offset;

 private:
  // var_x, var_y, var_vx and var_vy, read every step.
  VarSlot x_, y_, vx_, vy_;
};

}  // namespace Zarnith

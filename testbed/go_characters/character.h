#pragma once
// Characters (go_characters): the strategy-built character and the inflatable enemies on it.
// The computer-driven character: a GameObject put together from three strategies it owns. The
// input generator decides what the character wants, the updater moves its collision body and
// records what happened, and the renderer follows that record and draws it.
#include <cmath>
#include <memory>
#include <utility>

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

class Level;
class Renderer;

// Both coordinates are numbers: what must hold of any point that reaches a body.
inline bool IsFinite(const znVector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// What a character wants to do in one step.
struct CharacterInput {
  float walk_cmd = 0;  // -1 towards negative x, +1 towards positive x, 0 stand
  bool act1 = false;
  bool act2 = false;

  template <class V>
  void _enumerate(V& v) {
    v("walk_cmd", walk_cmd);
    v("act1", act1);
    v("act2", act2);
  }
};

// Written by the updater, read by the input generator and the renderer.
struct CharacterState {
  bool midair = false;
  bool wall_collision = false;
  bool pitfall = false;   // touched a ghost polyline; never cleared by the updaters
  bool squeezed = false;  // still overlapping solids after resolution; never cleared either
  znVector2 walk_vect;    // velocity along the ground, relative to it, at the last grounded step
  znVector2 surf_normal;  // ground normal at the last grounded step
  znVector2 pos;
  znVector2 vel;

  template <class V>
  void _enumerate(V& v) {
    v("midair", midair);
    v("wall_collision", wall_collision);
    v("pitfall", pitfall);
    v("squeezed", squeezed);
    v("walk_vect", walk_vect);
    v("surf_normal", surf_normal);
    v("pos", pos);
    v("vel", vel);
  }
};

class CharacterInputGenerator {
 public:
  // Sees the state the previous step left.
  virtual CharacterInput Generate(CharacterState* state, float dt) = 0;
  virtual void Reset() {}
  virtual ~CharacterInputGenerator() = default;
};

class CharacterUpdater {
 public:
  // Moves the body of coll's collision shape; obj may be null.
  virtual void Update(Level* level, GameObject* obj, float dt, const CharacterInput* input,
                      CharacterState* state, ICollidable* coll) = 0;
  virtual void Reset() {}
  virtual ~CharacterUpdater() = default;
};

class CharacterRenderer {
 public:
  virtual void Render(Renderer* r) = 0;
  // Sees the state of the current step.
  virtual void Update(CharacterState* state, float dt) = 0;
  virtual void Reset() {}
  virtual ~CharacterRenderer() = default;
};

// Abstract: each kind gives its type id and its strategies. The character's position is its
// sphere's body position; the sphere is a ghost (mask 4) of mass 1.
class GOCharacter : public GameObject {
 public:
  static constexpr uint32_t kBodyMask = 4;

  // Takes the strategies; any may be null until the kind's InitStatic supplies it.
  GOCharacter(float radius, float depth, CharacterUpdater* updater, CharacterRenderer* renderer,
              CharacterInputGenerator* input_generator);
  ~GOCharacter() override;

  void Render(Renderer* r) override;
  // The square of side `depth` around the body.
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override;
  void Update(float dt) override;
  bool Describe() override;
  // A new sphere at (0, 0), still; the kind places it afterwards.
  bool InitStatic() override;
  using GameObject::GetCollisionShape;
  CollisionShape* GetCollisionShape() override { return sphere.get(); }

  // Generate, update, then the renderer's update. A strategy not yet set is skipped.
  void UpdateBasic(float dt);

  Physical& Body() { return sphere->phys; }

  // Each replaces (and deletes) the one held.
  void SetUpdater(CharacterUpdater* u) { updater.reset(u); }
  void SetRenderer(CharacterRenderer* r) { renderer.reset(r); }
  void SetInputGenerator(CharacterInputGenerator* g) { input_generator.reset(g); }

  std::unique_ptr<CharacterRenderer> renderer;
  std::unique_ptr<CharacterUpdater> updater;
  std::unique_ptr<CharacterInputGenerator> input_generator;
  CharacterInput ci;
  CharacterState cstate;
  std::unique_ptr<PHSphere> sphere;
  const float depth;
  const float radius;
};

}  // namespace Zarnith

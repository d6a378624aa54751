/*
 * Implements a character as a sphere body driven by three replaceable strategies. Each step passes
 * through shared records: the generator fills ci from the cstate of the step before, the updater
 * moves the body and rewrites cstate, and the renderer then reads the fresh cstate.
 */
#include "testbed/go_characters/character.h"

#include "engine/level/level.h"
#include "testbed/basicgameobjects/spheres.h"

namespace Zarnith {

namespace {
constexpr float kMass = 1.0f;
}  // namespace

GOCharacter::GOCharacter(float radius_, float depth_, CharacterUpdater* updater_,
                         CharacterRenderer* renderer_, CharacterInputGenerator* input_generator_)
    : renderer(renderer_), updater(updater_), input_generator(input_generator_), depth(depth_),
      radius(radius_) {
  // The sphere exists from construction on, so a derived constructor may already place the body
  // through Body().
  ReplaceSphere(this, sphere, kBodyMask, kMass, znVector2(0, 0), radius);
}

GOCharacter::~GOCharacter() {
  sphere.reset();
  renderer.reset();
  updater.reset();
  input_generator.reset();
}

bool GOCharacter::Describe() {
  if (!GameObject::Describe()) return false;
  AddField("ci", &GOCharacter::ci, true, CharacterInput());
  AddField("cstate", &GOCharacter::cstate, true, CharacterState());
  return true;
}

bool GOCharacter::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // This replaces the constructor's sphere, so a position set earlier is lost and pointers to the
  // old sphere no longer hold.
  ReplaceSphere(this, sphere, kBodyMask, kMass, znVector2(0, 0), radius);
  return true;
}

void GOCharacter::Update(float dt) { UpdateBasic(dt); }

void GOCharacter::UpdateBasic(float dt) {
  if (input_generator) ci = input_generator->Generate(&cstate, dt);
  if (updater) updater->Update(dynamic_cast<Level*>(GetLevel()), this, dt, &ci, &cstate, this);
  if (renderer) renderer->Update(&cstate, dt);
}

void GOCharacter::Render(Renderer* r) {
  if (renderer) renderer->Render(r);
}

AABB2 GOCharacter::GetAABB() {
  // The box is built from depth, not from the collision radius: a depth of 2 reaches 1 to each
  // side of the body.
  const znVector2 half(depth / 2, depth / 2);
  return AABB2(sphere->phys.pos - half, sphere->phys.pos + half);
}

std::pair<float, float> GOCharacter::GetZRange() { return {-depth / 2, depth / 2}; }

}  // namespace Zarnith

/*
 * Decides how characters walk and how they are drawn. CIGShuttle reads the character's state and
 * returns a walking command that reverses after lasting wall contact. The renderers copy the
 * position and choose animation and time in Update, and Render draws from those stored values, so
 * Update has to come first for a current picture. They find their mesh through AnimMeshUser, which
 * keeps the resource in use while the renderer lives.
 */
#include "testbed/go_characters/strategies.h"

#include <algorithm>
#include <cmath>

#include "engine/math/matrix.h"
#include "engine/render/draw.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {

constexpr float kStandingSpeed = 0.01f;

void DrawAnimMesh(Renderer* r, const AnimMeshUser& mesh, uint32_t anim, float time, const znVector2& pos,
                  float angle) {
  ZNAnimMesh* m = mesh.Mesh();
  if (!m) return;
  // The turn comes before the translation, so the mesh turns about its own axis and does not swing
  // round the world origin.
  const znMatrix44 world = znMatrix44::ModelToWorld().mul(znMatrix44::RotateY(angle)).mul(
      znMatrix44::Translate(znVector3(pos.x, pos.y, 0)));
  RenderAMesh(r, m, world, static_cast<int>(anim), time);
}

}  // namespace

// ---- input generators -------------------------------------------------------------------------

CIGShuttle::CIGShuttle(bool start_dir_, float wait_, float wall_time_)
    : wait(wait_), wall_time(wall_time_), start_dir(start_dir_) {
  // Sets dir from start_dir, which the member's default would otherwise ignore.
  Reset();
}

void CIGShuttle::Reset() {
  timer = 0;
  wall_timer = 0;
  dir = start_dir;
}

CharacterInput CIGShuttle::Generate(CharacterState* state, float dt) {
  CharacterInput in;
  // In the air both timers stand still and no command is given.
  if (state->midair) return in;
  timer += dt;
  if (!(timer > wait)) return in;
  // One grounded step without wall contact starts the count again, so brief touches do not add up
  // to a turn.
  wall_timer = state->wall_collision ? wall_timer + dt : 0;
  // With wait 0.5 and wall_time 0.2, more than 0.2 s of pushing flips dir; the character then
  // stands for 0.5 s before walking the other way.
  if (wall_timer > wall_time) {
    dir = !dir;
    wall_timer = 0;
    timer = 0;
    return in;
  }
  in.walk_cmd = dir ? 1.0f : -1.0f;
  return in;
}

// ---- meshes ---------------------------------------------------------------------------------

// Only a user is taken here: a missing mesh is replaced by the fallback when it is drawn, so an
// object can be made where no fallback has been loaded.
AnimMeshUser::AnimMeshUser(const char* path) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  id_ = mgr.GetResId(path, ZNRESCLASS_ANIMMESH);
  mgr.AddUser(id_);
}

// Balances the AddUser of the constructor; copying is deleted, so no second object can release the
// same user.
AnimMeshUser::~AnimMeshUser() { ResourceManager::GetInstance().RemoveUser(id_); }

ZNAnimMesh* AnimMeshUser::Mesh() const {
  // Looked up at each draw: a reloaded resource is a new object.
  ResourceManager& mgr = ResourceManager::GetInstance();
  if (id_ >= mgr.GetResCount() || mgr.GetEntry(id_).state == ResourceEntry::kNotLoaded) return nullptr;
  return dynamic_cast<ZNAnimMesh*>(mgr.Query(id_, ZNRESCLASS_ANIMMESH));
}

// ---- walking --------------------------------------------------------------------------------

CRSimpleWalkingAMesh::CRSimpleWalkingAMesh(const char* anim_mesh, const CharacterRenderBasicParams& params_)
    : amesh(anim_mesh), params(params_) {
  Reset();
}

void CRSimpleWalkingAMesh::Reset() {
  // Starting as airborne makes the first walking step begin at walk_start_frame.
  mode = kAirborne;
  facing = params.initial_facing;
  cur_anim = params.midair_anim;
  anim_time = static_cast<float>(params.midair_frame);
}

void CRSimpleWalkingAMesh::Update(CharacterState* state, float dt) {
  pos = state->pos;
  if (state->midair) {
    mode = kAirborne;
    cur_anim = params.midair_anim;
    anim_time = static_cast<float>(params.midair_frame);
    // Returns before facing is touched, so a jump keeps the last walking direction; standing does
    // the same.
    return;
  }
  const znVector2 v = state->walk_vect;
  if (std::fabs(v.x) < kStandingSpeed) {
    mode = kStanding;
    cur_anim = params.idle_anim;
    anim_time = static_cast<float>(params.idle_frame);
    return;
  }
  facing = v.x > 0;
  // The time runs on only if the last step was walking too; otherwise the cycle restarts. With the
  // defaults, speed 1.0 advances it by 20 per second, and speed 3.0 is capped at 1.8, giving 36.
  // Length is used so that slopes count in full.
  if (mode == kWalking)
    anim_time += dt * params.walk_anim_speed * std::min(v.Length(), params.walk_speed_cap);
  else
    anim_time = static_cast<float>(params.walk_start_frame);
  mode = kWalking;
  cur_anim = params.walk_anim;
}

void CRSimpleWalkingAMesh::Render(Renderer* r) {
  DrawAnimMesh(r, amesh, cur_anim, anim_time, pos, facing ? kPi : 0.0f);
}

// ---- flying ---------------------------------------------------------------------------------

CRSimpleFlying::CRSimpleFlying(const char* anim_mesh, const SimpleFlyingRendererParams& params_)
    : amesh(anim_mesh), params(params_) {
  Reset();
}

void CRSimpleFlying::Reset() {
  flying = true;
  dir = false;
  anim_time = 0;
  pos = znVector2(0, 0);
}

void CRSimpleFlying::Update(CharacterState* state, float dt) {
  pos = state->pos;
  const bool up = state->vel.y > kDiveSpeed;
  // A change between flying and diving restarts the animation, as the two do not share a time
  // line. Hovering at zero speed counts as flying, since it is above -0.5.
  const float time = up != flying ? 0.0f : anim_time;
  flying = up;
  anim_time = time + dt * (up ? params.fly_anim_speed : params.dive_anim_speed);
}

void CRSimpleFlying::Render(Renderer* r) {
  ZNAnimMesh* m = amesh.Mesh();
  if (!m) return;
  RenderAMesh(r, m, flying ? params.fly_anim : params.dive_anim, anim_time, znVector3(pos.x, pos.y, 0),
              dir ? kPi : 0.0f);
}

// ---- single action --------------------------------------------------------------------------

CRSingleAction::CRSingleAction(const char* anim_mesh, unsigned anim_, float speed_)
    : amesh(anim_mesh), anim(anim_), speed(speed_) {
  Reset();
}

void CRSingleAction::Update(CharacterState* state, float dt) {
  // The time grows without wrapping here; Reset is what returns it to zero.
  anim_time += dt * speed;
  pos = state->pos;
}

void CRSingleAction::Render(Renderer* r) { DrawAnimMesh(r, amesh, anim, anim_time, pos, 0.0f); }

}  // namespace Zarnith

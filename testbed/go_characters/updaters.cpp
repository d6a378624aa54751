/*
 * Moves character bodies and reports the result in CharacterState. CUSimple advances the body,
 * applies gravity, collects contacts, then walks along the ground or steers in the air, and
 * resolves collisions last. It carries ground speed and the airborne flag from one Update to the
 * next. CUPosVar runs no physics and places the body from level variables instead.
 */
#include "testbed/go_characters/updaters.h"

#include <cmath>
#include <vector>

#include "engine/core/check.h"
#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "engine/util/mathutil.h"
#include "testbed/type_ids.h"

namespace Zarnith {

namespace {

constexpr uint32_t kGhost = 4;
// |normal.x| below this is ground; above kWallLimit an approached solid is a wall.
constexpr float kGroundLimit = 0.5f;
// A normal this level belongs to a surface within about 18 degrees of vertical.
constexpr float kWallLimit = 0.95f;
constexpr float kSqueezeDepth = -0.01f;


}  // namespace

CUSimple::CUSimple(const CharacterBasicPhysicsParams& params_) : params(params_) { Reset(); }

void CUSimple::Reset() {
  // With these values a character that starts on the ground begins from speed 0, whatever its
  // body's velocity.
  was_midair = false;
  ground_speed = 0;
}

void CUSimple::Update(Level* level, GameObject* obj, float dt, const CharacterInput* input,
                      CharacterState* state, ICollidable* coll) {
  CollisionShape* cs = coll->GetCollisionShape();
  ZN_CHECK(cs != nullptr);
  Physical& body = *cs->body;
  body.Advance(dt);
  // Gravity comes before the contact test: it gives a resting body a velocity into the floor,
  // without which NormVel would not mark that contact as ground.
  body.ApplyAcceleration(znVector2(0, params.gravity), dt);

  std::vector<Collision> contacts;
  if (level) contacts = level->GetWorld(Level::kCurrentLayer)->DetectCollisions(coll, 0xFFFFFFFFu);
  const float w = input->walk_cmd;
  state->midair = true;

  // Points into contacts and is read again at the end, so the vector must not be resized in
  // between.
  const Collision* ground = nullptr;
  for (const Collision& c : contacts) {
    ZN_CHECK(static_cast<ICollidable*>(c.b->body->owner) == coll);
    if (c.a->body->mask & kGhost) continue;
    if (c.normal.y > 0 && c.NormVel() < 0 && std::fabs(c.normal.x) < kGroundLimit) {
      ground = &c;
      break;
    }
  }

  // The tangent along which a grounded character walks; (1, 0) on level ground.
  znVector2 t;
  if (ground) {
    state->midair = false;
    GameObject* under = ground->a->body->owner;
    if (obj && under) obj->SendNotification(under, kNotifyStoodOn, 0);
    const znVector2 n = ground->normal;
    t = znVector2(n.y, -n.x);
    // Speed is measured relative to the ground body, so a moving platform carries the character
    // along.
    const float s_cur = t.Dot(body.vel - ground->a->body->vel);
    const float max = params.max_speed;
    // On landing the present speed is taken over, within the limits. After that the stored speed
    // is used, which cancels the slide that gravity adds along a slope.
    float s = was_midair ? ClampF(s_cur, -max, max) : ground_speed;
    if (w == 0)
      s = ApproachTo(s, 0, params.brake_decel * dt);
    else if (s * w < 0)
      s = DecreaseAbs(s, params.turn_decel * dt);
    s += w * params.walk_accel * dt;
    // Level ground gives limits of -max and max. With n = (0.4, 0.917), a slope falling towards
    // +x, they are about -0.72 max and 1.12 max: slower uphill, faster downhill.
    s = ClampSoftF(s, max * (n.x - 2 * n.y) / 2, max * (n.x + 2 * n.y) / 2, 0.5f);
    body.vel += t * (s - s_cur);
    state->wall_collision = false;
    state->surf_normal = n;
  } else {
    const znVector2 f = level ? level->GetFlow(body.pos) : znVector2(0, 0);
    // Damping pulls the velocity towards the local flow: a factor of 1 keeps it, and 0 replaces it
    // with the flow.
    body.vel.x = f.x + (body.vel.x - f.x) * params.air_damping_x;
    body.vel.y = f.y + (body.vel.y - f.y) * params.air_damping_y;
    body.ApplyAcceleration(znVector2(params.air_accel * w, 0), dt);
    state->wall_collision = false;
  }

  for (Collision& c : contacts) {
    const Physical& other = *c.a->body;
    if (other.mask & kGhost) {
      if (other.owner && other.owner->GetId() == TypeId::kPolyline) state->pitfall = true;
      continue;
    }
    if (!(other.mask & params.solid_mask)) continue;
    // Recorded before ResolveCollision, which may end the approach that this test looks for.
    if (c.NormVel() < 0 && std::fabs(c.normal.x) > kWallLimit) state->wall_collision = true;
    ResolveCollision(c, false);
  }
  // Checked after all contacts are resolved, so an overlap that remains means the solids left no
  // room.
  for (const Collision& c : contacts) {
    const Physical& other = *c.a->body;
    if (!(other.mask & kGhost) && (other.mask & params.solid_mask) && c.Depth() < kSqueezeDepth) {
      state->squeezed = true;
      break;
    }
  }

  was_midair = state->midair;
  if (ground) {
    // Taken after the collisions, so speed lost against a wall is not restored in the next step.
    ground_speed = t.Dot(body.vel - ground->a->body->vel);
    state->walk_vect = t * ground_speed;
  }
  state->pos = body.pos;
  state->vel = body.vel;
}

CUPosVar::CUPosVar(const std::string& var_, const znVector2& offset_)
    : var(var_), offset(offset_), x_(var + "_x"), y_(var + "_y"), vx_(var + "_vx"), vy_(var + "_vy") {}

void CUPosVar::Update(Level* level, GameObject*, float, const CharacterInput*, CharacterState* state,
                      ICollidable* coll) {
  // Reported as airborne throughout, so a walking renderer would hold its midair pose.
  state->midair = true;
  state->wall_collision = false;
  Physical& body = *coll->GetCollisionShape()->body;
  if (var.empty() || !level) {
    body.pos = offset;
    body.vel = znVector2(0, 0);
  } else {
    const float y = level->GetVariableF(y_);
    const float x = level->GetVariableF(x_);
    const float vy = level->GetVariableF(vy_);
    const float vx = level->GetVariableF(vx_);
    // Whatever a path publishes, nothing non-finite reaches the body: a bad position keeps the
    // last one, a bad velocity stops it.
    const znVector2 p = znVector2(x, y) + offset;
    const znVector2 v(vx, vy);
    if (IsFinite(p)) body.pos = p;
    body.vel = IsFinite(v) ? v : znVector2(0, 0);
  }
  state->pos = body.pos;
  state->vel = body.vel;
}

}  // namespace Zarnith

// The wheel against the collision world: physics sub-steps on solid bodies and the trigger pass.
#include <cmath>
#include <vector>

#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "engine/util/mathutil.h"
#include "testbed/gyrogameobjects/goal.h"
#include "testbed/gyrogameobjects/gravityswitch.h"
#include "testbed/gyrogameobjects/gyro_common.h"
#include "testbed/gyrogameobjects/pickup.h"
#include "testbed/gyrogameobjects/var_names.h"
#include "testbed/gyrogameobjects/wheel.h"

namespace Zarnith {

namespace {

constexpr float kMaxFriction = 30;
constexpr float kSoftDepth = 0.02f;
constexpr float kBounceSpeed = 1.0f;
constexpr float kProbeRadius = 2.5f;

// A body without an owner gives -1, which matches none of the type ids compared here.
int OwnerId(const CollisionShape* s) {
  GameObject* o = s->body->owner;
  return o ? o->GetId() : -1;
}

// Accelerators are recognised by type id; their class reads the fields by name.
float FieldFloat(GameObject* o, const char* name) {
  const Json::Value v = o->GetFieldByName(name);
  // A value that is not numeric counts as 0, and a base_speed of 0 means no drive.
  return v.isNumeric() ? v.asFloat() : 0.0f;
}

}  // namespace

// Applies forces using the contact left by the previous sub-step, then looks for contacts afresh,
// resolves them and moves the body last, so that the position advances with the corrected
// velocity.
void GOGyroWheel::UpdatePhysics(float h) {
  World* world = LevelOf(this)->GetWorld(static_cast<uint32_t>(GetLayer()));
  Physical& b = cs.phys;
  const float m = b.inv_mass;
  const bool was_midair = midair;

  // Raising to the power h makes the loss 2% per second however finely the update is divided.
  const float k = static_cast<float>(std::pow(0.98, double(h)));
  b.vel = b.vel * k;
  w *= k;

  // Refreshes the normal and the surface velocity of the shape last stood on, as the wheel may
  // have rolled round a bend. Without a contact the old values stay.
  for (const Collision& c : world->DetectCollisions(this, kSolidMask)) {
    if (c.a != ground_shape) continue;
    norm = c.normal;
    surf_v = c.a->body->vel;
  }

  if (!midair) {
    // The normal turned a quarter clockwise: on a level floor (0, 1) gives (1, 0). Rolling means
    // velocity along tan plus w * r is zero, so a positive w rolls the wheel to the left there.
    tan = znVector2(norm.y, -norm.x);
    // The friction that would make the wheel roll without sliding by the end of the sub-step.
    float lambda = -((b.vel - surf_v).Dot(tan) + w * r + g.Dot(tan) * h) / ((r * r / J + m) * h);
    // The limit is what allows sliding. With r 0.75, J 2.25, m 1 and h 1/600 s, a force of 30
    // removes 0.0625 of slide per sub-step; what is left over ends up in slip.
    lambda = ClampF(lambda, -kMaxFriction, kMaxFriction);
    if (decoupled) lambda = 0;
    // Presses the wheel against its surface so that it can hang from a rail: with gravity at 15,
    // the default Fm of 70 holds it to a ceiling with 55 to spare.
    const float press = bJump ? 0.0f : -Fm;
    b.vel = b.vel + g * h + tan * (lambda * h * m) + norm * (press * h * m);
    w += lambda * h * r / J;
    // An accelerator acts on the spin, and friction passes it on to the motion. A decoupled wheel
    // is not driven.
    if (base_speed != 0 && !decoupled) w = ApproachTo(w, base_speed, base_acc * h);
    slip = decoupled ? 0.0f : r * w + tan.Dot(b.vel - surf_v);
  } else {
    b.ApplyAcceleration(g, h);
    bJump = false;
  }

  // Contact and drive must be earned again in each sub-step from the contacts found below.
  base_speed = 0;
  midair = true;

  std::vector<Collision> contacts = world->DetectCollisions(this, kSolidMask);
  for (Collision& c : contacts) {
    // Counts as touching when the wheel is closing in and would use up the gap within this
    // sub-step: a gap of 0.001 closing at 1 is gone after 1/600 s.
    if (!(c.NormVel() < 0 && c.Depth() + c.NormVel() * h < 0 && OwnerId(c.a) == TypeId::kAccelerator)) continue;
    GameObject* acc = c.a->body->owner;
    ground_shape = c.a;
    midair = false;
    norm = c.normal;
    surf_v = c.a->body->vel;
    // A "speed" of 30 gives 30 * 0.25 / 0.75, a target spin of 10.
    base_speed = static_cast<float>(double(FieldFloat(acc, "speed")) * 0.25 / r);
    base_acc = static_cast<float>(double(FieldFloat(acc, "acc")) * 0.25 / r);
    ResolveCollision(c, true);
  }
  for (Collision& c : contacts) {
    if (!(c.NormVel() < -1e-6f && c.Depth() + c.NormVel() * h < -1e-6f)) continue;
    const uint32_t mb = c.a->body->mask;
    if ((mb & kBouncyMask) && !was_midair && b.vel.Length() > kBounceSpeed) {
      b.vel = -b.vel;
      if (w_type == 1) w = -w;
      PlayOnce(this, bounce_snd);
    }
    if (mb & kSoftMask) {
      // A soft surface gives way until the wheel sinks in deeper than this.
      if (c.Depth() > -kSoftDepth) continue;
    } else {
      ground_shape = c.a;
      midair = false;
      norm = c.normal;
      surf_v = c.a->body->vel;
    }
    ResolveCollision(c, true);
  }

  b.Advance(h);
  theta += w * h;
  if (!decoupled) {
    w0 = w;
  } else if (midair) {
    w0 *= static_cast<float>(std::pow(0.95, double(h)));
  } else {
    // Moves a twentieth of the way to the rolling rate per sub-step: moving at 3 along tan calls
    // for -4, so from rest w0 goes to -0.2.
    w0 += 0.05f * (-(tan.Dot(b.vel - surf_v)) / r - w0);
  }
  theta0 += w0 * h;
  midair_time = midair ? midair_time + h : 0.0f;
}

void GOGyroWheel::ProcessGhostCollisions(float) {
  Level* lev = LevelOf(this);
  World* world = lev->GetWorld(static_cast<uint32_t>(GetLayer()));
  const znVector2 p = cs.phys.pos;

  for (const Collision& c : world->DetectCollisions(this, kGhostMask)) {
    ZN_CHECK(c.b->body->owner == this);
    if (c.a->body->mask & kFatalMask) {
      // A finished wheel is beyond harm; any other is discharged once.
      if (state == kFinished) return;
      Fail(true);
      // After a failure at the limits the wheel is still moving and can touch a fatal body update
      // after update; the flag keeps the sound to one.
      if (!discharged) PlayOnce(this, discharge_snd);
      discharged = true;
      LVarI(VarName::kMovingStuff) = 0;
      return;
    }
    if (OwnerId(c.a) != GOGoal::kTypeId || midair || state != kPlaying) continue;
    auto* goal = dynamic_cast<GOGoal*>(c.a->body->owner);
    if (!goal || !goal->IsActive()) continue;
    const znVector2 t = goal->GetTangentVector();
    const znVector2 q = c.a->body->pos;
    // Signed distances to the goal along its tangent, now and at the last update. With the goal at
    // 0, going from -0.1 to 0.05 gives 0.1 and -0.05, whose product is negative: crossed.
    const float d1 = (q - p).Dot(t);
    const float d2 = (q - prevPos).Dot(t);
    // Crossed the goal's line since the last update, or stands on it.
    if (d1 * d2 < 0 || std::fabs(d1) < 1e-6f || std::fabs(d2) < 1e-6f) {
      suspended = true;
      state = kFinished;
      SendNotification(goal, kNotifyTouched, 0);
      NotifyHud("manager", kCodeFinished);
    }
  }

  // As wide as the drawn outer ring, so things are gathered when the ring reaches them, while
  // goals and fatal bodies need the small wheel itself.
  PHSphere sph(this, 0, 1.0f, p, kProbeRadius, 0.05f);
  CSWrapper probe(&sph);
  for (const Collision& c : world->DetectCollisions(&probe, kGhostMask)) {
    ZN_CHECK(c.b == &sph);
    GameObject* o = c.a->body->owner;
    if (!o) continue;
    if (o->Is("collectible")) {
      SendNotification(o, kNotifyCollect, 0);
    } else if (auto* item = o->GetId() == GOPickUpItem::kTypeId ? dynamic_cast<GOPickUpItem*>(o) : nullptr) {
      // Counted when the item is picked up, not on every update the probe overlaps it.
      const uint32_t before = item->state;
      SendNotification(item, kNotifyTouched, 0);
      if (item->GetItemType() == 1 && before == 0 && item->state != 0) LVarI(VarName::kSpheres) = LVarI(VarName::kSpheres) + 1;
    } else if (o->GetId() == GOGravitySwitch::kTypeId) {
      // Repeated on every update in which the probe overlaps the switch.
      SendNotification(o, 1, 0);
    }
  }
}

}  // namespace Zarnith

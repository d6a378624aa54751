/*
 * Moves an enemy through four states: normal, inflated and held by an owner, thrown, and
 * destroyed. Calls such as HitWB, Throw and Explode request a state; Update commits the request
 * through UpdateStated and then runs the branch of the committed state. That branch moves the body
 * and sets the pose in infl_pos and the two scales, from which Render draws the inflated mesh. The
 * owner pointer links the enemy to its carrier, so code that ends a hold from the enemy's side
 * clears the pointer first and then calls MooLost. Destroyed enemies stay as level objects and are
 * parked far away if they respawn or are retired.
 */
#include "testbed/go_characters/inflatable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/level/level.h"
#include "engine/math/geometry.h"
#include "engine/render/draw.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"
#include "engine/resource/use.h"
#include "testbed/go_characters/explosion.h"

namespace Zarnith {

namespace {

constexpr uint32_t kMaskSolid = 1;
constexpr uint32_t kMaskGhost = 4;
constexpr uint32_t kMaskReflecting = 0x10;
// Overlaps have negative depth, so a contact at -0.3 is ignored as a graze and one at -0.6 counts
// as a hit.
constexpr float kHitDepth = -0.5f;
constexpr float kSpin = 3.0f;  // radians per second of the inflated mesh
constexpr float kPortalTime = 1.0f;
constexpr float kRespawnTime = 2.0f;
constexpr const char* kExplodeSound = "data/sound/moo_explode.wav";

bool IsFinite(const znVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Gives null for an id beyond the table, a resource that is not loaded or one that is no ZNMesh;
// Render then draws nothing.
ZNMesh* MeshOf(uint32_t id) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  if (id >= mgr.GetResCount() || mgr.GetEntry(id).state == ResourceEntry::kNotLoaded) return nullptr;
  return dynamic_cast<ZNMesh*>(mgr.Query(id, ZNRESCLASS_MESH));
}

}  // namespace

// ---- the contracts ----------------------------------------------------------------------------

bool InflableThrowableMoo::HitWB(IMooOwner* new_owner, const znVector2&) {
  // The requested state is tested, so an enemy that burst earlier in the same tick can no longer
  // be caught.
  if (GetImmediateState() == STATE_DESTROYED) return false;
  // The previous owner is told before the pointer changes hands, or it would go on believing that
  // it holds the enemy.
  if (owner) owner->MooLost(this);
  owner = new_owner;
  SetState(STATE_INFLATED);
  return true;
}

void InflableThrowableMoo::OwnerLost() {
  ZN_CHECK_MSG(GetImmediateState() == STATE_INFLATED, "GetImmediateState() == STATE_INFLATED");
  // Cleared before the state request, so that StateChangeHandler finds no owner and does not call
  // MooLost on the one that is letting go.
  owner = nullptr;
  SetState(STATE_DESTROYED);
}

void InflableThrowableMoo::Throw(const znVector2& velocity) {
  if (GetImmediateState() == STATE_DESTROYED) return;
  SetState(STATE_THROWN);
  // The thrower is remembered so that UpdateThrown can spare it until the first bounce. MooLost is
  // not called, as the owner itself gave the enemy away.
  thrower = owner;
  owner = nullptr;
  // A non-finite velocity becomes zero: the enemy then hangs in place until it hits something or
  // its lifetime runs out.
  throw_dir_ = IsFinite(velocity) ? velocity : znVector2(0, 0);
}

// The struck enemy just changes state; explosion and sound come from the Explode of the enemy that
// ran into it.
void InflableThrowableMoo::HitThrownMoo(const znVector2&) {
  if (GetImmediateState() != STATE_DESTROYED) SetState(STATE_DESTROYED);
}

void InflableThrowableMoo::StateChangeHandler(uint32_t, uint32_t new_state) {
  if (new_state != STATE_DESTROYED || !owner) return;
  // The pointer is cleared before the call, so whatever the owner does inside MooLost already sees
  // an enemy without an owner.
  IMooOwner* o = owner;
  owner = nullptr;
  o->MooLost(this);
}

void NonInflableUndestructableMoo::Throw(const znVector2&) { ZN_FAIL("a non-inflatable enemy is never thrown"); }

// ---- the object -------------------------------------------------------------------------------

GOInflableThrowableMoo::GOInflableThrowableMoo(CharacterInputGenerator* input_generator,
                                               CharacterUpdater* updater, CharacterRenderer* renderer,
                                               const char* inflated_mesh)
    : GOCharacter(kRadius, kDepth, updater, renderer, input_generator) {
  infl_mesh.Set(inflated_mesh, ZNRESCLASS_MESH);
  // This sound's user is held by hand and must be given back in the destructor, unlike the
  // GOResource members, which are not released there.
  explode_sound_ = UseSound(kExplodeSound);
  reflect_sound.Set("data/sound/moo_inflate.wav", ZNRESCLASS_SOUND_SAMPLE);
}

GOInflableThrowableMoo::~GOInflableThrowableMoo() {
  ResourceManager::GetInstance().RemoveUser(explode_sound_);
  UnregisterShadowyObject(this);
}

bool GOInflableThrowableMoo::Describe() {
  if (!GOCharacter::Describe()) return false;
  SetName("GOInflableThrowableMoo");
  // The third AddField argument is false for settings and true for values that change while the
  // game runs; InitDynamic checks several of the latter.
  DescribeStated(this);
  DescribeThrowDir(this);
  AddField("b_respawns", &GOInflableThrowableMoo::b_respawns, false, false);
  AddField("lifetime", &GOInflableThrowableMoo::lifetime, false, 2.0f);
  AddField("respawn_pos", &GOInflableThrowableMoo::respawn_pos, true, znVector2(0, 0));
  AddField("reflect_sound", &GOInflableThrowableMoo::reflect_sound, false,
           Json::Value("data/sound/moo_inflate.wav"), ZNRESCLASS_SOUND_SAMPLE);
  AddField("infl_pos", &GOInflableThrowableMoo::infl_pos, true, znVector3(0, 0, 0));
  AddField("infl_scalex", &GOInflableThrowableMoo::infl_scalex, true, 0.0f);
  AddField("infl_scaley", &GOInflableThrowableMoo::infl_scaley, true, 0.0f);
  AddField("b_created_portal", &GOInflableThrowableMoo::b_created_portal, true, false);
  AddField("was_reflected", &GOInflableThrowableMoo::was_reflected, true, false);
  return true;
}

bool GOInflableThrowableMoo::InitStatic() {
  if (!GOCharacter::InitStatic()) return false;
  // The state starts over, so a carrier must not think it still holds the enemy.
  if (owner) {
    // StateChangeHandler reports a loss only on destruction, so a restart to normal has to tell
    // the owner here.
    IMooOwner* o = owner;
    owner = nullptr;
    o->MooLost(this);
  }
  // A fresh start brings a retired enemy back, whereas LoadState leaves it parked.
  retired = false;
  return true;
}

bool GOInflableThrowableMoo::InitDynamic() {
  if (!GOCharacter::InitDynamic()) return false;
  // The states run from 0 to 3. If either value is above 3, both are reset, so no stale request
  // stays pending and the switches in Update and Render do not reach ZN_FAIL.
  if (state_ > STATE_DESTROYED || new_state_ > STATE_DESTROYED) {
    EngineMessage("%s: state %u (requested %u) is no state of an enemy; back to normal\n",
                  "GOInflableThrowableMoo", state_, new_state_);
    state_ = new_state_ = STATE_NORMAL;
    state_time_ = 0;
  }
  // One bad vector clears all three, because a non-finite position or velocity would spread into
  // the body at the next step.
  if (!IsFinite(throw_dir_) || !IsFinite(respawn_pos) || !IsFinite(infl_pos)) {
    EngineMessage("%s: non-finite flight or pose; cleared\n", "GOInflableThrowableMoo");
    throw_dir_ = respawn_pos = znVector2(0, 0);
    infl_pos = znVector3(0, 0, 0);
  }
  return true;
}

void GOInflableThrowableMoo::InitGO() { RegisterShadowyObject(this); }

bool GOInflableThrowableMoo::Is(const char* what) {
  if (std::strcmp(what, "moo") == 0) return true;
  return std::strcmp(what, "enemy") == 0 && GetImmediateState() == STATE_NORMAL;
}

Level* GOInflableThrowableMoo::Lev() const { return dynamic_cast<Level*>(GetLevel()); }

// Takes ownership of go: the level receives it, or it is deleted when there is no level. Callers
// must not use the pointer afterwards.
void GOInflableThrowableMoo::AddToLevel(GameObject* go) {
  if (Level* lev = Lev())
    lev->AddObject(go, Level::kCurrentLayer, -1);
  else
    delete go;
}

void GOInflableThrowableMoo::StateChangeHandler(uint32_t old_state, uint32_t new_state) {
  InflableThrowableMoo::StateChangeHandler(old_state, new_state);
  // Each new catch makes the coming throw harmless to its thrower again, until the enemy bounces.
  if (new_state == STATE_INFLATED) was_reflected = false;
}

void GOInflableThrowableMoo::Update(float dt) {
  // Commits the pending request first, so the switch below works on the state asked for since the
  // last Update.
  UpdateStated(dt);
  switch (GetState()) {
    case STATE_NORMAL: {
      // UpdateBasic comes before the flags are read. A pit wins over a squeeze: the enemy then
      // retires for good instead of exploding and perhaps respawning.
      UpdateBasic(dt);
      if (cstate.pitfall)
        Retire();
      else if (cstate.squeezed)
        Explode();
      const znVector2 p = Body().pos;
      infl_pos = znVector3(p.x, p.y, 0);
      infl_scalex = infl_scaley = 1;
      break;
    }
    case STATE_INFLATED:
      UpdateInflated(dt);
      break;
    case STATE_THROWN:
      UpdateThrown(dt);
      break;
    case STATE_DESTROYED:
      UpdateDestroyed(dt);
      break;
    default:
      ZN_FAIL("unknown inflatable enemy state");
  }
}

void GOInflableThrowableMoo::Render(Renderer* r) {
  switch (GetState()) {
    case STATE_NORMAL:
      GOCharacter::Render(r);
      break;
    case STATE_INFLATED:
    case STATE_THROWN: {
      ZNMesh* mesh = MeshOf(infl_mesh);
      Level* lev = Lev();
      // The angle follows level time, so a full turn takes about 2.1 seconds; without a level the
      // mesh is drawn unturned.
      if (mesh) RenderMesh(r, mesh, infl_pos, lev ? lev->GetTime() * kSpin : 0.0f, infl_scalex, infl_scaley);
      break;
    }
    case STATE_DESTROYED:
      break;
    default:
      ZN_FAIL("unknown inflatable enemy state");
  }
}

// ---- carried ------------------------------------------------------------------------------------

void GOInflableThrowableMoo::UpdateInflated(float) {
  if (!owner) {
    // Nobody holds it (a state set from outside): let go as an owner would.
    SetState(STATE_DESTROYED);
    return;
  }
  // p is the pivot on the owner and q its centre. The target lies one radius beyond p on the line
  // from q, so the round body just touches p: q = (0, 0) and p = (2, 0) give (3.25, 0).
  const auto [p, q] = owner->GetPivotData(this);
  const znVector2 d = p - q;
  const float len = d.Length();
  const znVector2 target = len > 0 ? p + d * (kRadius / len) : p;
  Physical& body = Body();
  // Closes half of the remaining gap per call, so the body trails its owner smoothly. Deform must
  // follow, since this move may push it into a wall.
  body.pos += (target - body.pos) * 0.5f;
  Deform(q);

  Level* lev = Lev();
  if (lev) {
    std::vector<Collision> contacts = lev->GetWorld(Level::kCurrentLayer)->DetectCollisions(this, kMaskGhost);
    for (const Collision& c : contacts) {
      if (!(c.Depth() < kHitDepth)) continue;
      // In a contact, b is this enemy and a the other body; the normal points from a to b, hence
      // the minus sign when the blow is passed on.
      ZN_CHECK(c.b->body->owner == this);
      GameObject* other = c.a->body->owner;
      if (!other || !other->Is("moo")) continue;
      auto* moo = dynamic_cast<IMoo*>(other);
      if (!moo) continue;
      moo->HitThrownMoo(-c.normal);
      Explode();
      break;
    }
  }
  PoseHeld(p, q);
}

void GOInflableThrowableMoo::PoseHeld(const znVector2& p, const znVector2& q) {
  const znVector2 pos = Body().pos;
  const znVector2 d = pos - q;
  const float dist = d.Length();
  const znVector2 e = dist > 0 ? d / dist : d;
  // The mesh is squashed when the round body would reach inside the pivot distance r. Half the
  // room from the pivot to the body's far edge becomes s. With r = 2 and dist = 2.75, s is 1.0,
  // the scales are 1.1 and 0.8, and the centre lies 3.0 from q, so the mesh spans 2.0 to 4.0.
  const float r = (p - q).Length();
  if (r + kRadius > dist) {
    float s = ((dist - r) + kRadius) * 0.5f;
    if (s < 0.75f) {
      // The floor matches the formula below: s = 0.75 gives exactly 1.2 and 0.6. Under it the mesh
      // stops shrinking and reaches in past the pivot.
      s = 0.75f;
      infl_scalex = 1.2f;
      infl_scaley = 0.6f;
    } else {
      infl_scaley = s / kRadius;
      infl_scalex = ((kRadius - s) * 0.5f + kRadius) / kRadius;
    }
    const znVector2 at = q + e * (dist + kRadius - s);
    infl_pos = znVector3(at.x, at.y, 0);
  } else {
    infl_pos = znVector3(pos.x, pos.y, 0);
    infl_scalex = infl_scaley = 1;
  }
}

bool GOInflableThrowableMoo::CheckStaticCollisions(const znVector2& dir) {
  Level* lev = Lev();
  if (!lev) return false;
  // Solids that push outwards along dir are left out, because pulling the body back towards the
  // centre would press it further into them.
  for (const Collision& c : lev->GetWorld(Level::kCurrentLayer)->DetectCollisions(this, kMaskSolid))
    if (c.Depth() < 0 && c.normal.Dot(dir) < 0.5f) return true;
  return false;
}

void GOInflableThrowableMoo::Deform(const znVector2& centre) {
  Physical& body = Body();
  const znVector2 d = body.pos - centre;
  const float dist = d.Length();
  const znVector2 dir = dist > 0 ? d / dist : d;
  // Very near the centre the direction is unreliable, so the body stays where it is; the negated
  // test also catches a NaN distance.
  if (!(dist > 0.1f) || !CheckStaticCollisions(dir)) return;
  // Five halvings search for the greatest free distance; from 3.25 the error shrinks to about 0.1.
  // The lower end is assumed free and is not tested.
  float lo = 0.01f, hi = dist;
  for (int i = 0; i < 5; ++i) {
    const float mid = (lo + hi) * 0.5f;
    // The body itself has to move for each probe, since the collision test works on its current
    // position.
    body.pos = centre + dir * mid;
    if (CheckStaticCollisions(dir))
      hi = mid;
    else
      lo = mid;
  }
  // Ends at lo, the last distance found free, and not at the last probe, which may have collided.
  body.pos = centre + dir * lo;
}

// ---- thrown -------------------------------------------------------------------------------------

void GOInflableThrowableMoo::UpdateThrown(float dt) {
  if (GetStateTime() > lifetime) {
    Explode();
    return;
  }
  Physical& body = Body();
  body.pos += throw_dir_ * dt;
  // Set before the contacts are examined, because NormVel tells an approach by its negative sign.
  body.vel = throw_dir_;
  infl_pos = znVector3(body.pos.x, body.pos.y, 0);
  infl_scalex = infl_scaley = 1;

  Level* lev = Lev();
  if (!lev) return;
  std::vector<Collision> contacts =
      lev->GetWorld(Level::kCurrentLayer)->DetectCollisions(this, kMaskSolid | kMaskGhost | kMaskReflecting);
  if (contacts.empty()) return;

  // Bounces are handled in a pass of their own, so was_reflected is already set when the thrower
  // is tested below. Contacts that are separating are skipped, or a body still overlapping after a
  // bounce would be turned back in.
  bool reflected = false;
  for (const Collision& c : contacts) {
    if ((c.a->body->mask & kMaskReflecting) && c.NormVel() < 0) {
      body.vel = zngReflect(body.vel, c.normal);
      was_reflected = true;
      throw_dir_ = body.vel;
      reflected = true;
    }
  }
  if (reflected) lev->Play(reflect_sound, false, -1.0f, 0.0f);

  // Whose thrower it is goes by object, not by interface pointer: the thrower's IMooOwner and
  // IHittable parts sit at different addresses.
  GameObject* thrower_object = dynamic_cast<GameObject*>(thrower);
  for (const Collision& c : contacts) {
    if (!(c.Depth() < kHitDepth)) continue;
    ZN_CHECK(c.b->body->owner == this);
    GameObject* other = c.a->body->owner;
    if (!other) continue;
    if (auto* hittable = dynamic_cast<IHittable*>(other)) {
      if (thrower_object == other && !was_reflected) continue;
      // A target that refuses the hit lets the enemy fly on through it, without the tests for
      // other enemies and solids.
      if (hittable->Hit(throw_dir_, this)) {
        Explode();
        return;
      }
      continue;
    }
    if (other->Is("moo")) {
      auto* moo = dynamic_cast<IMoo*>(other);
      if (!moo) continue;
      moo->HitThrownMoo(throw_dir_);
      Explode();
      return;
    }
    // Remaining ghosts are passed through, and a solid bursts the enemy only if it is moving into
    // it.
    if (c.a->body->mask & kMaskGhost) continue;
    if (c.NormVel() < 0) {
      Explode();
      return;
    }
  }
}

// ---- destroyed ----------------------------------------------------------------------------------

void GOInflableThrowableMoo::Park() {
  Body().pos = znVector2(kParkedAt, kParkedAt);
  Body().vel = znVector2(0, 0);
}

void GOInflableThrowableMoo::UpdateDestroyed(float) {
  if (retired) {
    Park();
    return;
  }
  // One that stays destroyed keeps its body where it burst: still a "moo" there, so a thrown
  // enemy that runs into it bursts too.
  if (!b_respawns) return;
  const float t = GetStateTime();
  if (t < kPortalTime) {
    // Cleared during the first second, so each destruction gets one portal of its own.
    b_created_portal = false;
  } else if (!b_created_portal) {
    b_created_portal = true;
    // The lead time is what is left until the respawn: at t = 1.02 it is 0.98. After a long step
    // it can be negative, as at t = 2.1, and the portal and the respawn then happen in the same
    // call.
    respawn_pos = GetRespawnPoint(kRespawnTime - t);
    AddToLevel(CreateRespawnExplosion(respawn_pos));
  }
  if (GetStateTime() >= kRespawnTime)
    Respawn(respawn_pos);
  else
    Park();
}

void GOInflableThrowableMoo::Respawn(const znVector2& p) {
  if (updater) updater->Reset();
  if (renderer) renderer->Reset();
  if (input_generator) input_generator->Reset();
  // CUSimple raises pitfall and squeezed without clearing them, so flags left from the last life
  // could end the new one at once.
  cstate = CharacterState();
  Body().pos = p;
  SetState(STATE_NORMAL);
}

void GOInflableThrowableMoo::Explode() {
  // The effect is placed from the body before UpdateDestroyed parks it.
  AddToLevel(CreateMooExplosion(Body().pos));
  if (Level* lev = Lev()) lev->Play(explode_sound_, false, -1.0f, 0.0f);
  ExplodeSilent();
}

void GOInflableThrowableMoo::ExplodeSilent() { SetState(STATE_DESTROYED); }

void GOInflableThrowableMoo::Retire() {
  // Level objects are static and the level refuses to destroy them: the enemy stays, out of
  // the way, and never comes back.
  retired = true;
  SetState(STATE_DESTROYED);
  // Commits at once instead of at the next Update, so Render does not draw the parked enemy as a
  // normal one.
  UpdateStated(0);
  Park();
}

void GOInflableThrowableMoo::LoadState(ReadStream*, uint32_t mode) {
  ZN_CHECK_MSG(mode == 0, "mode == 0");
  if (owner) {
    // The respawn below goes to normal, for which StateChangeHandler tells no owner, so the loss
    // is reported here.
    IMooOwner* o = owner;
    owner = nullptr;
    o->MooLost(this);
  }
  if (retired) {
    Park();
    return;
  }
  Respawn(GetRespawnPoint(0.0f));
  UpdateStated(0.0f);
}

void GOInflableThrowableMoo::DeclareShadowyItems(IShadowProcessor* processor) {
  // A destroyed enemy is not drawn, so it must cast no shadow either.
  if (GetState() == STATE_DESTROYED) return;
  ShadowItem item;
  item.type = ShadowItem::kCaster;
  item.x = Body().pos.x;
  item.y = Body().pos.y;
  item.r = kRadius;
  processor->AddItem(item);
}

}  // namespace Zarnith

/*
 * Drives the player's wheel through one update at a time, from the keys to the published
 * variables. Update turns the level's gravity setting into an acceleration, lets UpdateControls
 * settle jump, flip, boost and coupling, then runs ten physics sub-steps, the trigger pass and the
 * sparks. The controls come first because the sub-steps read the flags and the spin they leave
 * behind. Once `suspended` is set that part stands still, while the limits check, the variables
 * and the fading glows go on. `state` leaves kPlaying once, so a run ends either failed or
 * finished.
 */
#include "testbed/gyrogameobjects/wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input.h"
#include "engine/level/level.h"
#include "engine/object/collection.h"
#include "engine/object/notifications.h"
#include "engine/resource/resource.h"
#include "engine/util/mathutil.h"
#include "testbed/basicgameobjects/camera.h"
#include "testbed/gyrogameobjects/gyro_common.h"
#include "testbed/gyrogameobjects/var_names.h"

namespace Zarnith {

namespace {

constexpr float kRadius = 0.75f;
constexpr float kInertia = 2.25f;
constexpr float kGravity = 15;
constexpr float kKickSpin = 15;
constexpr float kBoostSpin = 5;
constexpr float kBoostLimit = 10;
constexpr float kBoostAfter = 0.6f;  // seconds in the air before a boost
constexpr float kFailNoticeDelay = 0.5f;
constexpr int kSubSteps = 10;
constexpr float kLimitsSlack = 0.01f;

}  // namespace

GOGyroWheel::GOGyroWheel() = default;

// The sparks are raw pointers owned by the wheel, so they must be freed here.
GOGyroWheel::~GOGyroWheel() { ClearSparks(); }

bool GOGyroWheel::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOGyroWheel");
  AddField("init_pos", &GOGyroWheel::init_pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("r", &GOGyroWheel::r, false, 0.25f);
  AddField("J", &GOGyroWheel::J, false, 0.25f);
  AddField("color", &GOGyroWheel::color, false, ColorWhite);
  AddField("Fm", &GOGyroWheel::Fm, false, 70.0f);
  AddField("init_w", &GOGyroWheel::init_w, false, 0.0f);
  AddField("jump_imp", &GOGyroWheel::jump_imp, false, 10.0f);
  AddField("w_type", &GOGyroWheel::w_type, true, 1u);
  AddField("jump_snd", &GOGyroWheel::jump_snd, true, Json::Value("data/sound/moo_inflate.wav"), ZNRESCLASS_SOUND_SAMPLE);
  AddField("boost_snd", &GOGyroWheel::boost_snd, true, Json::Value("data/sound/laser.mp3"), ZNRESCLASS_SOUND_SAMPLE);
  AddField("flip_snd", &GOGyroWheel::flip_snd, true, Json::Value("data/sound/swoosh.wav"), ZNRESCLASS_SOUND_SAMPLE);
  AddField("bounce_snd", &GOGyroWheel::bounce_snd, true, Json::Value("data/sound/moo_explode.wav"), ZNRESCLASS_SOUND_SAMPLE);
  AddField("discharge_snd", &GOGyroWheel::discharge_snd, true, Json::Value("data/sound/discharge.wav"),
           ZNRESCLASS_SOUND_SAMPLE);
  // InitStatic later replaces this default's body and radius but leaves its margin alone.
  PHSphere cs_default;
  cs_default.margin = 0.05f;
  cs_default.radius = 1.0f;
  cs_default.phys.mask = 1;
  AddField("cs", &GOGyroWheel::cs, true, cs_default);
  AddField("g", &GOGyroWheel::g, true, znVector2(0, 0));
  AddField("prevPos", &GOGyroWheel::prevPos, true, znVector2(0, 0));
  AddField("theta", &GOGyroWheel::theta, true, 0.0f);
  AddField("theta0", &GOGyroWheel::theta0, true, 0.0f);
  AddField("w", &GOGyroWheel::w, true, 0.0f);
  AddField("worldAngle", &GOGyroWheel::worldAngle, true, 0.0f);
  AddField("midair", &GOGyroWheel::midair, true, true);
  AddField("norm", &GOGyroWheel::norm, true, znVector2(0, 0));
  AddField("surf_v", &GOGyroWheel::surf_v, true, znVector2(0, 0));
  AddField("tan", &GOGyroWheel::tan, true, znVector2(0, 0));
  AddField("slip", &GOGyroWheel::slip, true, 0.0f);
  AddField("bJump", &GOGyroWheel::bJump, true, false);
  AddField("bBoost", &GOGyroWheel::bBoost, true, 0);
  AddField("base_speed", &GOGyroWheel::base_speed, true, 0.0f);
  AddField("base_acc", &GOGyroWheel::base_acc, true, 0.0f);
  AddField("suspended", &GOGyroWheel::suspended, true, false);
  AddField("lev_timer", &GOGyroWheel::lev_timer, true, 0.0f);
  AddField("midair_time", &GOGyroWheel::midair_time, true, 0.0f);
  AddField("state", &GOGyroWheel::state, true, 0u);
  return true;
}

// The radius and inertia are fixed: what the level says of them never reaches the simulation.
bool GOGyroWheel::InitStatic() {
  r = kRadius;
  J = kInertia;
  w_type = 1;
  if (!GameObject::InitStatic()) return false;
  // A start value that fails this check stops the setup before it can reach the body or the spin.
  if (!AllFinite("GOGyroWheel", {{"init_pos.x", init_pos.x}, {"init_pos.y", init_pos.y}, {"Fm", Fm},
                                 {"init_w", init_w}, {"jump_imp", jump_imp}}))
    return false;
  cs.phys = Physical(this, kGhostMask, 1.0f, init_pos);
  // Contacts find the wheel through this pointer: the trigger pass reads the owner from the
  // shape's body.
  cs.body = &cs.phys;
  cs.radius = r;
  w = init_w;
  // The first goal test measures from prevPos, so it has to start where the body starts.
  prevPos = init_pos;
  ClearSparks();
  discharged = false;
  return true;
}

// Drops the linear velocity along with the move, while the spin w carries on.
void GOGyroWheel::DynamicMoveTo(const znVector2& p) {
  cs.phys.pos = p;
  cs.phys.vel = znVector2(0, 0);
}

void GOGyroWheel::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  // Code 1 stops the sideways motion and keeps the vertical speed and the spin; other codes go to
  // the base class.
  if (code == 1) {
    cs.phys.vel.x = 0;
    return;
  }
  GameObject::ProcessNotification(sender, code, param);
}

// Reverses the spin at full strength. The glow set here squashes the drawn ring and runs out in
// 0.2 s.
void GOGyroWheel::Flip() {
  w = -w;
  PlayOnce(this, flip_snd);
  flip_glow = 1;
}

// Must run before the sub-steps of the same update, which read bJump, decoupled and w. Without an
// input processor each key reads as up.
void GOGyroWheel::UpdateControls() {
  InputProcessor* in = LevelOf(this)->GetInput();
  auto held = [in](uint8_t key) { return in && in->isPressed(key); };
  auto just = [in](uint8_t key) { return in && in->isJustPressed(key); };

  // bBoost follows the Z key after a jump: 1 while it is still held, 2 once released, 3 when
  // pressed again, 0 when let go a second time. States 1 and 3 can give a boost, in opposite
  // senses.
  if (w_type == 0) {
    if (!bJump && !midair) {
      bBoost = 0;
    } else {
      const bool z = held(kKeyZ);
      if (bBoost == 1 && !z) bBoost = 2;
      else if (bBoost == 2 && z) bBoost = 3;
      else if (bBoost == 3 && !z) bBoost = 0;
    }
  }

  if (LevelOf(this)->GetVariableI(VarName::kDisableControls) != 0) {
    decoupled = true;
  } else {
    const bool jump = (w_type == 1 && just(kKeyX)) || just(kKeyZ);
    if (jump && !midair) {
      // While this is set UpdatePhysics leaves out the press towards the surface, which would work
      // against the jump. The first airborne sub-step clears it.
      bJump = true;
      if (w_type == 0) bBoost = 1;
      jump_glow = 0.2f;
      jump_dir = norm;
      // Added straight to the velocity: with the default of 10, a wheel at rest leaves the surface
      // at 10 units per second along its normal.
      cs.phys.vel += norm * jump_imp;
      PlayOnce(this, jump_snd);
      if (w_type == 1) {
        // The flip comes before the kick, so the kick strengthens the new sense: a spin of 4
        // becomes -4 and then -15, while 20 just becomes -20.
        if (just(kKeyX)) Flip();
        // The kick: a slow spin is brought up to a fixed rate, keeping its sense.
        if (w > 0 && w < kKickSpin) w = kKickSpin;
        else if (w <= 0 && w > -kKickSpin) w = -kKickSpin;
        PlayOnce(this, boost_snd);
        boost_glow = w > 0 ? 1.0f : -1.0f;
      }
    }
    decoupled = !held(kKeyX);
  }

  if (w_type == 1) {
    // This type stays coupled whatever the branches above decided.
    decoupled = false;
    if (midair && just(kKeyX)) Flip();
  }

  // At most one boost per airborne phase, at the first update 0.6 s into it.
  if ((bBoost == 1 || bBoost == 3) && midair_time >= kBoostAfter && std::fabs(w) < kBoostLimit) {
    // A spin of 8 in state 1 gets +5 and is clamped from 13 to 10; in state 3 it gets -5 and drops
    // to 3. A wheel without spin counts as negative here.
    float s = w > 0 ? kBoostSpin : -kBoostSpin;
    if (bBoost == 3) s = -s;
    w = ClampF(w + s, -kBoostLimit, kBoostLimit);
    PlayOnce(this, boost_snd);
    boost_glow = s < 0 ? -1.0f : 1.0f;
  }
  // The chance passes even when no boost was given, for instance because the spin was already at
  // the limit.
  if (midair_time >= kBoostAfter) bBoost = 0;
}

void GOGyroWheel::Update(float dt) {
  Level* lev = LevelOf(this);
  if (!lev) return;

  // Level data may hold anything in "grav"; what is no usable direction gives the usual one.
  const znVector2 grav = LVarV(VarName::kGravity);
  g = grav * kGravity;
  const float glen = g.Length();
  // The negated comparison also catches a length that is not a number, since every comparison with
  // one is false.
  if (!(glen >= 1e-6f) || !std::isfinite(glen)) g = znVector2(0, -kGravity);

  if (!suspended) {
    UpdateControls();
    World* world = lev->GetWorld(static_cast<uint32_t>(GetLayer()));
    const float h = dt / kSubSteps;
    float t = 0;
    for (int i = 0; i < kSubSteps; ++i) {
      t += h;
      // t runs from dt / 10 up to dt, so the world is set to the end of the sub-step about to be
      // taken.
      world->SetTime(t);
      UpdatePhysics(h);
    }
    ProcessGhostCollisions(dt);
    ProcessSparks(dt);
    lev_timer += dt;
  }

  CheckLimits();
  // Moved up after the trigger pass, which needs the previous update's position to see a goal's
  // line being crossed.
  prevPos = cs.phys.pos;
  GVarF(VarName::kAngularSpeed) = std::fabs(w);
  LVarV(VarName::kCamTarget) = cs.phys.pos;
  GVarS(VarName::kLevelTimer) = TimerText(lev_timer);
  GVarF(VarName::kLevelTimer) = lev_timer;

  // The glows fade even while suspended: a jump's 0.2 and a flip's 1 each last 0.2 s, a boost's 1
  // a third of a second.
  jump_glow = ApproachTo(jump_glow, 0, dt);
  boost_glow = ApproachTo(boost_glow, 0, 3 * dt);
  flip_glow = ApproachTo(flip_glow, 0, 5 * dt);
}

// 83.456 s is 8345 whole hundredths, which gives "1:23:45".
std::string GOGyroWheel::TimerText(float seconds) {
  // Times that do not fit the counter (or are no number) show as its ends.
  const float hundredths = seconds * 100;
  uint32_t n = 0;
  // Converting a float that does not fit the integer is undefined, so the range is tested first.
  // Not-a-number fails both tests and leaves n at 0.
  if (hundredths >= 4294967295.0f) n = 4294967295u;
  else if (hundredths > 0) n = static_cast<uint32_t>(hundredths);
  char text[20];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", n / 6000u, (n / 100u) % 60u, n % 100u);
  return text;
}

// Being inside one rectangle is enough, and it is the wheel's centre that counts. A layer without
// any limits object fails the wheel at once.
void GOGyroWheel::CheckLimits() {
  const znVector2& p = cs.phys.pos;
  bool inside = false;
  LevelOf(this)->GetLayerObjects(static_cast<uint32_t>(GetLayer()))->EnumerateById(TypeId::kCameraLimits, [&](GameObject* go) {
    auto* cl = dynamic_cast<GOCameraLimits*>(go);
    ZN_CHECK_MSG(cl, "cl");
    const AABB2 rect = cl->GetLimitsRect();
    if (p.x >= rect.min.x - kLimitsSlack && p.x <= rect.max.x + kLimitsSlack && p.y >= rect.min.y - kLimitsSlack &&
        p.y <= rect.max.y + kLimitsSlack)
      inside = true;
  });
  if (!inside) Fail(false);
}

// The first failure counts; later calls and calls on a finished wheel change nothing. Leaving the
// limits passes false, so the wheel goes on moving while the shade comes in; a fatal body passes
// true and freezes it.
void GOGyroWheel::Fail(bool suspend) {
  if (state != kPlaying) return;
  if (suspend) suspended = true;
  // Queued, not sent: the shade starts at the next step of this level. Both notices are
  // addressed by name, so the "hud" level of the moment gets them.
  LevelOf(this)->AddNotifyEvent(0, this, "hud", "shade", kNotifyShadeIn, 0);
  LevelOf(this)->AddSoundFadeoutEvent(0, 0.5f);
  LevelOf(this)->AddNotifyEvent(kFailNoticeDelay, this, "hud", "manager", kCodeFailed, 0);
  LVarI(VarName::kCamSuspend) = 1;
  state = kFailed;
}

// Sends at once, unlike the queued notices in Fail. Without a "hud" level or an object of that
// name the notice is dropped.
void GOGyroWheel::NotifyHud(const char* target, uint32_t code) {
  Level* hud = LevelOf(this)->GetNamedLevel("hud");
  if (!hud) return;
  if (GameObject* go = hud->GetNamedObject(target)) SendNotification(go, code, 0);
}

}  // namespace Zarnith

/*
 * Moves a walking body one time step at a time and turns the result into sound, camera, HUD and
 * animation output. A step opens with BeginStep, which reads the arrows, moves the body, gathers
 * its contacts, picks one as ground and sets the speed along it or damps the drift in the air.
 * Damage and contact handling come next, and EndStep publishes the outcome. The steps share the
 * record's fields: old_midair and ground_speed carry the last step's landing state and speed into
 * the next, and anim_state_old does the same for the clip. HUD messages are looked up by name and
 * dropped when the level or object is absent.
 */
#include "testbed/basicgameobjects/walker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/collision/world.h"
#include "engine/core/message.h"
#include "engine/input/input.h"
#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/mesh.h"
#include "engine/sound/sound.h"
#include "engine/util/mathutil.h"
#include "engine/util/random.h"
#include "testbed/basicgameobjects/var_names.h"

namespace Zarnith {

const ResID PlayerSounds::kFire("data/sound/wbfire.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kDeath("data/sound/wel_death.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kHover("data/sound/wel_hover.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kHurt1("data/sound/wel_hurt1.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kHurt2("data/sound/wel_hurt2.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kThrow("data/sound/throwmoo.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kJumpOff1("data/sound/wahee1.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kJumpOff2("data/sound/wahee2.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kJump("data/sound/wel_jump.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kLand("data/sound/wel_land.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kExtraLife("data/sound/wel_1up.wav", ZNRESCLASS_SOUND_SAMPLE);
const ResID PlayerSounds::kFallDown("data/sound/wel_fall_down.wav", ZNRESCLASS_SOUND_SAMPLE);

PlayerSoundUsers::PlayerSoundUsers() {
  ResourceManager& mgr = ResourceManager::GetInstance();
  for (const ResID* s : {&PlayerSounds::kFire, &PlayerSounds::kDeath, &PlayerSounds::kHover,
                         &PlayerSounds::kHurt1, &PlayerSounds::kHurt2, &PlayerSounds::kThrow,
                         &PlayerSounds::kJumpOff1, &PlayerSounds::kJumpOff2, &PlayerSounds::kJump,
                         &PlayerSounds::kLand, &PlayerSounds::kExtraLife, &PlayerSounds::kFallDown}) {
    // The id is kept so that the destructor releases exactly the users added here, one for one. A
    // copy would release them twice, which is why copying is deleted.
    ids_.push_back(*s);
    mgr.AddUser(ids_.back());
  }
}

PlayerSoundUsers::~PlayerSoundUsers() {
  ResourceManager& mgr = ResourceManager::GetInstance();
  for (uint32_t id : ids_) mgr.RemoveUser(id);
}

// ---- hud messages ---------------------------------------------------------------------------

Level* HudLevel(GameObject* sender) {
  // A sender that is in no level yields null here, and NotifyHud then reports false.
  auto* level = static_cast<Level*>(sender->GetLevel());
  return level ? level->GetNamedLevel("hud") : nullptr;
}

bool NotifyHud(GameObject* sender, const char* target, uint32_t code, uint32_t param) {
  Level* hud = HudLevel(sender);
  GameObject* go = hud ? hud->GetNamedObject(target) : nullptr;
  if (!go) return false;
  sender->SendNotification(go, code, param);
  return true;
}

void NotifyHudAfter(GameObject* sender, float delay, const char* target, uint32_t code,
                    uint32_t param) {
  if (delay <= 0) {
    NotifyHud(sender, target, code, param);
    return;
  }
  if (auto* level = static_cast<Level*>(sender->GetLevel()))
    level->AddNotifyEvent(delay, sender, "hud", target, code, param);
}

// ---- walker ---------------------------------------------------------------------------------

namespace {

// For a unit normal, |x| is the sine of the slope's angle: 0.5 is 30 degrees and 0.866 is 60.
// Below the first the ground is flat enough to stand on, between the two it is steep and slides,
// and from the second on it is a wall.
constexpr float kFlatLimit = 0.5f;
constexpr float kWallLimit = 0.86602545f;
constexpr float kLandingClamp = 7.0f;
constexpr float kBraking = 30.0f;
constexpr float kWalkAcceleration = 20.0f;
constexpr float kSlideSpeed = 15.0f;
constexpr float kAirWalkAcceleration = 12.0f;

// An arc whose radius is practically zero is only a corner point, so its normal says nothing about
// a slope.
bool RoundedTerrain(const CollisionShape* s) {
  if (s->GetType() == kShapeSegment) return true;
  return s->GetType() == kShapeArc && static_cast<const CSArc*>(s)->GetRadius() > 1e-6f;
}

// The normal turned a quarter clockwise: (0, 1) gives (1, 0), so a positive speed along upright
// ground runs to the right, and downhill where n.x > 0.
znVector2 Tangent(const znVector2& n) { return {n.y, -n.x}; }

}  // namespace

bool Walker::JumpRecord::SetState(uint32_t s) {
  if (s == state) return false;
  if (s == kGrounded && owner && !disable_sounds) PlaySound(owner, PlayerSounds::kLand);
  // Tests the state being left, so it has to run before the assignment below.
  if (state == kHover) StopHoverSound();
  state = s;
  t = 0;
  return true;
}

void Walker::JumpRecord::StopHoverSound() {
  auto* level = owner ? static_cast<Level*>(owner->GetLevel()) : nullptr;
  if (hover_channel && level)
    if (SoundEngine* sound = level->GetSoundEngine()) sound->Stop(hover_channel);
  // Cleared even when there is no level or sound engine to stop it with, so a stale channel is not
  // stopped later.
  hover_channel = nullptr;
}

Walker::Walker() : cs(nullptr, kMaskSolid, 0.0f, znVector2(0, 0), 1.0f, 0.05f) {}

const Json::Value& Walker::DefaultSphere() {
  static const Json::Value v =
      serializeJson(PHSphere(nullptr, kMaskSolid, 0.0f, znVector2(0, 0), 1.0f, 0.05f));
  return v;
}

void Walker::PlaceBody(GameObject* self, float radius) {
  // The whole physical part is rebuilt, so nothing of an earlier body survives. The ignored shapes
  // go with it, since they were only relevant to the old place.
  cs.phys = Physical(self, kMaskGhost, 1.0f, start_pos);
  cs.radius = radius;
  coll_ignore.clear();
}

void Walker::MoveBodyTo(const znVector2& p) {
  Body().pos = p;
  Body().vel = znVector2(0, 0);
}

void Walker::SanitizeRecord(const char* who, const char* field, uint32_t& state, float& t,
                            uint32_t last_state) {
  // State and time are reset together, because the time only has meaning within its state.
  if (state <= last_state && std::isfinite(t)) return;
  EngineMessage("%s: \"%s\" out of range, reset\n", who, field);
  state = 0;
  t = 0;
}

void Walker::SanitizeRunState(GameObject* self, const char* who, float radius) {
  auto reset = [who](const char* field, auto& value, auto fresh) {
    EngineMessage("%s: \"%s\" out of range, reset\n", who, field);
    value = fresh;
  };
  if (dead_state > 2) reset("dead_state", dead_state, 0u);
  // anim_state indexes the seven-entry clip tables, so kAnimNone (7) is rejected here. The old
  // state below may hold it, as the mark that no clip has been started.
  if (anim_state < 0 || anim_state >= kAnimStateCount) reset("anim_state", anim_state, kAnimStand);
  if (anim_state_old < 0 || anim_state_old > kAnimNone)
    reset("anim_state_old", anim_state_old, kAnimNone);
  for (auto* f : {&hurted_time, &dead_time, &time, &action_time, &ovr.cur_time})
    if (!std::isfinite(*f)) reset("time", *f, 0.0f);
  Physical& b = Body();
  // These three are forced without a message. Contacts checks the owner against self, so a wrong
  // one would trip that check.
  b.owner = self;
  b.mask = kMaskGhost;
  b.inv_mass = 1;
  if (!std::isfinite(b.pos.x) || !std::isfinite(b.pos.y)) reset("cs", b.pos, start_pos);
  if (!std::isfinite(b.vel.x) || !std::isfinite(b.vel.y)) reset("cs", b.vel, znVector2(0, 0));
  // Written as a negated range so that a NaN, for which every comparison is false, is reset too.
  if (!(cs.radius > 0 && cs.radius < 1e6f)) reset("cs", cs.radius, radius);
  if (!(cs.margin >= 0 && cs.margin < 1e6f)) reset("cs", cs.margin, 0.05f);
}

// The order matters. Gravity is applied before the ground search, so a body at rest on still
// ground has a small downward speed (0.6 for dt = 0.01) and passes FindGround's test for an
// approaching contact. The contacts vector is overwritten, and must stay alive and unresized until
// EndStep has read the ground.
Ground Walker::BeginStep(GameObject* self, float dt, SteepRule rule, bool hold_still,
                         std::vector<Collision>& contacts, int& w) {
  ZN_CHECK_MSG(dt < 0.04f, "dt < 0.04f");
  auto* level = static_cast<Level*>(self->GetLevel());
  time += dt;
  w = ReadWalkCommand(level->GetInput());
  Fall(dt);
  contacts = Contacts(self);
  const Ground ground = FindGround(contacts, rule);
  if (ground.contact)
    WalkOnGround(self, ground, w, hold_still, dt);
  else
    DriftInAir(level, w, dt);
  return ground;
}

// PublishCamera runs before KeepGroundSpeed because it needs old_midair from the previous step:
// the step of landing still counts as midair for the camera. SelectAnimState comes before
// AdvanceAnimation, which compares the new state with the old one.
void Walker::EndStep(GameObject* self, const Ground& g, int w, bool hovering,
                     const std::string& stones, const AnimTable& table, float dt) {
  PublishCamera(self);
  SelectAnimState(g.steep, hovering, w);
  KeepGroundSpeed(g);
  PrintDebug(static_cast<Level*>(self->GetLevel()));
  PublishHud(self, stones);
  AdvanceAnimation(table, dt);
}

// With no arrow held the facing stays as it was. FindGround runs later in the step and may
// override it on a steep slope.
int Walker::ReadWalkCommand(InputProcessor* in) {
  if (disable_controls || !in) return 0;
  if (in->isPressed(kKeyLeft)) {
    pos_dir = false;
    return -1;
  }
  if (in->isPressed(kKeyRight)) {
    pos_dir = true;
    return 1;
  }
  return 0;
}

void Walker::Fall(float dt) {
  Body().Advance(dt);
  Body().ApplyAcceleration(znVector2(0, -kGravity), dt);
}

std::vector<Collision> Walker::Contacts(GameObject* self) {
  // Looks in the world of the body's own layer with all mask bits set, so ghosts are reported as
  // well. In each contact, a is the other shape and b the player's.
  World* world = self->GetLevel()->GetWorld(static_cast<uint32_t>(self->GetLayer()));
  std::vector<Collision> contacts = world->DetectCollisions(self, 0xFFFFFFFFu);
  for (const Collision& c : contacts)
    ZN_CHECK(c.b->body->owner == self);
  return contacts;
}

// The order of the contacts decides: the first that passes every test wins, even if a flatter one
// follows. midair starts out true and is cleared only by such a contact.
Ground Walker::FindGround(const std::vector<Collision>& contacts, SteepRule rule) {
  midair = true;
  for (const Collision& c : contacts) {
    if (c.a->body->mask & kMaskGhost) continue;
    // The normal points from the other shape to the body, so y > 0 means ground underneath. A
    // negative normal speed means closing in; a body that is leaving, as at the start of a jump,
    // is not held.
    if (!(c.normal.y > 0) || !(c.NormVel() < 0)) continue;
    const float nx = std::fabs(c.normal.x);
    if (nx >= kWallLimit) continue;
    const bool steep = nx >= kFlatLimit;
    // Skips only this contact; a later one can still be the ground.
    if (steep && rule == SteepRule::kRoundedTerrain && !RoundedTerrain(c.a)) continue;
    midair = false;
    // Faces downhill: a normal leaning right belongs to a slope that descends to the right.
    if (steep) pos_dir = c.normal.x > 0;
    return {&c, steep};
  }
  return {};
}

void Walker::WalkOnGround(GameObject* self, const Ground& g, int w, bool hold_still, float dt) {
  const Collision& c = *g.contact;
  if (GameObject* under = c.a->body->owner) self->SendNotification(under, kNotifyStoodOn, 0);
  const znVector2 n = c.normal;
  const znVector2 t = Tangent(n);
  // Measured relative to the ground's own velocity, so a moving platform carries the player along.
  const float current = t.Dot(Body().vel - c.a->body->vel);
  // A landing takes over the real speed, cut to 7 either way. Otherwise the speed kept by the last
  // EndStep is used, which drops what gravity added along the slope in this step.
  float s = old_midair ? ClampF(current, -kLandingClamp, kLandingClamp) : ground_speed;
  if (hold_still) s = 0;
  if (w == 0) {
    // Without input the speed tends to 0 on flat ground and to 15 downhill on a steep slope.
    const float rest = !g.steep ? 0.0f : n.x > 0 ? kSlideSpeed : -kSlideSpeed;
    s = ApproachTo(s, rest, kBraking * dt);
  } else if (static_cast<float>(w) * s < 0) {
    // Turning round brakes on top of the walk's own push, so the speed changes at 30 + 20 = 50 per
    // second until it reverses.
    s = DecreaseAbs(s, kBraking * dt);
  }
  s += static_cast<float>(w) * kWalkAcceleration * dt;
  // Upright ground gives -7 to 7. A slope falling to the right with n = (0.3, 0.954) gives about
  // -5.6 to 7.7, so uphill is slower and downhill faster.
  float lo = 3.5f * (n.x - 2 * n.y), hi = 3.5f * (n.x + 2 * n.y);
  // On a steep slope both limits lie on the downhill side, so input can slow the slide but does
  // not lead to climbing.
  if (g.steep) {
    lo = n.x > 0 ? 5.0f : -25.0f;
    hi = n.x > 0 ? 25.0f : -5.0f;
  }
  s = ClampSoftF(s, lo, hi, 0.8f);
  // Changes only the part along the ground; the speed into it is left to the contact resolution.
  Body().vel += t * (s - current);
}

// Each call shrinks the difference from the flow by a fixed factor: a horizontal excess of 10
// becomes about 9.72, a vertical one about 9.52. In still air this also limits the speed of a
// fall.
void Walker::DriftInAir(Level* level, int w, float dt) {
  const znVector2 f = level->GetFlow(Body().pos);
  znVector2& v = Body().vel;
  v.x = f.x + (v.x - f.x) * 0.972222f;
  v.y = f.y + (v.y - f.y) * 0.952381f;
  Body().ApplyAcceleration(znVector2(kAirWalkAcceleration * static_cast<float>(w), 0), dt);
}

bool Walker::CanClearAt(const Collision& target, bool standing, InputProcessor* in) const {
  // Only the horizontal distance counts. ClearLevel switches the controls off, so this turns false
  // once the level is being cleared.
  return standing && !disable_controls &&
         std::fabs(Body().pos.x - target.a->body->pos.x) <= 0.3f && in && in->isPressed(kKeyUp);
}

void Walker::ClearLevel(GameObject* self, float shade_delay, float fade_delay,
                        float state_delay) {
  disable_controls = true;
  NotifyHud(self, "clear_title1", kNotifyTouched, 0);
  NotifyHudAfter(self, 0.05f, "clear_title2", kNotifyTouched, 0);
  NotifyHudAfter(self, shade_delay, "shade", kNotifyShadeIn, 0);
  auto* level = static_cast<Level*>(self->GetLevel());
  level->AddSoundFadeoutEvent(fade_delay, 1.0f);
  level->AddLevelStateEvent(state_delay, 1);
}

void Walker::PublishCamera(GameObject* self) {
  self->LVarV(VarName::kCamTarget) = Body().pos;
  // Written as 1 or -1, not 1 or 0.
  self->GetLevel()->GetLocalVars()->SetVariable(VarName::kCamMidair,
                                                midair || old_midair ? 1.0f : -1.0f);
}

// The branches are in order of priority: death hides the slide, the slide hides the air states,
// and walking or standing is what remains.
void Walker::SelectAnimState(bool steep, bool hovering, int w) {
  if (dead_state == 2) {
    anim_state = kAnimDead;
  } else if (steep) {
    anim_state = kAnimSlide;
  } else if (midair) {
    if (hovering) {
      anim_state = kAnimHover;
    } else {
      // Between -0.1 and 0.1 of vertical speed the current rise or fall clip is kept, so it does
      // not flicker at the top of a jump. Coming from any other state, fall is the default.
      if (anim_state != kAnimRise && anim_state != kAnimFall) anim_state = kAnimFall;
      if (Body().vel.y > 0.1f)
        anim_state = kAnimRise;
      else if (Body().vel.y < -0.1f)
        anim_state = kAnimFall;
    }
  } else {
    anim_state = w != 0 ? kAnimWalk : kAnimStand;
  }
}

void Walker::KeepGroundSpeed(const Ground& g) {
  old_midair = midair;
  // In the air the old value stays, but it is not used on landing, when old_midair makes
  // WalkOnGround take the real speed.
  if (g.contact)
    ground_speed = Tangent(g.contact->normal).Dot(Body().vel - g.contact->a->body->vel);
}

void Walker::PrintDebug(Level* level) {
  Renderer* r = level->GetDebugRenderer();
  if (!r) return;
  char line[64];
  if (midair)
    snprintf(line, sizeof line, "midair");
  else
    snprintf(line, sizeof line, "grounded, speed = %.1f", static_cast<double>(ground_speed));
  r->DebugPrint(line, ColorYellow);
  snprintf(line, sizeof line, "sz(coll_ignore) = %u", static_cast<unsigned>(coll_ignore.size()));
  r->DebugPrint(line, ColorCyan);
  snprintf(line, sizeof line, "hp = %u", hp);
  r->DebugPrint(line, ColorCyan);
  snprintf(line, sizeof line, "time = %.2f", static_cast<double>(time));
  r->DebugPrint(line, ColorWhite);
}

void Walker::PublishHud(GameObject* self, const std::string& stones) {
  if (IDictionary* engine = self->GetLevel()->GetGlobalVars())
    engine->SetVariable(VarName::kHudHp, static_cast<int32_t>(std::min<uint32_t>(
                                      hp, std::numeric_limits<int32_t>::max())));
  if (Level* hud = HudLevel(self)) hud->SetVariable(VarName::kHudDreamStones, stones);
}

void Walker::AdvanceAnimation(const AnimTable& table, float dt) {
  const int s = anim_state, o = anim_state_old;
  // The landing overlay starts only from a fall clip that reached its last frame of the
  // platformer's model.
  const bool fall_done = o == kAnimFall && action_time == 39.0f;
  // The exact comparison in fall_done works because the clamp further down assigns max_time
  // itself, so a clip held at frame 39 is exactly 39. The overlay runs frames 39 to 59 at 100 per
  // second, about 0.2 s. If the player lands into a slide or takes off at once, the check below
  // ends it in the same call.
  if (fall_done && s != kAnimFall) {
    ovr.is_active = true;
    ovr.action = 2;
    ovr.cur_time = 39;
    ovr.end_time = 59;
    ovr.speed = 100;
    ovr.allowed_states = (1u << kAnimStand) | (1u << kAnimWalk);
  }
  if (s == o) {
    action_time += dt * table.speed[s];
    // A negative max_time means no hold, and the time keeps growing.
    if (table.max_time[s] >= 0 && action_time > table.max_time[s]) action_time = table.max_time[s];
  } else {
    // The first step after a default record also comes here, since kAnimNone equals no selectable
    // state.
    cur_action = table.action[s];
    action_time = table.start_time[s];
  }
  if (ovr.is_active) {
    if (!(ovr.allowed_states & (1u << s))) {
      ovr.is_active = false;
    } else {
      ovr.cur_time += dt * ovr.speed;
      if (ovr.cur_time >= ovr.end_time) ovr.is_active = false;
    }
  }
  // Has to follow the restart above, which set the fall clip to its start time; a fall out of a
  // hover begins at frame 20 instead.
  if (s == kAnimFall && o == kAnimHover) action_time = 20;
  anim_state_old = anim_state;
}

// The caller must make sure hurted is false, as StepDamage does before it runs its hurt callback.
// A fatal hit does not start the protection; dead_state 1 is what keeps StepDamage from hurting
// again.
bool Walker::TakeHit(GameObject* self) {
  ZN_CHECK_MSG(!hurted, "!\"calling Hurt() with hurted = true. Bad!\"");
  const bool fatal = LoseHealth();
  if (fatal) {
    BeginDying(self, PlayerSounds::kDeath);
  } else {
    PlaySound(self, RndI(2) == 0 ? PlayerSounds::kHurt2 : PlayerSounds::kHurt1);
    hurted = true;
    hurted_time = 0;
  }
  KnockBack();
  return fatal;
}

void Walker::BeginDying(GameObject* self, uint32_t sound) {
  PlaySound(self, sound);
  disable_controls = true;
  dead_state = 1;
  // DyingTooLong counts from this moment.
  dying_time = 0;
}

void Walker::ScheduleLostLevel(GameObject* self) {
  NotifyHudAfter(self, 1.0f, "shade", kNotifyShadeIn, 0);
  auto* level = static_cast<Level*>(self->GetLevel());
  level->AddSoundFadeoutEvent(1.0f, 1.0f);
  level->AddLevelStateEvent(3.0f, 2);
}

void Walker::GainLives(GameObject* self, int64_t lives) {
  MapDictionary& global = static_cast<Level*>(self->GetLevel())->GetGlobalState();
  // Added in 64 bits so that a total beyond the 32-bit range is held at its maximum and does not
  // wrap to a negative count.
  const int64_t total = global.GetVariableI(VarName::kLives) + lives;
  global.SetVariable(VarName::kLives, static_cast<int32_t>(std::min<int64_t>(
                                    total, std::numeric_limits<int32_t>::max())));
  PlaySound(self, PlayerSounds::kExtraLife);
  NotifyHud(self, "hud_lives", kNotifyHudShowFor, 2000);
  NotifyHud(self, "hud_lives_bg", kNotifyHudShowFor, 2000);
}

bool Walker::LoseHealth() {
  // Health that is already 0 is reported as fatal too.
  if (hp <= 1) {
    hp = 0;
    return true;
  }
  --hp;
  return false;
}

void Walker::AddHealth(uint32_t amount) {
  // In 32 bits, 4 plus 4294967295 would wrap to 3; the wide sum is cut to kMaxHp instead.
  const uint64_t sum = static_cast<uint64_t>(hp) + amount;
  hp = static_cast<uint32_t>(std::min<uint64_t>(sum, kMaxHp));
}

// The velocity is replaced, not added to, so a falling player is thrown as high as a standing one.
void Walker::KnockBack() { Body().vel = pos_dir ? znVector2(-10, 10) : znVector2(10, 10); }

// Each call advances the clock while the player is dying, so call it once per step.
bool Walker::DyingTooLong(float dt) {
  if (dead_state != 1) return false;
  dying_time += dt;
  return dying_time > kDyingMaxAirTime;
}

void Walker::PlaySound(const GameObject* self, uint32_t sound) {
  if (auto* level = static_cast<Level*>(self->GetLevel())) level->Play(sound, false, -1.0f, 0.0f);
}

bool Walker::KeyHeld(const GameObject* self, uint8_t key) {
  // self must be in a level here, while PlaySound also accepts an object without one. A missing
  // input processor counts as no key pressed.
  InputProcessor* in = static_cast<Level*>(self->GetLevel())->GetInput();
  return in && in->isPressed(key);
}

bool Walker::KeyJustPressed(const GameObject* self, uint8_t key) {
  InputProcessor* in = static_cast<Level*>(self->GetLevel())->GetInput();
  return in && in->isJustPressed(key);
}

// The blink has a period of 0.05 s and starts hidden: 0.01 s after the hit the model is hidden, at
// 0.03 s it is shown.
bool Walker::Visible() const { return !hurted || std::fmod(hurted_time, 0.05f) >= 0.025f; }

float Walker::FacingAngle(float pos_angle, float neg_angle, float dead_angle) const {
  float angle = pos_dir ? pos_angle : neg_angle;
  if (dead_state == 2) {
    // k falls from 1 to 0 over the turn. With a facing angle of 90 and a dead angle of 0, a
    // dead_time of 1/6 s gives k = 0.5 and an angle of 45.
    const float k = dead_time <= 1.0f / 3 ? 1 - 3 * dead_time : 0.0f;
    angle = dead_angle + (angle - dead_angle) * k;
  }
  return angle;
}

void Walker::DrawModel(Renderer* r, float angle) {
  if (!amesh.IsSet()) return;
  ResourceManager& mgr = ResourceManager::GetInstance();
  // A handle resolved elsewhere (a test's catalogue) or never taken draws nothing.
  if (amesh.id >= mgr.GetResCount() ||
      mgr.GetEntry(amesh.id).state == ResourceEntry::kNotLoaded)
    return;
  // The cast gives null for a resource of another class, and nothing is drawn then.
  auto* mesh = dynamic_cast<ZNAnimMesh*>(mgr.Query(amesh.id, ZNRESCLASS_ANIMMESH));
  if (!mesh) return;
  const znVector2 p = Body().pos;
  const znMatrix44 m = znMatrix44::ModelToWorld() * znMatrix44::RotateY(angle) *
                       znMatrix44::Scale(znVector3(0.6f, 0.6f, 0.6f)) *
                       znMatrix44::Translate(znVector3(p.x, p.y - 0.1f, 0));
  if (ovr.is_active)
    RenderAMesh(r, mesh, m, ovr.action, ovr.cur_time);
  else
    RenderAMesh(r, mesh, m, cur_action, action_time);
}

}  // namespace Zarnith

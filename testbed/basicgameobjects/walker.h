#pragma once
// What the platformer's walking players share: the body with its run-time record, the step on
// polylines (ground search, walking, air drift, contacts), the damage clocks, the variables they
// publish for the camera and the HUD, timed messages to the "hud" level, the jump's states with
// their landing and hover sounds, the animation state machine and the drawing of the model. Each
// player keeps its own jumping, its own damage reactions and its own tuning of the clip tables;
// these helpers take the differences as arguments.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/math/vector.h"
#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "engine/object/notifications.h"
#include "engine/render/color.h"
#include "engine/resource/resource.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class InputProcessor;
class Level;
class Renderer;

// SDL scancodes of the players' keys.
enum PlayerKey : uint8_t {
  kKeyFire = 27,   // X
  kKeyJump = 29,   // Z
  kKeyRight = 79,
  kKeyLeft = 80,
  kKeyUp = 82,
};

// Collision-mask bits of the platformer's bodies.
enum BodyMask : uint32_t {
  kMaskSolid = 1,
  kMaskSolidWhenCarrying = 2,  // solid only for a player that carries an enemy
  kMaskGhost = 4,
};

enum AnimStates : int {
  kAnimStand = 0,
  kAnimWalk = 1,
  kAnimRise = 2,
  kAnimFall = 3,
  kAnimHover = 4,
  kAnimDead = 5,
  kAnimSlide = 6,
  kAnimNone = 7,
};
constexpr int kAnimStateCount = 7;

// The clip of each animation state.
struct AnimTable {
  int action[kAnimStateCount];
  float speed[kAnimStateCount];     // frames per second
  float max_time[kAnimStateCount];  // frame the clip holds at; negative: loops freely
  float start_time[kAnimStateCount];
};

// The players' clips share one layout of the model's actions; they differ in the walk's speed
// and in the frame the fall clip holds at.
constexpr AnimTable MakeAnimTable(float walk_speed, float fall_hold) {
  return {
      {0, 1, 2, 2, 3, 4, 5},
      {8, walk_speed, 0, 200, 54, 24, 12},
      {-1, -1, -1, fall_hold, -1, 15, -1},
      {0, 0, 0, 0, 5, 0, 0},
  };
}

// A one-shot clip over the state's own (the landing).
struct AnimationOverlay {
  bool is_active = false;
  int action = 0;
  float cur_time = 0;
  float end_time = 0;
  float speed = 0;
  uint32_t allowed_states = 0;  // bit per AnimStates; the overlay stops once the state's is clear

  template <class V>
  void _enumerate(V& v) {
    v("is_active", is_active);
    v("action", action);
    v("cur_time", cur_time);
    v("end_time", end_time);
    v("speed", speed);
    v("allowed_states", allowed_states);
  }
};

// The sound files of the players, in the order of the platformer's sound table.
struct PlayerSounds {
  static const ResID kFire;
  static const ResID kDeath;
  static const ResID kHover;
  static const ResID kHurt1;
  static const ResID kHurt2;
  static const ResID kThrow;
  static const ResID kJumpOff1;
  static const ResID kJumpOff2;
  static const ResID kJump;
  static const ResID kLand;
  static const ResID kExtraLife;
  static const ResID kFallDown;
};

// Holds one user of each player sound for as long as it lives.
class PlayerSoundUsers {
 public:
  PlayerSoundUsers();
  ~PlayerSoundUsers();
  PlayerSoundUsers(const PlayerSoundUsers&) = delete;
  PlayerSoundUsers& operator=(const PlayerSoundUsers&) = delete;

 private:
  std::vector<uint32_t> ids_;
};

// The "hud" level beside the sender's level, or null.
Level* HudLevel(GameObject* sender);
// Sends to the named object of the "hud" level at once; false when there is none.
bool NotifyHud(GameObject* sender, const char* target, uint32_t code, uint32_t param);
// The same after delay seconds of the sender's level (at once for none), through the level's
// timed events: the "hud" level and its object are looked up when the message falls due.
void NotifyHudAfter(GameObject* sender, float delay, const char* target, uint32_t code,
                    uint32_t param);

// The ground found among the step's contacts.
struct Ground {
  const Collision* contact = nullptr;  // null in the air
  bool steep = false;
};

// Which shapes can hold a player on a steep slope.
enum class SteepRule {
  kAnyShape,       // any contact with a steep normal
  kRoundedTerrain,  // only segments and arcs of a radius above 1e-6
};

// The body and run-time record of a walking player, mixed in beside GameObject. The reflected
// fields are declared by the owner's Describe through DescribeHead and DescribeTail, around the
// owner's own jump (and bullet) records.
class Walker {
 public:
  static constexpr float kGravity = 60.0f;
  static constexpr uint32_t kMaxHp = 5;
  static constexpr float kHurtProtection = 0.75f;
  // A dying player that has not landed within this time dies in the air.
  static constexpr float kDyingMaxAirTime = 2.0f;
  // The jump: its speed, and the lift while the key is held.
  static constexpr float kJumpSpeed = 20.0f;
  static constexpr float kLift = 70.0f;
  // Of the body.
  static constexpr float kRadius = 1.5f;

  enum JumpState : uint32_t { kGrounded = 0, kRising = 1, kAirborne = 2, kHover = 3 };

  // What the players' jump records share; each adds its own fields and their persisted order.
  struct JumpRecord {
    uint32_t state = kGrounded;
    float t = 0;
    bool disable_sounds = false;
    void* hover_channel = nullptr;  // the looping hover sound while it plays
    GameObject* owner = nullptr;

    // To state s with its time from 0: the landing sound on the way into the ground, the hover
    // sound stopped on the way out of the hover. False when the record is in s already.
    bool SetState(uint32_t s);
    void StopHoverSound();
  };

  Walker();
  virtual ~Walker() = default;

  Physical& Body() { return cs.phys; }
  const Physical& Body() const { return cs.phys; }

  // ---- one step ----------------------------------------------------------------------------
  // A player's step is BeginStep, its own jumping (and more), the damage and contact helpers,
  // then EndStep.
  //
  // The clock, the walk command w, the fall, the contacts and the walk on the
  // ground found among them (hold_still zeroes the kept speed), or the drift in the air. The
  // ground returned points into contacts.
  Ground BeginStep(GameObject* self, float dt, SteepRule rule, bool hold_still,
                   std::vector<Collision>& contacts, int& w);
  // The camera variables, the animation state (hovering: the jump is in its hover state), the
  // kept ground speed, the debug text, the hud variables and the clip.
  void EndStep(GameObject* self, const Ground& g, int w, bool hovering, const std::string& stones,
               const AnimTable& table, float dt);

  // ---- the parts of a step, in the order a player runs them ------------------------------
  // -1, 0 or +1 from the arrows (left wins); facing follows. 0 while controls are off.
  int ReadWalkCommand(InputProcessor* in);
  // Moves by the velocity, then gravity.
  void Fall(float dt);
  // Every contact of the body in its layer's world; each one's own shape must be the body's.
  std::vector<Collision> Contacts(GameObject* self);
  // The first ground contact: solid, below the body and approaching it, not a wall. Sets
  // "midair", and the facing on a steep slope.
  Ground FindGround(const std::vector<Collision>& contacts, SteepRule rule);
  // Walks along the ground: the stood-on notice, the speed along the ground (landing clamp,
  // braking, rest speed of slopes, input, soft limits). hold_still zeroes the kept speed.
  void WalkOnGround(GameObject* self, const Ground& g, int w, bool hold_still, float dt);
  // Air damping towards the level's flow and the walk's push.
  void DriftInAir(Level* level, int w, float dt);
  // Enemy touches and the hurt and dead clocks; hurt() runs for the first deep enemy touch of
  // an alive, unprotected player.
  template <class F>
  void StepDamage(const std::vector<Collision>& contacts, float dt, F&& hurt);
  // Ghost contacts go to the handlers, solid ones are resolved unless sunk into (then passed
  // through until they part). solid_mask: the mask bits that block this step.
  // on_target(contact) for a target, on_pit() for a ghost polyline.
  template <class OnTarget, class OnPit>
  void HandleContacts(GameObject* self, std::vector<Collision>& contacts, uint32_t solid_mask,
                      OnTarget&& on_target, OnPit&& on_pit);
  // Standing still at a target's centre with the up key: may the level be cleared.
  bool CanClearAt(const Collision& target, bool standing, InputProcessor* in) const;
  // Titles at once and after 0.05 s, the shade after shade_delay, the sound fade-out and the
  // cleared state; controls go off.
  void ClearLevel(GameObject* self, float shade_delay, float fade_delay, float state_delay);
  // "camtgt" and "cam_midair" of the level.
  void PublishCamera(GameObject* self);
  // Chooses "anim_state"; hovering: the jump is in its hover state.
  void SelectAnimState(bool steep, bool hovering, int w);
  // Ends the step's movement bookkeeping: "old_midair", and on ground the kept speed along it.
  void KeepGroundSpeed(const Ground& g);
  // One line each of the body's state to the level's debug text.
  void PrintDebug(Level* level);
  // Engine "hud_hp", and the "hud" level's "hud_dreamstones".
  void PublishHud(GameObject* self, const std::string& stones);
  // Advances the state's clip and the overlay.
  void AdvanceAnimation(const AnimTable& table, float dt);

  // ---- damage and health ----------------------------------------------------------------
  // A hit that the caller checked may be taken: a point of health goes; the last one starts
  // dying with the death sound, any other plays a hurt sound and protects for a while. The
  // player is knocked back either way. True when the hit was fatal.
  bool TakeHit(GameObject* self);
  // Dying: the sound, controls off, waiting to land.
  void BeginDying(GameObject* self, uint32_t sound);
  // The lost level of a player without lives left: the shade after 1 s, the sound fading out
  // from 1 s, the level's state 2 after 3 s.
  void ScheduleLostLevel(GameObject* self);
  // Lives in the level's global state, the extra-life sound and the "hud" level's lives shown.
  void GainLives(GameObject* self, int64_t lives);
  // Takes a point of health; true when that was the last one (never wraps below 0).
  bool LoseHealth();
  // Adds health up to the maximum, whatever the amount.
  void AddHealth(uint32_t amount);
  // Thrown up and away from the facing.
  void KnockBack();
  // Counts the time a dying player spends before it lands; true once it is too long.
  bool DyingTooLong(float dt);

  // ---- services --------------------------------------------------------------------------
  // A sound of the player through its level, once, at its own volume.
  static void PlaySound(const GameObject* self, uint32_t sound);
  static bool KeyHeld(const GameObject* self, uint8_t key);
  static bool KeyJustPressed(const GameObject* self, uint8_t key);

  // ---- drawing ---------------------------------------------------------------------------
  // False during the hidden half of the hurt blink.
  bool Visible() const;
  // The facing angle, turned towards dead_angle within 1/3 s of death.
  float FacingAngle(float pos_angle, float neg_angle, float dead_angle) const;
  // The model at the body position, in the overlay's clip while it plays.
  void DrawModel(Renderer* r, float angle);

  // ---- reflected fields ------------------------------------------------------------------
  VIColor color{};
  znVector2 start_pos;
  PHSphere cs;
  bool old_midair{};
  bool midair = false;
  bool pos_dir{};
  bool hurted = false;
  float hurted_time = 0;
  uint32_t hp{};
  bool was_updated = false;
  bool disable_controls = false;
  uint32_t dead_state = 0;  // 0 alive, 1 dying, 2 dead
  float dead_time = 0;
  float time = 0;
  AnimStates anim_state{};
  AnimStates anim_state_old{};
  int cur_action = 0;
  float action_time = 0;
  AnimationOverlay ovr;
  GOResource amesh;

  // ---- run-time only ---------------------------------------------------------------------
  float ground_speed = 0;
  std::set<CollisionShape*> coll_ignore;
  float dying_time = 0;

 protected:
  // "color", "start_pos", "cs", "old_midair", "midair".
  template <class C>
  void DescribeHead(C* owner);
  // "pos_dir" to "amesh"; default_mesh is the player's own model.
  template <class C>
  void DescribeTail(C* owner, const char* default_mesh);
  // An editor's move: the body there, at rest.
  void MoveBodyTo(const znVector2& p);
  // Puts the body at "start_pos", still and ghost, owned by self; no contacts are passed through.
  void PlaceBody(GameObject* self, float radius);
  // A run-time sub-record's state beyond last_state, or its time no number, back to state 0 at
  // time 0 with a line on standard error.
  static void SanitizeRecord(const char* who, const char* field, uint32_t& state, float& t,
                             uint32_t last_state);
  // Run-time fields out of range (from an editor or a saved state) back to their starting
  // values, each with a line on standard error. The body stays the player's: owned by self, a
  // ghost of mass 1, at a finite place; radius is its size when the record gives none that fits.
  void SanitizeRunState(GameObject* self, const char* who, float radius);

 private:
  static const Json::Value& DefaultSphere();
};

// ---- templates ------------------------------------------------------------------------------

template <class F>
void Walker::StepDamage(const std::vector<Collision>& contacts, float dt, F&& hurt) {
  if (hurted) {
    hurted_time += dt;
    if (hurted_time > kHurtProtection) hurted = false;
  } else if (dead_state == 0) {
    for (const Collision& c : contacts)
      if (c.Depth() < -0.2f && c.a->body->owner && c.a->body->owner->Is("enemy")) {
        hurt();
        break;
      }
  }
  if (dead_state == 2) dead_time += dt;
}

template <class OnTarget, class OnPit>
void Walker::HandleContacts(GameObject* self, std::vector<Collision>& contacts,
                            uint32_t solid_mask, OnTarget&& on_target, OnPit&& on_pit) {
  std::set<CollisionShape*> ignore;
  for (Collision& c : contacts) {
    Physical& other = *c.a->body;
    if (other.mask & kMaskGhost) {
      GameObject* o = other.owner;
      if (!o) continue;
      if (o->Is("collectible")) {
        self->SendNotification(o, kNotifyCollect, 0);
        continue;
      }
      const int id = o->GetId();
      if (id == TypeId::kTarget)
        on_target(static_cast<const Collision&>(c));
      else if (id == TypeId::kPolyline)
        on_pit();
      continue;
    }
    if (!(c.Depth() < 0) || !(other.mask & solid_mask)) continue;
    if (c.Depth() < -1.0f || coll_ignore.count(c.a)) {
      ignore.insert(c.a);
      continue;
    }
    ResolveCollision(c, false);
  }
  coll_ignore.swap(ignore);
}

template <class C>
void Walker::DescribeHead(C* owner) {
  owner->AddField("color", &Walker::color, false, ColorWhite);
  owner->AddField("start_pos", &Walker::start_pos, false, znVector2(0, 0), kFieldTranslatable);
  owner->AddField("cs", &Walker::cs, true, DefaultSphere());
  owner->AddField("old_midair", &Walker::old_midair, true, true);
  owner->AddField("midair", &Walker::midair, true, false);
}

template <class C>
void Walker::DescribeTail(C* owner, const char* default_mesh) {
  owner->AddField("pos_dir", &Walker::pos_dir, true, true);
  owner->AddField("hurted", &Walker::hurted, true, false);
  owner->AddField("hurted_time", &Walker::hurted_time, true, 0.0f);
  owner->AddField("hp", &Walker::hp, true, 5u);
  owner->AddField("was_updated", &Walker::was_updated, true, false);
  owner->AddField("disable_controls", &Walker::disable_controls, true, false);
  owner->AddField("dead_state", &Walker::dead_state, true, 0u);
  owner->AddField("dead_time", &Walker::dead_time, true, 0.0f);
  owner->AddField("time", &Walker::time, true, 0.0f);
  owner->AddField("anim_state", &Walker::anim_state, true, kAnimStand);
  owner->AddField("anim_state_old", &Walker::anim_state_old, true, kAnimNone);
  owner->AddField("cur_action", &Walker::cur_action, true, 0);
  owner->AddField("action_time", &Walker::action_time, true, 0.0f);
  owner->AddField("ovr", &Walker::ovr, true, AnimationOverlay());
  owner->AddField("amesh", &Walker::amesh, false, Json::Value(default_mesh), 5u);
}

}  // namespace Zarnith

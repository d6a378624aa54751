/*
 * Runs the player as two state machines on one body: ji for jumping and hovering, wbi for the wind
 * bullet that catches, carries and throws an enemy. Update gathers contacts, steps ji, then wbi,
 * and only then applies damage and contacts. The machines read each other: hovering needs an idle
 * bullet, and a jump pressed in mid-air kicks off a carried enemy. dead_state goes from 0 through
 * 1 while dying to 2 once the death is handled, and LoadState puts the player back at the respawn
 * point kept in level variables.
 */
#include "testbed/basicgameobjects/player.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/collision/world.h"
#include "engine/input/input.h"
#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/util/random.h"
#include "engine/util/uvquad.h"
#include "testbed/basicgameobjects/var_names.h"

namespace Zarnith {

const AnimTable kPlayerAnimTable = MakeAnimTable(72, 39);

namespace {

constexpr float kBulletRange = 6.0f;
constexpr float kBulletHalfTime = 0.1f;
// Also the radius of the quarter circle the enemy swings through before a throw.
constexpr float kCarryHeight = 1.5f;
constexpr float kThrowSpeed = 20.0f;
constexpr float kCasterRadius = 1.25f;
// The wind bullet's picture in the particle atlas, flying towards +u, and its half size.
const UVQuad kGustUV{{{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.75f}, {0.25f, 0.75f}}};
constexpr float kGustHalfSize = 1.4f;

}  // namespace

// ---- jump record ----------------------------------------------------------------------------

void GOPlayerCharacter::JumpInfo::SetState(uint32_t s) {
  // The base call stands first so that the state changes even when the sound is skipped.
  if (!JumpRecord::SetState(s) || s != kHover || !owner || disable_sounds) return;
  if (auto* level = static_cast<Level*>(owner->GetLevel()))
    hover_channel = level->Play(PlayerSounds::kHover, true, -1.0f, 0.0f);
}

// ---- life cycle -----------------------------------------------------------------------------

GOPlayerCharacter::GOPlayerCharacter() { gust_tex_.Set("data/textures/particles.png", ZNRESCLASS_TEXTURE); }

// Pairs with the registration in InitGO; without it the shadow code would keep a dangling pointer.
GOPlayerCharacter::~GOPlayerCharacter() { UnregisterShadowyObject(this); }

bool GOPlayerCharacter::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOPlayerCharacter");
  DescribeHead(this);
  AddField("ji", &GOPlayerCharacter::ji, true, JumpInfo());
  AddField("wbi", &GOPlayerCharacter::wbi, true, WindBulletInfo());
  DescribeTail(this, "data/welmio.zna");
  return true;
}

bool GOPlayerCharacter::InitStatic() {
  // A reload lets go of what the run held.
  LetGoOfCarried();
  // Must come before anything replaces ji, which holds the channel of the running sound.
  ji.StopHoverSound();
  if (!GameObject::InitStatic()) return false;
  PlaceBody(this, kRadius);
  if (level) InitGO();
  return true;
}

bool GOPlayerCharacter::InitDynamic() {
  ji.owner = this;
  // Both records are checked before the first step, because the switches in Update fail on a state
  // they do not know.
  SanitizeRecord("GOPlayerCharacter", "ji", ji.state, ji.t, kHover);
  SanitizeRecord("GOPlayerCharacter", "wbi", wbi.state, wbi.t, kThrowing);
  SanitizeRunState(this, "GOPlayerCharacter", kRadius);
  return true;
}

void GOPlayerCharacter::InitGO() {
  Lev()->SetVariable(VarName::kRespawnX, Body().pos.x);
  // The variables name a point 1.5 below the body's centre, and LoadState adds it back: a body at
  // y = 4 stores 2.5 and returns to 4. The start position thus serves as the first respawn point.
  Lev()->SetVariable(VarName::kRespawnY, Body().pos.y - 1.5f);
  RegisterShadowyObject(this);
}

void GOPlayerCharacter::DynamicMoveTo(const znVector2& p) { MoveBodyTo(p); }

// Nothing is written, since LoadState rebuilds the player from defaults and the respawn variables
// and never reads its stream.
void GOPlayerCharacter::SaveState(WriteStream*, uint32_t) {}

void GOPlayerCharacter::LoadState(ReadStream*, uint32_t mode) {
  ZN_CHECK_MSG(mode == 0, "mode == 0");
  ji.StopHoverSound();
  ji = JumpInfo();
  // A fresh JumpInfo does not know its owner, and without one SetState plays no hover sound.
  ji.owner = this;
  // The enemy has to be told before wbi is overwritten, or the pointer to it would be lost.
  LetGoOfCarried();
  wbi = WindBulletInfo();
  Level* lev = Lev();
  const znVector2 at(lev->GetVariableF(VarName::kRespawnX), lev->GetVariableF(VarName::kRespawnY) + 1.5f);
  // A respawn point from level data that is no number would spread into the whole body.
  if (std::isfinite(at.x) && std::isfinite(at.y)) Body().pos = at;
  old_midair = true;
  ground_speed = 0;
  pos_dir = true;
  was_updated = false;
  hurted = false;
  hp = kMaxHp;
  disable_controls = false;
  dead_state = 0;
  dying_time = 0;
  anim_state = kAnimStand;
  anim_state_old = kAnimNone;
  cur_action = 0;
  action_time = 0;
  time = 0;
}

// ---- step -----------------------------------------------------------------------------------

void GOPlayerCharacter::Update(float dt) {
  Level* lev = Lev();
  std::vector<Collision> contacts;
  int w = 0;
  const Ground ground = BeginStep(this, dt, SteepRule::kAnyShape,
                                  wbi.state == kFlying || disable_controls, contacts, w);
  ProcessJumping(dt);
  ProcessWindBullet(dt);
  StepDamage(contacts, dt, [this] { Hurt(); });
  // Read after ProcessWindBullet, so a catch made in this step already counts. The extra mask ends
  // as soon as a throw begins.
  const uint32_t solid = kMaskSolid | (wbi.state == kCarrying ? kMaskSolidWhenCarrying : 0u);
  HandleContacts(
      this, contacts, solid,
      [this, lev](const Collision& target) {
        if (CanClearAt(target, ji.state == kGrounded, lev->GetInput()))
          ClearLevel(this, 0.5f, 0.0f, 3.5f);
      },
      [this] { FallDown(); });
  EndStep(this, ground, w, ji.state == kHover,
          std::to_string(lev->GetGlobalState().GetVariableI(VarName::kDreamStones)), kPlayerAnimTable, dt);
}

void GOPlayerCharacter::ProcessJumping(float dt) {
  // Disabled controls read as a released key, which also ends a rise or a hover under way.
  const bool held = !disable_controls && KeyHeld(this, kKeyJump);
  const bool pressed = !disable_controls && KeyJustPressed(this, kKeyJump);
  // Over a pit there may be no ground to land on.
  if (DyingTooLong(dt)) HandOverToDead();
  switch (ji.state) {
    case kRising:
      if (!midair) {
        ji.SetState(kGrounded);
      } else if (held) {
        // Holding the key adds lift for the first 0.3 s, coasts until 0.35 s and then turns into a
        // hover if the bullet is idle. can_hover needs no test, as both ways into kRising set it.
        if (ji.t < 0.3f)
          Body().ApplyAcceleration(znVector2(0, kLift), dt);
        else if (ji.t >= 0.35f && wbi.state == kIdle)
          ji.SetState(kHover);
      } else {
        ji.SetState(kAirborne);
      }
      break;
    case kGrounded:
      // A dying player is handed over on landing. If the dying time ran out just above, dead_state
      // is already 2 and no second life is taken.
      if (dead_state == 1) HandOverToDead();
      ji.can_hover = true;
      if (midair) {
        ji.SetState(kAirborne);
      } else if (pressed) {
        ji.SetState(kRising);
        Body().vel.y += kJumpSpeed;
        PlaySound(this, PlayerSounds::kJump);
      }
      break;
    case kAirborne:
      if (!midair) {
        ji.SetState(kGrounded);
      } else if (pressed) {
        // The same key does two things in the air: with an idle bullet it spends the hover, with a
        // carried enemy it jumps off it.
        if (wbi.state == kIdle && ji.can_hover)
          ji.SetState(kHover);
        else if (wbi.state == kCarrying && wbi.t > 0.01f)
          JumpOffCarried();
      }
      break;
    case kHover: {
      if (!midair) {
        ji.SetState(kGrounded);
      } else if (ji.t > 0.75f || !held || wbi.state != kIdle) {
        // A hover that ends in the air cannot be repeated until the player lands, is hurt or jumps
        // off an enemy.
        ji.can_hover = false;
        ji.SetState(kAirborne);
      }
      const float fy = Lev()->GetFlow(Body().pos).y;
      // Keeps 60 % of the speed relative to the flow: in still air a fall of -10 becomes -6, then
      // -3.6. This also runs in the step that leaves the hover.
      Body().vel.y = fy + (Body().vel.y - fy) * 0.6f;
      break;
    }
    default:
      ZN_FAIL("!\"ji: unknown state!\"");
  }
  ji.t += dt;
}

void GOPlayerCharacter::JumpOffCarried() {
  ji.SetState(kRising);
  float& vy = Body().vel.y;
  // Damps a fall so that the jump still carries: -10 becomes -3 before kJumpSpeed is added. A
  // rising body keeps its full speed.
  if (vy < 0) vy *= 0.3f;
  vy += kJumpSpeed;
  ji.can_hover = true;
  IMoo* moo = wbi.moo;
  // The record is cleared before Throw, so a call back into this owner finds nothing carried.
  SetBullet(kIdle);
  wbi.moo = nullptr;
  if (moo) moo->Throw(znVector2(0, -kThrowSpeed));
  PlaySound(this, RndI(2) == 0 ? PlayerSounds::kJumpOff2 : PlayerSounds::kJumpOff1);
}

// ---- wind bullet ----------------------------------------------------------------------------

void GOPlayerCharacter::SetBullet(uint32_t state) {
  wbi.state = state;
  wbi.t = 0;
}

void GOPlayerCharacter::ProcessWindBullet(float dt) {
  const bool fire = !disable_controls && KeyJustPressed(this, kKeyFire);
  switch (wbi.state) {
    case kIdle:
      if (fire && wbi.t > 0.1f) {
        SetBullet(kFlying);
        wbi.dir = pos_dir ? znVector2(1, 0) : znVector2(-1, 0);
        wbi.fired_from = Body().pos;
        wbi.fired_to = Body().pos + wbi.dir * kBulletRange;
        wbi.pos = Body().pos;
        PlaySound(this, PlayerSounds::kFire);
      }
      break;
    case kFlying:
      FlyBullet();
      break;
    case kCarrying:
      if (fire && wbi.t > 0.01f) {
        SetBullet(kThrowing);
        wbi.throw_dir = pos_dir;
        PlaySound(this, PlayerSounds::kThrow);
      }
      break;
    case kThrowing:
      if (wbi.t <= 0.1f) {
        // Swings the enemy from overhead to the side in 0.1 s: at t = 0 the offset is (0, 1.5), at
        // 0.05 about (1.06, 1.06) and at 0.1 it is (1.5, 0), mirrored for a throw to the left.
        const float a = (1 - wbi.t / 0.1f) * kPi / 2;
        const float x = kCarryHeight * std::cos(a);
        wbi.moo_infl_vect = znVector2(wbi.throw_dir ? x : -x, kCarryHeight * std::sin(a));
      } else {
        // Released only after the swing, with the pointer copied because wbi is cleared before the
        // call.
        IMoo* moo = wbi.moo;
        SetBullet(kIdle);
        wbi.moo = nullptr;
        if (moo) moo->Throw(znVector2(wbi.throw_dir ? kThrowSpeed : -kThrowSpeed, 0));
      }
      break;
    default:
      ZN_FAIL("!\"wbi: unknown state!\"");
  }
  wbi.t += dt;
}

void GOPlayerCharacter::FlyBullet() {
  if (wbi.t > 2 * kBulletHalfTime) {
    SetBullet(kIdle);
    return;
  }
  const float k = wbi.t / kBulletHalfTime;
  // Flies out from the firing point but returns to wherever the player is now. Both halves meet at
  // k = 1, where the sine is 1 and either base gives fired_to. Fired right from x = 0, the bullet
  // is at about 4.24 after 0.05 s and at 6 after 0.1 s.
  const znVector2 base = k <= 1 ? wbi.fired_from : Body().pos;
  wbi.pos = base + (wbi.fired_to - base) * std::sin(k * kPi / 2);

  // The bullet has no body of its own in the world; this probe lives for one query and stands
  // second in each contact.
  PHSphere probe(nullptr, kMaskGhost, 1.0f, wbi.pos, 0.3f, 0.05f);
  CSWrapper wrapped(&probe);
  const std::vector<Collision> hits =
      Lev()->GetWorld(static_cast<uint32_t>(layer))->DetectCollisions(&wrapped, kMaskGhost);
  for (const Collision& c : hits) {
    ZN_CHECK(c.b == &probe);
    GameObject* o = c.a->body->owner;
    if (!o) continue;
    auto* hittable = dynamic_cast<IHittable*>(o);
    // The player is hittable too, so its own bullet must pass it by.
    if (hittable && o != this) {
      // A refused hit does not stop the bullet; the next contact gets its turn.
      if (!hittable->Hit(wbi.dir, this)) continue;
      SetBullet(kIdle);
      return;
    }
    if (!o->Is("moo")) continue;
    auto* moo = dynamic_cast<IMoo*>(o);
    if (!moo) continue;
    if (moo->HitWB(this, wbi.dir)) {
      wbi.moo = moo;
      // Held straight overhead, the same offset from which a throw begins its swing.
      wbi.moo_infl_vect = znVector2(0, kCarryHeight);
      SetBullet(kCarrying);
    } else if (o->Is("enemy")) {
      // A spike ball: the wind ends on it.
      SetBullet(kIdle);
    } else {
      // What is left where an enemy burst is drawn as nothing; the wind goes on through it.
      continue;
    }
    return;
  }
}

// Tells the enemy first, then clears the record itself, so the result does not depend on OwnerLost
// calling MooLost. Does nothing when no enemy is held.
void GOPlayerCharacter::LetGoOfCarried() {
  if (!wbi.moo) return;
  IMoo* moo = wbi.moo;
  moo->OwnerLost();
  MooLost(moo);
}

// wbi.moo is a bare pointer, so an enemy that goes away while carried must report here before the
// player uses it again.
void GOPlayerCharacter::MooLost(IMoo*) {
  wbi.state = kIdle;
  wbi.t = 0;
  wbi.moo = nullptr;
}

std::pair<znVector2, znVector2> GOPlayerCharacter::GetPivotData(IMoo*) {
  return {Body().pos + wbi.moo_infl_vect, Body().pos};
}

// ---- damage and death -----------------------------------------------------------------------

bool GOPlayerCharacter::Hit(const znVector2&, GameObject*) {
  // Refusing the hit while hurt or dying lets a bullet fly on, as FlyBullet goes by this result.
  if (dead_state != 0 || hurted) return false;
  Hurt();
  return true;
}

void GOPlayerCharacter::Hurt() {
  if (TakeHit(this)) {
    ji.disable_sounds = true;
    // An enemy is held in both of these states, so both have to release it.
    if (wbi.state == kCarrying || wbi.state == kThrowing) LetGoOfCarried();
  }
  // A hit breaks off any jump or hover but gives the hover back, so the player can still catch the
  // fall.
  ji.SetState(kAirborne);
  ji.can_hover = true;
}

void GOPlayerCharacter::FallDown() {
  // Keeps a pit from restarting a death already in progress.
  if (dead_state != 0) return;
  hp = 0;
  // Dying until it lands; with nothing below, the dying time runs out instead.
  StartDying(PlayerSounds::kFallDown);
}

void GOPlayerCharacter::StartDying(uint32_t sound) {
  BeginDying(this, sound);
  ji.disable_sounds = true;
}

void GOPlayerCharacter::HandOverToDead() {
  dead_state = 2;
  dead_time = 0;
  Level* lev = Lev();
  MapDictionary& global = lev->GetGlobalState();
  const int32_t lives = global.GetVariableI(VarName::kLives);
  // Lives are counted before the loss: with 1 left the player respawns and holds 0, and only the
  // next death loses the level.
  if (lives < 1) {
    ScheduleLostLevel(this);
    return;
  }
  global.SetVariable(VarName::kLives, lives - 1);
  // Fade to black, respawn, fade back in.
  NotifyHudAfter(this, 1.0f, "shade", kNotifyShadeTo, 255);
  // Timed to the end of the fade-out, so the jump to the respawn point happens behind the shade,
  // which is lifted at the same moment.
  lev->AddLoadStateEvent(2.0f);
  NotifyHudAfter(this, 2.0f, "shade", kNotifyShadeTo, 0);
  NotifyHudAfter(this, 2.0f, "hud_lives", kNotifyHudShowFor, 2000);
  NotifyHudAfter(this, 2.0f, "hud_lives_bg", kNotifyHudShowFor, 2000);
}

// ---- collecting -----------------------------------------------------------------------------

void GOPlayerCharacter::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  switch (code) {
    case kNotifyAddHealth:
      AddHealth(param);
      break;
    case kNotifyAddCollected: {
      if (!level) return;
      MapDictionary& global = Lev()->GetGlobalState();
      // Widened to 64 bits because a large param could overflow a 32-bit sum.
      int64_t n = static_cast<int64_t>(global.GetVariableI(VarName::kDreamStones)) + param;
      if (n > 99) {
        // Each full hundred becomes a life and the rest stays: 95 + 10 gives one life and leaves
        // 5, 95 + 210 gives three and leaves 5.
        GainLives(this, n / 100);
        n %= 100;
      }
      global.SetVariable(VarName::kDreamStones, static_cast<int32_t>(n));
      break;
    }
    default:
      GameObject::ProcessNotification(sender, code, param);
  }
}

// ---- drawing --------------------------------------------------------------------------------

void GOPlayerCharacter::DeclareShadowyItems(IShadowProcessor* processor) {
  ShadowItem item;
  item.type = ShadowItem::kCaster;
  item.x = Body().pos.x;
  item.y = Body().pos.y;
  item.r = kCasterRadius;
  processor->AddItem(item);
}

void GOPlayerCharacter::Render(Renderer* r) {
  // Drawn ahead of the Visible() test, so the bullet still shows in frames that leave out the
  // player.
  if (wbi.state == kFlying) {
    const float x = wbi.pos.x, y = wbi.pos.y, z = -0.2f;
    // The diamond alone is a speck on screen: a gust round it shows where the bullet went,
    // and where it stopped short on something it could not catch.
    const znVector2 heading = wbi.t <= kBulletHalfTime ? wbi.dir : -wbi.dir;
    r->SetParticleTexture(gust_tex_);
    RenderParticle(r, znVector3(x, y, z), kGustHalfSize, kGustHalfSize, kGustUV, ColorWhite, heading);
    const VertexC centre{x, y, z, VIColorRGB(255, 192, 128)};
    const VertexC right{x + 0.5f, y, z, ColorBlack}, top{x, y + 0.3f, z, ColorBlack},
        left{x - 0.5f, y, z, ColorBlack}, bottom{x, y - 0.3f, z, ColorBlack};
    r->Triangle(centre, right, top);
    r->Triangle(centre, top, left);
    r->Triangle(centre, left, bottom);
    r->Triangle(centre, bottom, right);
  }
  if (!Visible()) return;
  DrawModel(r, FacingAngle(2 * kPi, kPi, 1.5f * kPi));
}

// ---- services -------------------------------------------------------------------------------

Level* GOPlayerCharacter::Lev() const { return static_cast<Level*>(level); }


}  // namespace Zarnith

/*
 * Runs a player that jumps and hovers. Update goes in a fixed order: BeginStep gathers the
 * contacts, ProcessJumping moves the jump state on, damage and contacts are handled, and EndStep
 * finishes with the resulting state. Hits and pits therefore change ji after this step's jump
 * logic, which sees them in the next step. Death takes dead_state from 1, while dying, to 2 in
 * HandOverToDead, reached by landing or by running out of dying time.
 */
#include "testbed/zidu/tarvelle.h"

#include <string>
#include <vector>

#include "engine/level/level.h"
#include "engine/object/notifications.h"

namespace Zarnith {

// A slower walk than the player's, and a fall clip that ends at frame 13.
const AnimTable kTarvelleAnimTable = MakeAnimTable(24, 13);

namespace {

constexpr float kLiftTime = 0.3f;
// Each held step of a hover: damping towards the flow, then this much climb.
constexpr float kHoverDamping = 0.6f;
constexpr float kHoverClimb = 3.0f;
constexpr uint32_t kLivesPer = 100;

}  // namespace

// ---- life cycle -----------------------------------------------------------------------------

bool GOTarvelle::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOTarvelle");
  DescribeHead(this);
  AddField("ji", &GOTarvelle::ji, true, JumpInfo());
  DescribeTail(this, "data/zidu/tarvelle.zna");
  return true;
}

bool GOTarvelle::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  PlaceBody(this, kRadius);
  return true;
}

bool GOTarvelle::InitDynamic() {
  // The owner is not among the fields JumpInfo enumerates, so it is set here; the state is checked
  // because ProcessJumping fails on one it does not know.
  ji.owner = this;
  SanitizeRecord("GOTarvelle", "ji", ji.state, ji.t, kHover);
  SanitizeRunState(this, "GOTarvelle", kRadius);
  return true;
}

void GOTarvelle::DynamicMoveTo(const znVector2& p) { MoveBodyTo(p); }

// ---- step -----------------------------------------------------------------------------------

void GOTarvelle::Update(float dt) {
  auto* lev = static_cast<Level*>(level);
  std::vector<Collision> contacts;
  int w = 0;
  const Ground ground =
      BeginStep(this, dt, SteepRule::kRoundedTerrain, disable_controls, contacts, w);
  ProcessJumping(dt);
  StepDamage(contacts, dt, [this] { Hurt(); });
  HandleContacts(
      this, contacts, kMaskSolid,
      [this, lev](const Collision& target) {
        if (CanClearAt(target, ji.state == kGrounded, lev->GetInput()))
          ClearLevel(this, 2.5f, 1.0f, 5.0f);
      },
      [this] { FallDown(); });
  EndStep(this, ground, w, ji.state == kHover, std::to_string(stones_), kTarvelleAnimTable, dt);
}

void GOTarvelle::ProcessJumping(float dt) {
  // With controls disabled the key counts as released, which ends a lift or a hover.
  const bool held = !disable_controls && KeyHeld(this, kKeyJump);
  const bool pressed = !disable_controls && KeyJustPressed(this, kKeyJump);
  // Over a pit there may be no ground to land on.
  if (DyingTooLong(dt)) HandOverToDead();
  znVector2& v = Body().vel;
  switch (ji.state) {
    case kRising:
      if (!midair)
        ji.SetState(kGrounded);
      else if (held && ji.t < kLiftTime)
        Body().ApplyAcceleration(znVector2(0, kLift), dt);
      else
        ji.SetState(kAirborne);
      break;
    case kGrounded:
      if (dead_state == 1) HandOverToDead();
      if (midair) {
        ji.SetState(kAirborne);
      } else if (pressed) {
        ji.SetState(kRising);
        v.y += kJumpSpeed;
        PlaySound(this, PlayerSounds::kJump);
      }
      break;
    case kAirborne:
      // Landing is tested first. A key still held once the speed turns downward starts the hover,
      // so one long press leads from the jump into it.
      if (!midair)
        ji.SetState(kGrounded);
      else if (held && v.y < 0)
        ji.SetState(kHover);
      break;
    case kHover:
      if (!midair) {
        ji.SetState(kGrounded);
      } else if (held) {
        const float fy = static_cast<Level*>(level)->GetFlow(Body().pos).y;
        // Relative to the flow the speed tends to 3 / (1 - 0.6) = 7.5: in still air -5 becomes 0,
        // then 3, then 4.8. This runs once per step whatever dt is.
        v.y = fy + (v.y - fy) * kHoverDamping + kHoverClimb;
      } else {
        ji.SetState(kAirborne);
      }
      break;
    default:
      ZN_FAIL("!\"ji: unknown state!\"");
  }
  ji.t += dt;
}

// ---- damage and death -----------------------------------------------------------------------

void GOTarvelle::Hurt() {
  if (TakeHit(this)) ji.disable_sounds = true;
  // If it is still on the ground, ProcessJumping makes it grounded again in the next step.
  ji.SetState(kAirborne);
}

void GOTarvelle::FallDown() {
  // Further contacts with the pit while dying must not begin the dying again.
  if (dead_state != 0) return;
  hp = 0;
  BeginDying(this, PlayerSounds::kFallDown);
  // Dying until it lands; with nothing below, the dying time runs out instead.
  ji.disable_sounds = true;
}

void GOTarvelle::HandOverToDead() {
  dead_state = 2;
  dead_time = 0;
  ScheduleLostLevel(this);
}

// ---- collecting -----------------------------------------------------------------------------

void GOTarvelle::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  switch (code) {
    case kNotifyAddHealth:
      AddHealth(param);
      break;
    case kNotifyAddCollected: {
      if (!level) return;
      // Added in 64 bits so that a large param cannot wrap: 95 + 230 = 325 gives 3 lives and
      // leaves 25.
      const uint64_t stones = static_cast<uint64_t>(stones_) + param;
      if (stones >= kLivesPer) GainLives(this, static_cast<int64_t>(stones / kLivesPer));
      stones_ = static_cast<uint32_t>(stones % kLivesPer);
      break;
    }
    default:
      GameObject::ProcessNotification(sender, code, param);
  }
}

// ---- drawing --------------------------------------------------------------------------------

void GOTarvelle::Render(Renderer* r) {
  if (!Visible()) return;
  DrawModel(r, FacingAngle(kPi, 0, kPi / 2));
}

}  // namespace Zarnith

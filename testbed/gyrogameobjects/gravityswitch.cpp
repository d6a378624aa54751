/*
 * Turns a level's gravity to one of four fixed directions when touched, and draws itself according
 * to the direction in force. The switch keeps no on or off state: GetDir compares the level's
 * gravity vector with the direction table, and both the touch handler and Render go by its answer.
 * Switches of one level therefore stay in step through that vector alone.
 */
#include "testbed/gyrogameobjects/gravityswitch.h"

#include <cmath>

#include "engine/level/level.h"
#include "engine/render/sprite.h"
#include "engine/resource/resource.h"
#include "testbed/basicgameobjects/spheres.h"
#include "testbed/gyrogameobjects/gyro_common.h"
#include "testbed/gyrogameobjects/var_names.h"

namespace Zarnith {

namespace {

// Indexed by dir; each entry is the one before it turned a quarter, so the lowest bit tells
// horizontal from vertical.
const znVector2 kDirs[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};

}  // namespace

GOGravitySwitch::GOGravitySwitch() = default;
GOGravitySwitch::~GOGravitySwitch() = default;

// The mask wraps instead of failing: 5 gives entry 1, and kNoDir gives entry 3, so a caller must
// test for kNoDir first.
znVector2 GOGravitySwitch::DirVector(uint32_t d) { return kDirs[d & 3]; }

bool GOGravitySwitch::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOGravitySwitch");
  AddField("pos", &GOGravitySwitch::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("z", &GOGravitySwitch::z, false, 0.0f);
  AddField("dir", &GOGravitySwitch::dir, false, 0u);
  AddField("tex", &GOGravitySwitch::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("snd", &GOGravitySwitch::snd, false, Json::Value("data/sound/switch.wav"), ZNRESCLASS_SOUND_SAMPLE);
  return true;
}

bool GOGravitySwitch::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOGravitySwitch", {{"pos.x", pos.x}, {"pos.y", pos.y}, {"z", z}})) return false;
  if (dir > 3) dir = 0;
  ReplaceSphere(this, shape_, kGhostMask, 1.0f, pos, 0.5f);
  return true;
}

uint32_t GOGravitySwitch::GetDir() {
  Level* lev = LevelOf(this);
  if (!lev) return kNoDir;
  const znVector2 grav = LVarV(VarName::kGravity);
  // Both components must match within 1e-6, so a zero, slanted or longer vector such as (0, 2)
  // matches no direction.
  for (uint32_t k = 0; k < 4; ++k)
    if (std::fabs(grav.x - kDirs[k].x) < 1e-6f && std::fabs(grav.y - kDirs[k].y) < 1e-6f) return k;
  return kNoDir;
}

// Only code 1 means anything; the rest is ignored without complaint.
void GOGravitySwitch::ProcessNotification(GameObject*, uint32_t code, uint32_t) {
  if (code != 1 || dir > 3 || !LevelOf(this)) return;
  // The wheel touches the switch every update it overlaps it: gravity turns and the sound
  // plays only the first time.
  if (GetDir() == dir) return;
  // Storing the table's own entry makes GetDir return dir on the next touch, which silences this
  // switch until something else changes the gravity.
  LVarV(VarName::kGravity) = kDirs[dir];
  PlayOnce(this, snd);
}

void GOGravitySwitch::Render(Renderer* r) {
  const uint32_t in_force = GetDir();
  SpriteRenderer sprite(tex);
  // Directions 0 and 2 share one picture, as do 1 and 3; the flips below tell them apart.
  sprite.SetCurTile(dir == in_force ? 1 : 0, int(dir & 1));
  sprite.SetFlipV(dir == 2);
  sprite.SetFlipU(dir == 3);
  sprite.SetScale(0.5f);
  sprite.Render(r, znVector3(pos.x - 0.5f, pos.y - 0.5f, z));
}

}  // namespace Zarnith

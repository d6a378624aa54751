/*
 * Takes a finish marker through three states: an idle swing while waiting, a one-second fade once
 * touched, then nothing drawn. Update moves the animation fields and Render only reads them. The
 * marker is placed at the sphere's position, so nothing is drawn until InitStatic has made the
 * sphere.
 */
#include "testbed/gyrogameobjects/goal.h"

#include <cmath>

#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "engine/render/draw.h"
#include "testbed/basicgameobjects/spheres.h"
#include "testbed/gyrogameobjects/gyro_common.h"
#include "testbed/gyrogameobjects/var_names.h"

namespace Zarnith {

GOGoal::GOGoal() = default;
GOGoal::~GOGoal() = default;

bool GOGoal::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOGoal");
  AddField("pos", &GOGoal::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("dir", &GOGoal::dir, false, znVector2(0, 0));
  AddField("n_spheres", &GOGoal::n_spheres, false, 0);
  AddField("state", &GOGoal::state, true, 0);
  AddField("t", &GOGoal::t, true, 0.0f);
  AddField("bActive", &GOGoal::bActive, true, false);
  AddField("d", &GOGoal::d, true, 0.0f);
  AddField("sz", &GOGoal::sz, true, 0.0f);
  AddField("sz2", &GOGoal::sz2, true, 0.0f);
  AddField("alpha", &GOGoal::alpha, true, 0.0f);
  return true;
}

bool GOGoal::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOGoal", {{"pos.x", pos.x}, {"pos.y", pos.y}, {"dir.x", dir.x}, {"dir.y", dir.y}})) return false;
  ReplaceSphere(this, shape_, kGhostMask, 1.0f, pos, 1.0f);
  return true;
}

// Neither bActive nor the present state is looked at, so the sender has to decide beforehand
// whether the touch counts.
void GOGoal::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code == kNotifyTouched) {
    state = kReached;
    return;
  }
  GameObject::ProcessNotification(sender, code, param);
}

void GOGoal::Update(float dt) {
  Level* lev = LevelOf(this);
  if (!lev) return;
  bActive = lev->GetVariableI(VarName::kSpheres) >= n_spheres;
  if (state == kWaiting) {
    alpha = 0.5f;
    // The sine lies between -1 and 1, so d swings between 0 and 0.6.
    d = (std::sin(3 * lev->GetTime()) + 1) * 0.3f;
    sz = 2.0f;
    sz2 = 0.8f;
  } else if (state == kReached) {
    // The marker grows, wobbles and fades out over a second.
    alpha -= 0.5f * dt;
    d += dt;
    sz += 2 * dt;
    // Reads t before it advances: the first step has a cosine of 1, which gives 0.4 * sz, close to
    // the waiting 0.8, so the width does not jump.
    sz2 = sz * 0.4f * std::cos(15 * t);
    t += dt;
    if (t > 1) state = kDone;
  }
}

uint8_t GOGoal::MarkerAlpha() const { return FtoU8Clamped(alpha); }

void GOGoal::Render(Renderer* r) {
  if (state == kDone || !shape_) return;
  const VIColor c = bActive ? VIColor(50, 255, 50, MarkerAlpha()) : VIColor(127, 127, 127, MarkerAlpha());
  const znVector2 q = shape_->phys.pos;
  const znVector2 u = dir;
  const znVector2 v(-u.y, u.x);
  // The tip is nearer the goal point than the base, so the arrow points against dir. With a unit
  // dir, d = 0.3 and sz = 2, they lie 0.3 and 2.3 away.
  const znVector2 tip = q + u * d;
  const znVector2 base = q + u * (sz + d);
  FillTriangle(r, znVector3(tip.x, tip.y, 0), znVector3(base.x + v.x * sz2, base.y + v.y * sz2, 0),
               znVector3(base.x - v.x * sz2, base.y - v.y * sz2, 0), c);
}

}  // namespace Zarnith

/*
 * Lets an item be taken once: the first touch sets state, plays the sound and notifies the named
 * object, and Render shows the change by colour. The state never returns to 0 here, so later
 * touches end at that test. Drawing follows the sphere, while the bounding box follows pos.
 */
#include "testbed/gyrogameobjects/pickup.h"

#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "engine/render/draw.h"
#include "engine/resource/resource.h"
#include "testbed/basicgameobjects/spheres.h"
#include "testbed/gyrogameobjects/gyro_common.h"

namespace Zarnith {

GOPickUpItem::GOPickUpItem() = default;
GOPickUpItem::~GOPickUpItem() = default;

bool GOPickUpItem::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOPickUpItem");
  AddField("pos", &GOPickUpItem::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("itemtype", &GOPickUpItem::itemtype, false, 0u);
  AddField("col", &GOPickUpItem::col, false, ColorWhite);
  AddField("pickup_snd", &GOPickUpItem::pickup_snd, false, Json::Value(""), ZNRESCLASS_SOUND_SAMPLE);
  AddField("var", &GOPickUpItem::var, false, std::string(), 2);
  AddField("notify_param", &GOPickUpItem::notify_param, false, 0u);
  AddField("diffuse_tex", &GOPickUpItem::diffuse_tex, true, Json::Value("data/textures/gyro/pickup_diffuse.png"),
           ZNRESCLASS_TEXTURE);
  AddField("spec_tex", &GOPickUpItem::spec_tex, true, Json::Value("data/textures/gyro/pickup_spec.png"),
           ZNRESCLASS_TEXTURE);
  AddField("state", &GOPickUpItem::state, true, 0u);
  return true;
}

bool GOPickUpItem::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOPickUpItem", {{"pos.x", pos.x}, {"pos.y", pos.y}})) return false;
  ReplaceSphere(this, shape_, kGhostMask, 1.0f, pos, 0.5f);
  return true;
}

// The same one-unit square that is drawn around pos: (3, 2) gives (2.5, 1.5) to (3.5, 2.5).
AABB2 GOPickUpItem::GetAABB() { return AABB2(pos - znVector2(0.5f, 0.5f), pos + znVector2(0.5f, 0.5f)); }

void GOPickUpItem::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code != kNotifyTouched) {
    GameObject::ProcessNotification(sender, code, param);
    return;
  }
  if (state != 0) return;
  // Set before anything is sent, so a notification that leads back here finds the item already
  // taken. It also precedes the level test, so a touch without a level still uses the item up,
  // silently.
  state = 1;
  Level* lev = LevelOf(this);
  if (!lev) return;
  PlayOnce(this, pickup_snd);
  // notify_param is the first of the two numbers sent and the second is 0. With an empty var
  // nothing is sent.
  if (!var.empty()) SendNotification(lev->GetNamedObject(var.c_str()), notify_param, 0);
}

void GOPickUpItem::Render(Renderer* r) {
  // Before InitStatic has made the sphere, the stored position stands in for it.
  const znVector2 p = shape_ ? shape_->phys.pos : pos;
  // Lies 0.1 below the diffuse layer in z and is drawn before it, in white whatever the state.
  RenderTextureXY(r, spec_tex, znVector3(p.x - 0.5f, p.y + 0.5f, -9.9f), 1, 1, ColorWhite);
  RenderTextureXY(r, diffuse_tex, znVector3(p.x - 0.5f, p.y + 0.5f, -9.8f), 1, 1, state == 0 ? ColorGray : ColorYellow);
}

}  // namespace Zarnith

/*
 * Gives a level three placed objects with a collision sphere of their own: a checkpoint, a switch
 * and the exit. InitStatic builds the sphere, and the first two answer Hit, which takes effect
 * once and then returns false until the state is reset or loaded. The checkpoint keeps its
 * progress in Stated, which Update advances and Render reads for the fade. The switch keeps a
 * bool, from which Update derives the lever position and a level variable.
 */
#include "testbed/basicgameobjects/checkpoint.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/shapes.h"
#include "engine/level/level.h"
#include "engine/render/draw.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"
#include "engine/util/mathutil.h"
#include "engine/util/streamutil.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "testbed/basicgameobjects/spheres.h"
#include "testbed/basicgameobjects/var_names.h"

namespace Zarnith {

namespace {

const char* const kSwitchSound = "data/sound/switch.wav";

Level* LevelOf(GameObject* go) { return static_cast<Level*>(go->GetLevel()); }

bool OverlayOn(Renderer* r) { return (r->GetU32(kRKeyFlags) & kRenderFlagDebug) != 0; }

void PlayOnce(GameObject* go, uint32_t sound) {
  if (go->GetLevel()) LevelOf(go)->Play(sound, false, -1, 0);
}

znVector2 BodyPosOf(const std::unique_ptr<PHSphere>& shape, const znVector2& otherwise) {
  // Drawing follows the physics body once InitStatic has built it; before that the described
  // position stands in.
  return shape ? shape->phys.pos : otherwise;
}

}  // namespace

// ---- checkpoint ----------------------------------------------------------------------------

GOCheckPoint::GOCheckPoint() : Stated(kWaiting) {}
// Defined here and not in the header, where PHSphere is only declared: unique_ptr needs the
// complete type to delete it.
GOCheckPoint::~GOCheckPoint() = default;

bool GOCheckPoint::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOCheckPoint");
  DescribeStated(this);
  AddField("pos", &GOCheckPoint::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("resp_pos", &GOCheckPoint::resp_pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("mesh", &GOCheckPoint::mesh, true, Json::Value("data/checkpoint.znm"), ZNRESCLASS_MESH);
  AddField("snd", &GOCheckPoint::snd, true, Json::Value(kSwitchSound), ZNRESCLASS_SOUND_SAMPLE);
  AddField("tex", &GOCheckPoint::tex, true, Json::Value("data/textures/particles.png"), ZNRESCLASS_TEXTURE);
  return true;
}

bool GOCheckPoint::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  ReplaceSphere(this, shape_, kGhostMask, 0.0f, pos, 1);
  // One box has to hold both the item and the respawn marker, which may stand far apart. With pos
  // (0, 0) and resp_pos (5, 0) it runs from (-2, -2) to (5.5, 2). It is worked out here alone, so
  // moving either point calls for another InitStatic.
  aabb_ = AABB2({std::min(pos.x - 2, resp_pos.x - 0.5f), std::min(pos.y - 2, resp_pos.y - 0.5f)},
                {std::max(pos.x + 2, resp_pos.x + 0.5f), std::max(pos.y + 2, resp_pos.y + 0.5f)});
  return true;
}

CollisionShape* GOCheckPoint::GetCollisionShape() { return shape_.get(); }

// The state is requested before the snapshot, so the snapshot holds the checkpoint activated
// and a respawn never re-arms it.
bool GOCheckPoint::Hit(const znVector2&, GameObject*) {
  if (GetImmediateState() != kWaiting) return false;
  SetState(kActivated);
  PlayOnce(this, snd);
  // Without a level the checkpoint still turns activated, but there is nothing to record. With
  // one, the respawn point is in place before the snapshot is taken.
  if (Level* lev = LevelOf(this)) {
    lev->SetVariable(VarName::kRespawnX, resp_pos.x);
    lev->SetVariable(VarName::kRespawnY, resp_pos.y);
    lev->SaveObjectsState();
  }
  return true;
}

void GOCheckPoint::Update(float dt) { UpdateStated(dt); }

void GOCheckPoint::Render(Renderer* r) {
  if (OverlayOn(r)) RenderArrow(r, znVector3(resp_pos.x, resp_pos.y, 0), znVector2(0, -1), 0.5f, ColorBlue, true);
  const float s = GetStateTime();
  const bool waiting = GetState() == kWaiting;
  // Past the fade there is nothing left to draw. Leaving here also keeps f at 1 or below, so the
  // alpha of 1 - f can't go negative.
  if (!waiting && s > kFadeTime) return;
  const float f = waiting ? 0 : s / kFadeTime;
  // The fade turns it over (the tilt reaches pi) while it swells.
  const float tilt = 0.3f + f * 2.8415928f;
  // Halfway through the fade, at 0.3 s, f is 0.5: the tilt is about 1.72, the mesh twice its size
  // and half transparent.
  const float scale = 1 + 2 * f;
  const znVector2 at = BodyPosOf(shape_, pos);
  if (ZNMesh* m = ResourceManager::GetInstance().GetMesh(mesh)) {
    // The translation stands last so that the tilt, spin and swelling happen about the mesh's own
    // origin and not the level's.
    const znMatrix44 matrix = znMatrix44::RotateX(tilt) * znMatrix44::RotateY(3 * s) *
                              znMatrix44::Scale(znVector3(scale, scale, scale)) *
                              znMatrix44::Translate(znVector3(at.x, at.y, 0));
    RenderMesh(r, m, matrix, ColorScaleAlpha(ColorWhite, 1 - f));
  }
  if (!waiting) return;
  r->SetParticleTexture(tex);
  RenderParticle(r, znVector3(at.x, at.y, 0), 1.5f, 1.5f, uvCoinGlow,
                 ColorScaleAlpha(ColorWhite, 0.75f + 0.25f * std::sin(3 * s)), znVector2(1, 0));
}

void GOCheckPoint::SaveState(WriteStream* s, uint32_t flags) {
  ZN_CHECK(flags == 0);
  SaveStated(s);
}

void GOCheckPoint::LoadState(ReadStream* s, uint32_t flags) {
  ZN_CHECK(flags == 0);
  LoadStated(s);
}

// ---- switch --------------------------------------------------------------------------------

GOSwitch::GOSwitch() = default;
GOSwitch::~GOSwitch() = default;

bool GOSwitch::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOSwitch");
  AddField("bActivated", &GOSwitch::bActivated, true, false);
  AddField("state", &GOSwitch::state, true, 0.0f);
  AddField("var_name", &GOSwitch::var_name, false, Json::Value(""));
  AddField("z", &GOSwitch::z, false, -3.0f);
  AddField("pos", &GOSwitch::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("mesh1", &GOSwitch::mesh1, true, Json::Value("data/switch.znm"), ZNRESCLASS_MESH);
  AddField("mesh2", &GOSwitch::mesh2, true, Json::Value("data/switch2.znm"), ZNRESCLASS_MESH);
  AddField("snd", &GOSwitch::snd, true, Json::Value(kSwitchSound), ZNRESCLASS_SOUND_SAMPLE);
  return true;
}

bool GOSwitch::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  ReplaceSphere(this, shape_, kGhostMask, 0.0f, pos, 1);
  // Starts off whatever the two fields held; a saved state comes back through LoadState.
  bActivated = false;
  state = 0;
  return true;
}

AABB2 GOSwitch::GetAABB() { return AABB2(pos - znVector2(2, 2), pos + znVector2(2, 2)); }

CollisionShape* GOSwitch::GetCollisionShape() { return shape_.get(); }

bool GOSwitch::Hit(const znVector2&, GameObject*) {
  if (bActivated) return false;
  PlayOnce(this, snd);
  // The level variable isn't touched here: the next Update publishes it. Within the class, only
  // InitStatic or loading an off state clears the flag again.
  bActivated = true;
  return true;
}

// The lever swings over in 0.3 s.
void GOSwitch::Update(float dt) {
  state = ApproachTo(state, bActivated ? 1.0f : 0.0f, 3.3333333f * dt);
  // Written on every step and not just on a hit, so the variable is right again after a load or
  // reset too, and a value set by others lasts only until the next step.
  if (level) LevelOf(this)->SetVariable(var_name.c_str(), bActivated ? 1 : 0);
}

void GOSwitch::Render(Renderer* r) {
  const znVector2 at = BodyPosOf(shape_, pos);
  const znMatrix44 place = znMatrix44::Translate(znVector3(at.x, at.y, z));
  ResourceManager& resources = ResourceManager::GetInstance();
  if (ZNMesh* base = resources.GetMesh(mesh1)) r->DrawMesh(base, place);
  const VIColor colour = ColorLERP(VIColor(255, 15, 0, 255), VIColor(0, 255, 10, 255), 1 - state);
  // The lever turns about its own origin before it is placed, up to 45 degrees; at state 0.5 it
  // stands at 22.5.
  if (ZNMesh* lever = resources.GetMesh(mesh2))
    RenderMesh(r, lever, znMatrix44::RotateZ(kPi * state / 4) * place, colour);
}

void GOSwitch::SaveState(WriteStream* s, uint32_t flags) {
  ZN_CHECK(flags == 0);
  // The lever position is left out because LoadState derives it from the flag.
  WriteBool(s, bActivated);
}

// Shows the lever at its end at once, without the swing.
void GOSwitch::LoadState(ReadStream* s, uint32_t flags) {
  ZN_CHECK(flags == 0);
  bActivated = ReadBool(s);
  state = bActivated ? 1.0f : 0.0f;
}

// ---- target --------------------------------------------------------------------------------

GOTarget::GOTarget() = default;
GOTarget::~GOTarget() = default;

bool GOTarget::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOTarget");
  AddField("pos", &GOTarget::pos, false, znVector2(0, 0), kFieldTranslatable);
  return true;
}

bool GOTarget::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // pos marks the foot of the exit: the centre is raised by the radius, so with pos.y at 2 the
  // sphere spans 2 to 5.
  ReplaceSphere(this, shape_, kGhostMask, 1.0f, znVector2(pos.x, pos.y + 1.5f), 1.5f);
  return true;
}

CollisionShape* GOTarget::GetCollisionShape() { return shape_.get(); }

// Two nested gates and a small flag.
void GOTarget::Render(Renderer* r) {
  const float x = pos.x, y = pos.y, z = -2;
  auto line = [&](float x0, float y0, float x1, float y1) {
    RenderLine(r, znVector2(x0, y0), znVector2(x1, y1), ColorGray, ColorGray, z, z);
  };
  line(x - 1.6f, y, x - 1.6f, y + 5);
  line(x + 1.6f, y, x + 1.6f, y + 5);
  line(x + 1.6f, y + 5, x - 1.6f, y + 5);
  line(x - 2.1f, y, x - 2.1f, y + 5.5f);
  line(x + 2.1f, y, x + 2.1f, y + 5.5f);
  line(x + 2.1f, y + 5.5f, x - 2.1f, y + 5.5f);
  FillTriangle(r, znVector3(x + 0.5f, y + 4, z), znVector3(x + 0.75f, y + 4.5f, z), znVector3(x + 1, y + 4, z),
               ColorGray);
}

}  // namespace Zarnith

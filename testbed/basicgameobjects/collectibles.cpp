/*
 * Carries a pick-up from its spinning, glowing display to its reward. A kNotifyCollect message
 * reaches ProcessNotification, which runs the kind's OnCollect while the item is still available
 * and then marks it collected; the state held by Stated decides what Render shows. Each kind lets
 * its parent describe the fields first and then changes their defaults. Stones and hearts notify
 * the collector, while stars and coins write level variables and send a trail to the HUD. A star
 * with a state_name takes its state from the variable of that name.
 */
#include "testbed/basicgameobjects/collectibles.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/core/message.h"
#include "engine/level/interlevel.h"
#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "engine/render/draw.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"
#include "engine/util/curves.h"
#include "testbed/basicgameobjects/hudtrail.h"
#include "testbed/basicgameobjects/sparkles.h"
#include "testbed/basicgameobjects/spheres.h"
#include "testbed/basicgameobjects/var_names.h"

namespace Zarnith {

// The quads are cells of a 4 by 4 grid over the particle texture, with the corners running round
// the cell from the lowest u and v. uvCoinGlow is the fourth cell of the first row: u 0.75 to 1, v
// 0 to 0.25.
const UVQuad uvDreamStoneGlow{{{0.25f, 0}, {0.5f, 0}, {0.5f, 0.25f}, {0.25f, 0.25f}}};
const UVQuad uvDreamStoneLargeGlow{{{0.5f, 0}, {0.75f, 0}, {0.75f, 0.25f}, {0.5f, 0.25f}}};
const UVQuad uvCoinGlow{{{0.75f, 0}, {1, 0}, {1, 0.25f}, {0.75f, 0.25f}}};
const UVQuad uvSimpleGlow{{{0.5f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.5f}}};
const UVQuad uvHeartGlow{{{0.75f, 0.25f}, {1, 0.25f}, {1, 0.5f}, {0.75f, 0.5f}}};

namespace {

constexpr float kCollisionRadius = 1;  // whatever "collRad" says
constexpr uint32_t kHudShowMs = 2000;

const char* const kSndDreamStone = "data/sound/collect_dreamstone.wav";
const char* const kSndDreamStoneBig = "data/sound/collect_dreamstone_big.wav";
const char* const kSndStar = "data/sound/collect_star.wav";
const char* const kSndStarAll = "data/sound/collect_star_all.wav";

const UVQuad kSparkleSmall{{{0, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.5f}, {0, 0.5f}}};
const UVQuad kSparkleLarge{{{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.75f}, {0, 0.75f}}};

// Where the HUD counters stand in the "hud" level's view.
const znVector2 kLivesCounter(22.4f, 10.4f);
const znVector2 kStarsCounter(21.1f, 7.7f);

// Tells the two HUD elements to show for a while, and sends a trail from the pick-up point
// (carried into the HUD level's view) to them. Nothing without a "hud" level.
void ShowOnHud(Level* own, const znVector2& at, const char* element, const char* element_bg,
               const znVector2& counter, const UVQuad& quad, GameObject* sender) {
  Level* hud = own->GetNamedLevel("hud");
  if (!hud) return;
  sender->SendNotification(hud->GetNamedObject(element), kNotifyHudShowFor, kHudShowMs);
  sender->SendNotification(hud->GetNamedObject(element_bg), kNotifyHudShowFor, kHudShowMs);
  // The pick-up point is in the item's level and the counter in the HUD's, so the start has to be
  // converted before one curve can join them. The trail is added to the HUD level for the same
  // reason.
  const znVector2 start = TransformInterLev(own, hud, at);
  hud->AddObject(new GOHUDTrail(new CurvedSpline(start, counter, 0.3f), 0.4f, quad, 1.5f, 0.75f, 10, 0.025f,
                                20.0f, true),
                 Level::kCurrentLayer, -1);
}

znMatrix44 SpinAt(float angle, const znVector2& at) {
  return znMatrix44::RotateY(angle) * znMatrix44::Translate(znVector3(at.x, at.y, 0));
}

}  // namespace

// ---- the shared item -----------------------------------------------------------------------

GOCollectible::GOCollectible() : Stated(kAvailable) {}
GOCollectible::~GOCollectible() = default;

bool GOCollectible::Is(const char* what) { return std::string(what) == "collectible"; }

bool GOCollectible::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOCollectible");
  DescribeStated(this);
  AddField("pos", &GOCollectible::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("collRad", &GOCollectible::collRad, false, 0.0f);
  AddField("angVelZ", &GOCollectible::angVelZ, false, 0.0f);
  AddField("glow_uv", &GOCollectible::glow_uv, false, UVQuad());
  AddField("glow_size", &GOCollectible::glow_size, false, 0.0f);
  AddField("alpha_period", &GOCollectible::alpha_period, false, 0.25f);
  AddField("alpha_phase", &GOCollectible::alpha_phase, false, -1.5707964f);
  AddField("t", &GOCollectible::t, true, 0.0f);
  AddField("mesh", &GOCollectible::mesh, false, Json::Value(""), ZNRESCLASS_MESH);
  AddField("tex_id", &GOCollectible::tex_id, true, Json::Value("data/textures/particles.png"), ZNRESCLASS_TEXTURE);
  return true;
}

void GOCollectible::DescribeKind(const char* cls, const char* mesh_name, float coll_rad, const UVQuad& glow,
                                 float size) {
  // FieldDefVal changes fields that GOCollectible::Describe has added, so that has to run first.
  // Where two kinds call this in turn, the later call wins: the large stone ends with a glow size
  // of 1.4, not 1.
  SetName(cls);
  FieldDefVal("mesh", Json::Value(mesh_name));
  FieldDefVal("angVelZ", 1.5f);
  FieldDefVal("collRad", coll_rad);
  FieldDefVal("glow_uv", glow);
  FieldDefVal("glow_size", size);
}

bool GOCollectible::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  ReplaceSphere(this, shape_, kGhostMask, 0.0f, pos, kCollisionRadius);
  // collRad sizes the box and the depth range, not the sphere: 0.6 gives 1.2 each way from the
  // centre.
  const float r2 = 2 * collRad;
  // Read after ReplaceSphere, so the box is centred on the new body and not on a former one.
  const znVector2 at = BodyPos();
  aabb_ = AABB2(at - znVector2(r2, r2), at + znVector2(r2, r2));
  zrange_ = {-r2, r2};
  return true;
}

CollisionShape* GOCollectible::GetCollisionShape() { return shape_.get(); }

znVector2 GOCollectible::BodyPos() const { return shape_ ? shape_->phys.pos : pos; }

Level* GOCollectible::GetLev() const { return static_cast<Level*>(level); }

void GOCollectible::Play(uint32_t sound) {
  if (level) GetLev()->Play(sound, false, -1, 0);
}

void GOCollectible::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code != kNotifyCollect) {
    GameObject::ProcessNotification(sender, code, param);
    return;
  }
  // A second collect message gets nothing, since the reward is given only from the available
  // state.
  if (GetImmediateState() != kAvailable) return;
  OnCollect(sender);
  SetState(kCollected);
}

void GOCollectible::OnCollect(GameObject*) {}

void GOCollectible::Update(float dt) {
  UpdateStated(dt);
  t += dt;
}

void GOCollectible::RenderMesh(Renderer* r) {
  if (ZNMesh* m = ResourceManager::GetInstance().GetMesh(mesh)) r->DrawMesh(m, SpinAt(t * angVelZ, BodyPos()));
}

void GOCollectible::Render(Renderer* r) {
  if (GetState() != kAvailable) return;
  const znVector2 at = BodyPos();
  RenderMesh(r);
  r->SetParticleTexture(tex_id);
  // Alpha swings between 0.5 and 1, and alpha_period is the share of a turn that one pulse takes,
  // so it must not be 0. With angVelZ 1.5 and a period of 0.25 the sine runs at 6 radians a
  // second, about 1.05 s a pulse; a phase of -pi/2 starts it at its dimmest.
  const float pulse = 0.75f + 0.25f * std::sin(angVelZ * t / alpha_period + alpha_phase);
  RenderParticle(r, znVector3(at.x, at.y, 0), glow_size, glow_size, glow_uv, ColorScaleAlpha(ColorWhite, pulse),
                 znVector2(1, 0));
}

void GOCollectible::SaveState(WriteStream* s, uint32_t) { SaveStated(s); }
void GOCollectible::LoadState(ReadStream* s, uint32_t) { LoadStated(s); }

// ---- stones --------------------------------------------------------------------------------

GODreamStone::GODreamStone() : GODreamStone(kSndDreamStone, kSparkleSmall, 1) {}

GODreamStone::GODreamStone(const char* sound, const UVQuad& sparkle, uint32_t amount)
    : sparkle_(sparkle), amount_(amount) {
  sound_.Set(sound, ZNRESCLASS_SOUND_SAMPLE);
}

bool GODreamStone::Describe() {
  if (!GOCollectible::Describe()) return false;
  DescribeKind("GODreamStone", "data/dreamstone.znm", 0.6f, uvDreamStoneGlow, 1.0f);
  return true;
}

void GODreamStone::OnCollect(GameObject* collector) {
  if (!level) return;
  GetLev()->AddObject(new GOSparkles(BodyPos(), sparkle_), Level::kCurrentLayer, -1);
  Play(sound_);
  SendNotification(collector, kNotifyAddCollected, amount_);
}

GODreamStoneLarge::GODreamStoneLarge() : GODreamStone(kSndDreamStoneBig, kSparkleLarge, 5) {}

bool GODreamStoneLarge::Describe() {
  if (!GODreamStone::Describe()) return false;
  DescribeKind("GODreamStoneLarge", "data/ds_large.znm", 0.6f, uvDreamStoneLargeGlow, 1.4f);
  return true;
}

// ---- star ----------------------------------------------------------------------------------

GOStar::GOStar() {
  star2d_.Set("data/textures/star2d.png", ZNRESCLASS_TEXTURE);
  sound_.Set(kSndStar, ZNRESCLASS_SOUND_SAMPLE);
  sound_last_.Set(kSndStarAll, ZNRESCLASS_SOUND_SAMPLE);
}

bool GOStar::Describe() {
  if (!GOCollectible::Describe()) return false;
  DescribeKind("GOStar", "data/star.znm", 0.6f, uvSimpleGlow, 1.4f);
  FieldDefVal("alpha_period", 0.5f);
  FieldDefVal("alpha_phase", 1.5707964f);
  AddField("state_name", &GOStar::state_name, false, Json::Value(""));
  return true;
}

void GOStar::WarnUnnamedStars() {
  // Set before the early returns, so that a star looks just once, at its first Update.
  names_checked_ = true;
  if (!state_name.empty() || !level) return;
  std::vector<GOStar*> unnamed;
  // The search covers this star's own layer. The front of the list is the one that reports, so the
  // other unnamed stars stay silent.
  GetLev()->GetLayerObjects(static_cast<uint32_t>(layer))->EnumerateById(kTypeId, [&](GameObject* go) {
    GOStar* star = static_cast<GOStar*>(go);
    if (star->state_name.empty()) unnamed.push_back(star);
  });
  // The first of them speaks for all.
  if (unnamed.size() < 2 || unnamed.front() != this) return;
  std::string list;
  for (GOStar* star : unnamed) {
    const std::string name = star->GetName();
    char item[96];
    // snprintf cuts an item to 95 characters, so a very long name may lose its handle and position
    // but can't overrun the buffer.
    snprintf(item, sizeof item, "%s%s (handle %d) at (%g, %g)", list.empty() ? "" : ", ",
             name.empty() ? "unnamed" : name.c_str(), star->GetHandle(), star->pos.x, star->pos.y);
    list += item;
  }
  EngineMessage("GOStar: %zu stars of layer %d have no state_name; each keeps its own state: %s\n",
                unnamed.size(), layer, list.c_str());
}

void GOStar::Update(float dt) {
  if (!names_checked_) WarnUnnamedStars();
  // The variable is the master copy for a named star, and is read before the base update so that
  // the request is handled in the same step. Stars of a level that share a name share their state:
  // collecting one turns the others at their next Update.
  if (!state_name.empty() && level)
    SetState(static_cast<uint32_t>(GetLev()->GetLocalState().GetVariableI(state_name.c_str())));
  GOCollectible::Update(dt);
}

void GOStar::Render(Renderer* r) {
  if (GetState() == kAvailable) {
    GOCollectible::Render(r);
    return;
  }
  const znVector2 at = BodyPos();
  RenderTextureXY(r, star2d_, znVector3(at.x - 0.9f, at.y + 0.9f, -2), 1.8f, 1.8f, ColorSetAlpha(ColorWhite, 75));
}

// A named star's state is its variable, which the snapshot holds already.
void GOStar::SaveState(WriteStream* s, uint32_t flags) {
  if (state_name.empty()) GOCollectible::SaveState(s, flags);
}

void GOStar::LoadState(ReadStream* s, uint32_t flags) {
  if (state_name.empty() || !level) {
    GOCollectible::LoadState(s, flags);
    return;
  }
  SetState(static_cast<uint32_t>(GetLev()->GetLocalState().GetVariableI(state_name.c_str())));
  // A step of no length puts the requested state into effect at once without adding to its time.
  UpdateStated(0);
}

void GOStar::OnCollect(GameObject*) {
  if (!level) return;
  Level* lev = GetLev();
  MapDictionary& local = lev->GetLocalState();
  const int32_t n = local.GetVariableI(VarName::kStars);
  const int32_t total = lev->GetGlobalVars()->GetVariableI(VarName::kStarsCount);
  // n is the count before this star, so with 3 in all the last sound plays when n is 2.
  Play(n + 1 == total ? sound_last_ : sound_);
  local.SetVariable(VarName::kStars, n + 1);
  // Update reads this back as the state number, so the 1 has to agree with kCollected; without it
  // a named star would fall back to its old state on the next step.
  if (!state_name.empty()) local.SetVariable(state_name.c_str(), 1);
  ShowOnHud(lev, BodyPos(), "hud_stars", "hud_stars_bg", kStarsCounter, uvSimpleGlow, this);
}

// ---- heart ---------------------------------------------------------------------------------

bool GOHeart::Describe() {
  if (!GOCollectible::Describe()) return false;
  DescribeKind("GOHeart", "data/heart_item.znm", 0.9f, uvHeartGlow, 1.5f);
  AddField("snd_id", &GOHeart::snd_id, false, Json::Value(kSndDreamStone), ZNRESCLASS_SOUND_SAMPLE);
  return true;
}

// Spins three times faster while it fades out.
void GOHeart::Update(float dt) {
  // Calls UpdateStated directly, as GOCollectible::Update would also add dt to t.
  UpdateStated(dt);
  // Speeding up t and not angVelZ keeps the angle continuous: at t 10, tripling an angVelZ of 1.5
  // would make it jump from 15 to 45 radians.
  t += GetState() == kCollected ? 3 * dt : dt;
}

void GOHeart::Render(Renderer* r) {
  if (GetState() == kAvailable) {
    GOCollectible::Render(r);
    return;
  }
  // At half of kFadeTime f is 0.5, giving a heart 1.5 times its size and half transparent. From 1
  // on nothing is drawn, before 1 - f can turn negative.
  const float f = GetStateTime() / kFadeTime;
  if (f >= 1) return;
  ZNMesh* m = ResourceManager::GetInstance().GetMesh(mesh);
  if (!m) return;
  const znVector2 at = BodyPos();
  const znMatrix44 matrix = znMatrix44::RotateY(t * angVelZ) * znMatrix44::Scale(znVector3(1 + f, 1 + f, 1 + f)) *
                            znMatrix44::Translate(znVector3(at.x, at.y, 0));
  // Qualified because the member RenderMesh(Renderer*) hides the namespace function of the same
  // name.
  Zarnith::RenderMesh(r, m, matrix, ColorScaleAlpha(ColorWhite, 1 - f));
}

void GOHeart::OnCollect(GameObject* collector) {
  Play(snd_id);
  SendNotification(collector, kNotifyAddHealth, 1);  // nothing for no collector
}

// ---- coin ----------------------------------------------------------------------------------

bool GOCoin::Describe() {
  if (!GOCollectible::Describe()) return false;
  DescribeKind("GOCoin", "data/coin_item.znm", 0.9f, uvCoinGlow, 1.5f);
  AddField("snd_id", &GOCoin::snd_id, false, Json::Value("data/sound/wel_1up.wav"), ZNRESCLASS_SOUND_SAMPLE);
  return true;
}

void GOCoin::OnCollect(GameObject*) {
  if (!level) return;
  Level* lev = GetLev();
  Play(snd_id);
  MapDictionary& global = lev->GetGlobalState();
  // A coin is worth one life, kept in the global state, whereas the star count sits in the local
  // one.
  global.SetVariable(VarName::kLives, global.GetVariableI(VarName::kLives) + 1);
  ShowOnHud(lev, BodyPos(), "hud_lives", "hud_lives_bg", kLivesCounter, uvCoinGlow, this);
}

}  // namespace Zarnith

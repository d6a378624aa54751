/*
 * Defines the concrete enemies by choosing strategies for the shared character base. Strategies
 * that need no level data are made in the constructors; those that depend on described fields are
 * made in InitStatic, once the fields have their values. InitStatic runs the base version first,
 * then places the body at its start point and fails if that point is not finite. The walking enemy
 * moves by simple physics and the flying one follows level variables, as the spiker may too. The
 * sample character takes its position in the constructor and removes itself from the level.
 */
#include "testbed/go_characters/enemies.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/message.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "engine/resource/use.h"
#include "testbed/basicgameobjects/var_names.h"
#include "testbed/go_characters/explosion.h"

namespace Zarnith {

namespace {

constexpr const char* kEnemyExplodeSound = "data/sound/moo_explode.wav";
// The flying enemy keeps its facing while the camera target is this close horizontally.
constexpr float kFacingBand = 1.0f;


// A start point read from level JSON must be a place.
bool PlaceAt(GOCharacter* c, const char* type, const char* field, const znVector2& p) {
  if (!IsFinite(p)) {
    EngineMessage("%s: \"%s\" is not a finite point\n", type, field);
    return false;
  }
  // Both positions are set, so that the jump to the start point does not look like movement from
  // the old place.
  c->Body().pos = c->Body().prev_pos = p;
  return true;
}

}  // namespace

// The records' own defaults are the samples.
CharacterBasicPhysicsParams GetSampleCharacterParams() { return CharacterBasicPhysicsParams(); }

CharacterRenderBasicParams GetSampleRenderParams() { return CharacterRenderBasicParams(); }

// ---- walking --------------------------------------------------------------------------------

GOWalkingMoo::GOWalkingMoo()
    : GOInflableThrowableMoo(nullptr, new CUSimple(GetSampleCharacterParams()), nullptr, "data/moo_infl.znm") {}

bool GOWalkingMoo::Describe() {
  if (!GOInflableThrowableMoo::Describe()) return false;
  SetName("GOWalkingMoo");
  AddField("base_point_", &GOWalkingMoo::base_point_, false, znVector2(0, 0), kFieldTranslatable);
  AddField("init_dir", &GOWalkingMoo::init_dir, false, false);
  return true;
}

bool GOWalkingMoo::InitStatic() {
  if (!GOInflableThrowableMoo::InitStatic()) return false;
  if (!PlaceAt(this, "GOWalkingMoo", "base_point_", base_point_)) return false;
  // Made here because init_dir is a described field that still holds its default in the
  // constructor.
  SetInputGenerator(new CIGShuttle(init_dir, 0.0f, 0.5f));
  SetRenderer(new CRSimpleWalkingAMesh("data/moo.zna", GetSampleRenderParams()));
  return true;
}

// The walker has no path to look ahead on, so the lead time does not matter.
znVector2 GOWalkingMoo::GetRespawnPoint(float) { return base_point_; }

// ---- flying ---------------------------------------------------------------------------------

GOFlyingMoo::GOFlyingMoo() : GOInflableThrowableMoo(new CIGDummy, nullptr, nullptr, "data/flying_moo_infl.znm") {}

bool GOFlyingMoo::Describe() {
  if (!GOInflableThrowableMoo::Describe()) return false;
  SetName("GOFlyingMoo");
  AddField("pos_var", &GOFlyingMoo::pos_var, false, std::string(), 2u);
  AddField("base_", &GOFlyingMoo::base_, false, znVector2(0, 0), kFieldTranslatable);
  return true;
}

bool GOFlyingMoo::InitStatic() {
  if (!GOInflableThrowableMoo::InitStatic()) return false;
  if (!PlaceAt(this, "GOFlyingMoo", "base_", base_)) return false;
  // The updater takes the variable prefix and the base point, which are known only after the
  // fields are read.
  SetUpdater(new CUPosVar(pos_var, base_));
  SetRenderer(new CRSimpleFlying("data/flying_moo.zna", SimpleFlyingRendererParams()));
  return true;
}

znVector2 GOFlyingMoo::GetRespawnPoint(float lead_time) {
  Level* lev = dynamic_cast<Level*>(GetLevel());
  // Without a level the displacement counts as zero and the enemy comes back at base_. With base_
  // (4, 2) and a displacement of (1, 0), it comes back at (5, 2).
  const znVector2 p = (lev ? lev->ComputeFunc(pos_var, lead_time) : znVector2(0, 0)) + base_;
  // A path that yields no place cannot move the enemy anywhere else.
  return IsFinite(p) ? p : base_;
}

void GOFlyingMoo::Update(float dt) {
  // The facing is changed only while the current renderer is a CRSimpleFlying; with another one in
  // place the cast gives null and just the base update runs.
  auto* flying = dynamic_cast<CRSimpleFlying*>(renderer.get());
  Level* lev = dynamic_cast<Level*>(GetLevel());
  if (flying && lev) {
    const float x = lev->GetVariableF(VarName::kCamTargetX);
    const float body_x = Body().pos.x;
    // With the body at x = 5, a target at 3.5 turns it one way and one at 6.5 the other. From 4 to
    // 6, ends included, the facing stays, so it does not flicker when the target passes close by.
    if (x < body_x - kFacingBand)
      flying->SetDir(false);
    else if (x > body_x + kFacingBand)
      flying->SetDir(true);
  }
  GOInflableThrowableMoo::Update(dt);
}

// ---- spiker ---------------------------------------------------------------------------------

GOSpiker::GOSpiker()
    : GOCharacter(GOInflableThrowableMoo::kRadius, GOInflableThrowableMoo::kDepth, nullptr,
                  new CRSingleAction("data/spiker.zna", 0, 36.0f), new CIGDummy) {}

bool GOSpiker::Describe() {
  if (!GOCharacter::Describe()) return false;
  SetName("GOSpiker");
  AddField("base", &GOSpiker::base, false, znVector2(0, 0), kFieldTranslatable);
  AddField("var", &GOSpiker::var, false, std::string(), 2u);
  return true;
}

bool GOSpiker::InitStatic() {
  if (!GOCharacter::InitStatic()) return false;
  SetUpdater(new CUPosVar(var, base));
  // Placing must follow the base InitStatic, which puts a new sphere at (0, 0).
  return PlaceAt(this, "GOSpiker", "base", base);
}

// Only these two exact, case-sensitive names match; the base class is not asked.
bool GOSpiker::Is(const char* what) {
  return std::strcmp(what, "moo") == 0 || std::strcmp(what, "enemy") == 0;
}

// ---- sample ---------------------------------------------------------------------------------

GOSampleCharacter::GOSampleCharacter(const znVector2& pos)
    : GOCharacter(GOInflableThrowableMoo::kRadius, GOInflableThrowableMoo::kDepth,
                  new CUSimple(GetSampleCharacterParams()),
                  new CRSimpleWalkingAMesh("data/moo.zna", GetSampleRenderParams()),
                  new CIGShuttle(true, 0.0f, 0.5f)) {
  Body().pos = Body().prev_pos = pos;
  // The id is kept for the object's whole life, and the destructor gives up this use of the sound.
  explode_sound_ = UseSound(kEnemyExplodeSound);
}

GOSampleCharacter::~GOSampleCharacter() { ResourceManager::GetInstance().RemoveUser(explode_sound_); }

void GOSampleCharacter::Update(float dt) {
  // The step runs first, so the flags tested below already include what the updater found in it.
  UpdateBasic(dt);
  Level* lev = dynamic_cast<Level*>(GetLevel());
  if (!lev) return;
  // A pitfall wins over being squeezed: with both flags set, the character disappears without
  // explosion or sound.
  if (cstate.pitfall) {
    lev->DestroyObject(this, false);
  } else if (cstate.squeezed) {
    // The explosion is a separate level object, so it outlives the character. It is created while
    // the body's position can still be read, before the character asks for its own removal.
    lev->AddObject(CreateMooExplosion(Body().pos), Level::kCurrentLayer, -1);
    lev->Play(explode_sound_, false, -1.0f, 0.0f);
    lev->DestroyObject(this, false);
  }
}

}  // namespace Zarnith

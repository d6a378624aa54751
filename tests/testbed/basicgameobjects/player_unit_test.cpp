// The player's records, counters, damage and respawn, without terrain or keys: a level of its
// own in a stand-in engine, the player floating in it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/object/field.h"
#include "engine/resource/resource.h"
#include "engine/sound/sound.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/level_doubles.h"
#include "tests/testbed/basicgameobjects/player_doubles.h"

namespace Zarnith {
namespace {

constexpr float kStep = 1.0f / 60;

class PlayerUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceManager::ResetInstanceForTests();
    ResourceManager::GetInstance().Init(&fs, nullptr);
    ResourceManager::GetInstance().SetLoader(ZNRESCLASS_SOUND_SAMPLE, &sound_loader);
    engine.sound = &sound;
    GameObject::engine = &engine;
    NewLevel();
  }
  // A level of two layers with the player at (2, 3), its state snapshot taken.
  void NewLevel() {
    level.reset(new Level(&engine, 2, nullptr, nullptr));
    player = Add(new GOPlayerCharacter, R"({"start_pos": {"x": 2, "y": 3}})");
    level->SaveObjectsState();
  }
  void TearDown() override {
    level.reset();
    GameObject::engine = nullptr;
    ResourceManager::ResetInstanceForTests();
  }

  template <class T>
  T* Add(T* go, const std::string& json, uint32_t layer = 0, const std::string& name = "") {
    EXPECT_TRUE(go->Load(json.c_str(), false)) << json;
    if (name.empty())
      level->AddObject(go, layer, -1);
    else
      level->AddNamedObject(go, name, layer);
    level->ProcessLists();
    return go;
  }
  void StepFor(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) level->Update(kStep);
  }
  MapDictionary& Global() { return level->GetGlobalState(); }
  // How often the sound was asked for.
  int Played(uint32_t id) {
    int n = 0;
    for (const auto& p : sound.last->played) n += p.first == id;
    return n;
  }

  FileSystemOS fs;
  RecordingSoundEngine sound;
  SoundResourceLoader sound_loader{&sound};
  FakeEngine engine;
  std::unique_ptr<Level> level;
  GOPlayerCharacter* player = nullptr;
};

TEST_F(PlayerUnit, FieldsComeInTheirPersistedOrder) {
  const FieldList* fields = GetObjectFields(GOPlayerCharacter::kTypeId);
  ASSERT_NE(fields, nullptr);
  const std::vector<std::string> own = {
      "color", "start_pos", "cs", "old_midair", "midair", "ji", "wbi", "pos_dir", "hurted",
      "hurted_time", "hp", "was_updated", "disable_controls", "dead_state", "dead_time", "time",
      "anim_state", "anim_state_old", "cur_action", "action_time", "ovr", "amesh"};
  ASSERT_GE(fields->size(), own.size());
  std::vector<std::string> tail;
  for (size_t i = fields->size() - own.size(); i < fields->size(); ++i)
    tail.push_back((*fields)[i].name);
  EXPECT_EQ(tail, own);
  EXPECT_EQ(player->GetFieldByName("amesh"), Json::Value("data/welmio.zna"));
  EXPECT_EQ(player->GetFieldByName("anim_state_old"), Json::Value(7));
  EXPECT_EQ(player->GetFieldByName("hp"), Json::Value(5u));
  // The body: a ghost of mass 1 and radius 1.5 at the start, owned by the player.
  EXPECT_EQ(player->cs.phys.owner, player);
  EXPECT_EQ(player->cs.phys.mask, 4u);
  EXPECT_EQ(player->cs.radius, 1.5f);
  EXPECT_EQ(player->cs.phys.pos, znVector2(2, 3));
  EXPECT_EQ(level->GetVariableF("respawn_y"), 1.5f);

  GOFactoryWelmio factory;
  std::unique_ptr<GameObject> made(factory.CreateObject(10));
  EXPECT_NE(dynamic_cast<GOPlayerCharacter*>(made.get()), nullptr);
}

// Run-time records from an editor or a saved state are checked before the step relies on them.
TEST_F(PlayerUnit, OutOfRangeRunStateIsReset) {
  Json::Value ji;
  ji["state"] = 9;
  ji["t"] = 0;
  ji["can_hover"] = true;
  ji["disable_sounds"] = false;
  ASSERT_TRUE(player->AssignAndUpdate("ji", ji));
  EXPECT_EQ(player->ji.state, 0u);
  ASSERT_TRUE(player->AssignAndUpdate("anim_state", Json::Value(12)));
  EXPECT_EQ(player->anim_state, kAnimStand);
  ASSERT_TRUE(player->AssignAndUpdate("dead_state", Json::Value(7u)));
  EXPECT_EQ(player->dead_state, 0u);
  // The body stays a ghost of mass 1 owned by the player, somewhere.
  Json::Value cs = player->GetFieldByName("cs");
  cs["p"]["m_inv"] = 0;
  cs["p"]["cmask"] = 1;
  cs["p"]["pos"]["x"] = std::numeric_limits<double>::quiet_NaN();
  cs["r"] = -1;
  ASSERT_TRUE(player->AssignAndUpdate("cs", cs));
  EXPECT_EQ(player->cs.phys.inv_mass, 1.0f);
  EXPECT_EQ(player->cs.phys.mask, 4u);
  EXPECT_EQ(player->cs.phys.owner, player);
  EXPECT_EQ(player->cs.phys.pos, znVector2(2, 3));
  EXPECT_EQ(player->cs.radius, 1.5f);
  level->Update(kStep);  // and the step runs
}

struct CollectCase {
  int n_ds, n_lives;
  uint32_t amount;
  int want_ds, want_lives;
};

TEST_F(PlayerUnit, StonesMakeLivesPerHundred) {
  const CollectCase cases[] = {
      {99, 3, 1, 0, 4},     // the hundredth small stone
      {97, 3, 5, 2, 4},     // a large one past the hundred
      {10, 3, 1, 11, 3},
      {50, 0, 1000, 50, 10},
      {0, std::numeric_limits<int32_t>::max() - 1, 500, 0, std::numeric_limits<int32_t>::max()},
  };
  for (const CollectCase& c : cases) {
    Global().SetVariable("n_ds", c.n_ds);
    Global().SetVariable("n_lives", c.n_lives);
    const int before = Played(PlayerSounds::kExtraLife);
    player->ProcessNotification(nullptr, kNotifyAddCollected, c.amount);
    EXPECT_EQ(Global().GetVariableI("n_ds"), c.want_ds) << c.n_ds << "+" << c.amount;
    EXPECT_EQ(Global().GetVariableI("n_lives"), c.want_lives) << c.n_ds << "+" << c.amount;
    EXPECT_EQ(Played(PlayerSounds::kExtraLife) - before, c.want_lives > c.n_lives ? 1 : 0);
  }
}

TEST_F(PlayerUnit, HealthNeverPassesFive) {
  const struct {
    uint32_t hp, amount, want;
  } cases[] = {{5, 1, 5}, {3, 1, 4}, {1, 3, 4}, {2, 0xFFFFFFFFu, 5}, {0, 0xFFFFFFFEu, 5}};
  for (const auto& c : cases) {
    player->hp = c.hp;
    player->ProcessNotification(nullptr, kNotifyAddHealth, c.amount);
    EXPECT_EQ(player->hp, c.want) << c.hp << "+" << c.amount;
  }
}

TEST_F(PlayerUnit, HurtTakesHealthAndTheLastOneKills) {
  const struct {
    uint32_t hp;
    bool facing_right;
    uint32_t want_hp, want_dead;
    bool want_hurted;
    znVector2 want_vel;
  } cases[] = {
      {5, true, 4, 0, true, {-10, 10}},
      {2, false, 1, 0, true, {10, 10}},
      {1, true, 0, 1, false, {-10, 10}},
      {0, true, 0, 1, false, {-10, 10}},  // must not wrap round to four billion
  };
  for (const auto& c : cases) {
    player->LoadState(nullptr, 0);
    player->hp = c.hp;
    player->pos_dir = c.facing_right;
    player->Hurt();
    EXPECT_EQ(player->hp, c.want_hp) << c.hp;
    EXPECT_EQ(player->dead_state, c.want_dead) << c.hp;
    EXPECT_EQ(player->hurted, c.want_hurted) << c.hp;
    EXPECT_EQ(player->disable_controls, c.want_dead == 1) << c.hp;
    EXPECT_EQ(player->ji.state, GOPlayerCharacter::kAirborne);
    EXPECT_EQ(player->cs.phys.vel, c.want_vel) << c.hp;
  }
}

TEST_F(PlayerUnit, HitOnlyWhileAliveAndUnprotected) {
  const struct {
    bool hurted;
    uint32_t dead_state;
    bool takes;
  } cases[] = {{false, 0, true}, {true, 0, false}, {false, 1, false}, {false, 2, false}};
  for (const auto& c : cases) {
    player->LoadState(nullptr, 0);
    player->hurted = c.hurted;
    player->dead_state = c.dead_state;
    EXPECT_EQ(player->Hit(znVector2(1, 0), nullptr), c.takes);
    EXPECT_EQ(player->hp, c.takes ? 4u : 5u);
    EXPECT_EQ(player->ji.state, c.takes ? GOPlayerCharacter::kAirborne : GOPlayerCharacter::kGrounded);
  }
}

TEST_F(PlayerUnit, DeathLetsGoOfTheCarriedEnemy) {
  MooDouble moo;
  player->wbi.moo = &moo;
  player->wbi.state = GOPlayerCharacter::kCarrying;
  player->hp = 1;
  player->Hurt();
  EXPECT_EQ(moo.owner_lost, 1);
  EXPECT_EQ(player->wbi.moo, nullptr);
  EXPECT_EQ(player->wbi.state, GOPlayerCharacter::kIdle);
}

TEST_F(PlayerUnit, RespawnResetsAtTheRespawnPointKeepingTheVelocity) {
  MooDouble moo;
  level->SetVariable("respawn_x", 10.0f);
  level->SetVariable("respawn_y", 4.0f);
  player->cs.phys.vel = znVector2(3, -8);
  player->wbi.moo = &moo;
  player->wbi.state = GOPlayerCharacter::kCarrying;
  player->hp = 0;
  player->dead_state = 2;
  player->disable_controls = true;
  player->anim_state = kAnimDead;
  player->anim_state_old = kAnimDead;
  player->action_time = 15;
  player->pos_dir = false;
  player->ji.disable_sounds = true;
  player->LoadState(nullptr, 0);
  EXPECT_EQ(player->cs.phys.pos, znVector2(10, 5.5f));
  EXPECT_EQ(player->cs.phys.vel, znVector2(3, -8));
  EXPECT_EQ(moo.owner_lost, 1);
  EXPECT_EQ(player->wbi.moo, nullptr);
  EXPECT_EQ(player->hp, 5u);
  EXPECT_EQ(player->dead_state, 0u);
  EXPECT_FALSE(player->disable_controls);
  EXPECT_FALSE(player->ji.disable_sounds);
  EXPECT_TRUE(player->pos_dir);
  EXPECT_EQ(player->anim_state, kAnimStand);
  EXPECT_EQ(player->anim_state_old, kAnimNone);
  EXPECT_EQ(player->action_time, 0.0f);

  // A respawn point that is no number leaves the body where it is.
  level->SetVariable("respawn_x", std::numeric_limits<float>::quiet_NaN());
  player->LoadState(nullptr, 0);
  EXPECT_EQ(player->cs.phys.pos, znVector2(10, 5.5f));
}

// A pit leaves the player dying until it lands; floating here, with nothing below, it dies in
// the air 2 s later. Then n_lives decides: the respawn two seconds later or the lost level after
// three.
TEST_F(PlayerUnit, APitEndsInRespawnOrInTheLostLevel) {
  const struct {
    int lives;
    int want_lives;
    bool respawns;
  } cases[] = {{1, 0, true}, {0, 0, false}, {3, 2, true}};
  for (const auto& c : cases) {
    NewLevel();
    Global().SetVariable("n_lives", c.lives);
    level->SetVariable("respawn_x", -4.0f);
    level->SetVariable("respawn_y", 0.0f);
    level->Update(kStep);
    ASSERT_EQ(player->ji.state, GOPlayerCharacter::kAirborne);
    player->FallDown();
    EXPECT_EQ(player->dead_state, 1u);
    EXPECT_EQ(player->hp, 0u);
    EXPECT_TRUE(player->disable_controls);
    EXPECT_TRUE(player->ji.disable_sounds);
    EXPECT_EQ(Played(PlayerSounds::kFallDown), 1);
    player->FallDown();  // touched again while dying: nothing more
    EXPECT_EQ(Played(PlayerSounds::kFallDown), 1);
    StepFor(1.95f);
    EXPECT_EQ(player->dead_state, 1u);
    EXPECT_NE(player->anim_state, kAnimDead) << "no death clip while falling";
    EXPECT_EQ(Global().GetVariableI("n_lives"), c.lives);
    StepFor(0.1f);
    EXPECT_EQ(player->dead_state, 2u);
    EXPECT_EQ(Global().GetVariableI("n_lives"), c.want_lives);
    player->FallDown();  // and while dead
    EXPECT_EQ(Played(PlayerSounds::kFallDown), 1);
    StepFor(1.95f);
    EXPECT_EQ(player->dead_state, 2u);
    StepFor(0.1f);
    EXPECT_EQ(player->dead_state, c.respawns ? 0u : 2u) << c.lives;
    EXPECT_EQ(level->GetState(), 0u);
    StepFor(1.0f);
    EXPECT_EQ(level->GetState(), c.respawns ? 0u : 2u) << c.lives;
    EXPECT_EQ(sound.last->fades.size(), c.respawns ? 0u : 1u);
  }
}

// Fatally hurt above a pit (nothing below): the player dies in the air after 2 s instead of
// falling for ever.
TEST_F(PlayerUnit, ADyingPlayerThatNeverLandsDies) {
  Global().SetVariable("n_lives", 0);
  player->hp = 1;
  player->Hurt();
  EXPECT_EQ(player->dead_state, 1u);
  StepFor(1.9f);
  EXPECT_EQ(player->dead_state, 1u);
  StepFor(0.2f);
  EXPECT_EQ(player->dead_state, 2u);
  StepFor(3.0f);
  EXPECT_EQ(level->GetState(), 2u);
}

// The player unregisters from "shd" whichever of the two the level destroys first, and from
// none once "shd" is gone.
TEST_F(PlayerUnit, ShadowDrawerMayGoFirst) {
  const struct {
    uint32_t drawer_layer, player_layer;
    bool destroy_drawer_early;
    std::vector<std::string> log;
  } cases[] = {
      {0, 1, false, {"register"}},                // the drawer is destroyed first
      {1, 0, false, {"register", "unregister"}},  // the player first
      {0, 0, true, {"register"}},
  };
  for (const auto& c : cases) {
    level.reset(new Level(&engine, 2, nullptr, nullptr));
    ShadowDrawerDouble::Log().clear();
    auto* drawer = Add(new ShadowDrawerDouble, "{}", c.drawer_layer, "shd");
    auto* p = Add(new GOPlayerCharacter, R"({"start_pos": {"x": 1, "y": 2}})", c.player_layer);
    ASSERT_EQ(drawer->registered.count(p), 1u);
    p->DeclareShadowyItems(drawer);
    ASSERT_EQ(drawer->items.size(), 1u);
    const ShadowItem& disc = drawer->items[0];
    EXPECT_EQ(disc.type, ShadowItem::kCaster);
    EXPECT_EQ(znVector2(disc.x, disc.y), znVector2(1, 2));
    EXPECT_EQ(disc.r, 1.25f);
    EXPECT_EQ(disc.c, 0.0f);
    EXPECT_EQ(disc.d, 0.0f);
    if (c.destroy_drawer_early) {
      level->DestroyObject(drawer, true);
      drawer = nullptr;
    }
    level.reset();
    EXPECT_EQ(ShadowDrawerDouble::Log(), c.log);
  }
}

// A "shd" that draws no shadows is passed over: the player neither registers with it nor
// leaves it, tells it nothing, and steps as it would without it.
TEST_F(PlayerUnit, AShdThatIsNoShadowDrawerIsPassedOver) {
  level.reset(new Level(&engine, 2, nullptr, nullptr));
  ProbeLog().clear();
  auto* shd = Add(new Probe, "{}", 1, "shd");
  auto* p = Add(new GOPlayerCharacter, R"({"start_pos": {"x": 1, "y": 2}})", 0);
  level->Update(kStep);
  EXPECT_EQ(shd->counter, 1);
  EXPECT_TRUE(ProbeLog().empty());
  EXPECT_FLOAT_EQ(p->time, kStep);
  EXPECT_LT(p->cs.phys.vel.y, 0.0f) << "falls";
  // Destroyed after the player, and told nothing on the way.
  level.reset();
  EXPECT_EQ(ProbeLog(), std::vector<std::string>{"destroyed shd"});
}

}  // namespace
}  // namespace Zarnith

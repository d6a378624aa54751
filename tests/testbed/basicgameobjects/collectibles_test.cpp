/*
 * Plays out the pickup of dream stones, hearts, coins and stars in a small level and checks
 * rewards, saved state and drawing. A test typically starts a level from JSON objects, touches an
 * item and steps the level, then reads the played sounds, the probes' log and the state variables.
 * A star's sound and count are there right after the touch, while item states and spawned objects
 * are checked after a step. Drawing is checked by rendering one item into a RecordingRenderer and
 * measuring the recorded triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/level/level.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "testbed/basicgameobjects/hudtrail.h"
#include "testbed/basicgameobjects/sparkles.h"
#include "tests/testbed/basicgameobjects/items_test_support.h"

namespace Zarnith {
namespace {

using Strings = std::vector<std::string>;

// One kind of item and what a single pickup of it must leave behind. In the log the small and the
// large dream stone differ only in the number after the slash, 1 against 5.
struct RewardCase {
  const char* name;
  int id;
  Strings sounds;
  Strings told;  // the probes' log
  int lives;     // global-state "n_lives" afterwards (starting from 2)
  int stars;     // local-state "n_stars" afterwards
  size_t sparkles;
};

class Rewards : public ItemsGame, public ::testing::WithParamInterface<RewardCase> {};

// Touched three times (twice in one step, once later), each kind rewards once and turns to
// its collected state.
TEST_P(Rewards, OncePerItem) {
  const RewardCase& c = GetParam();
  Start({{c.id, R"({"name": "item", "pos": {"x": 3, "y": 1}, "state_name": "s1"})"}});
  level->GetGlobalState().SetVariable("n_lives", 2);
  GOCollectible* item = Named<GOCollectible>("item");
  EXPECT_TRUE(item->Is("collectible"));
  EXPECT_FALSE(item->Is("collectible "));
  Touch(item);
  // No step has run since the first touch, so the item must refuse this one without relying on a
  // step to change its state.
  Touch(item);
  fx.Step();
  Touch(item);
  fx.Step();
  EXPECT_EQ(item->GetState(), GOCollectible::kCollected);
  EXPECT_EQ(fx.PlayedSounds(level), c.sounds);
  EXPECT_EQ(ProbeLog(), c.told);
  EXPECT_EQ(level->GetGlobalState().GetVariableI("n_lives"), c.lives);
  EXPECT_EQ(level->GetLocalState().GetVariableI("n_stars"), c.stars);
  EXPECT_EQ(fx.Objects<GOSparkles>(level).size(), c.sparkles);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Rewards,
    ::testing::Values(
        RewardCase{"DreamStone", 30, {"data/sound/collect_dreamstone.wav"}, {"collector got 10002/1 from item"},
                   2, 0, 1},
        RewardCase{"DreamStoneLarge", 31, {"data/sound/collect_dreamstone_big.wav"},
                   {"collector got 10002/5 from item"}, 2, 0, 1},
        RewardCase{"Heart", 510, {"data/sound/collect_dreamstone.wav"}, {"collector got 10004/1 from item"}, 2, 0,
                   0},
        // Without a "hud" level: the life and the star count all the same.
        RewardCase{"Coin", 511, {"data/sound/wel_1up.wav"}, {}, 3, 0, 0},
        RewardCase{"Star", 32, {"data/sound/collect_star.wav"}, {}, 2, 1, 0}),
    [](const ::testing::TestParamInfo<RewardCase>& i) { return std::string(i.param.name); });

// The null sender stands for a missing collector: there is nobody to tell of the heart, so the
// probes hear nothing.
TEST_F(ItemsGame, HeartCollectedByNobodyOnlyPlaysItsSound) {
  Start({{GOHeart::kTypeId, R"({"name": "heart"})"}});
  Named("heart")->ProcessNotification(nullptr, kNotifyCollect, 0);
  fx.Step();
  EXPECT_EQ(fx.PlayedSounds(level), Strings{"data/sound/collect_dreamstone.wav"});
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(ItemsGame, TheStarThatCompletesTheCountPlaysTheLastStarSound) {
  // The last-star sound is due when the count including this star equals stars_count: 1 + 1 = 2
  // gives it, while 0 + 1 against 2 and 1 + 1 against 3 do not. The unset case has to stay first,
  // because stars_count, once set, remains in the engine for the cases after it.
  struct Case {
    bool count_set;
    int stars_count, n_stars;
    const char* sound;
  } cases[] = {
      {false, 0, 0, "data/sound/collect_star.wav"},  // unset: every star is an ordinary one
      {true, 2, 1, "data/sound/collect_star_all.wav"},
      {true, 2, 0, "data/sound/collect_star.wav"},
      {true, 3, 1, "data/sound/collect_star.wav"},
  };
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stars_count << " " << c.n_stars);
    if (c.count_set) fx.engine().SetVariable("stars_count", c.stars_count);
    level->GetLocalState().SetVariable("n_stars", c.n_stars);
    GOStar* star = fx.Place<GOStar>(level, R"({"state_name": "s"})");
    // Drops the sounds of earlier cases, so the list compared below holds this star's alone.
    fx.Sounds(level).played.clear();
    Touch(star);
    EXPECT_EQ(fx.PlayedSounds(level), Strings{c.sound});
    EXPECT_EQ(level->GetLocalState().GetVariableI("n_stars"), c.n_stars + 1);
    // The stars of all cases share the state name "s"; without this reset the next one would start
    // out collected.
    level->GetLocalState().SetVariable("s", 0);
  }
}

// Coins and stars tell the HUD counters to show and send a trail to them.
TEST_F(ItemsGame, CoinsAndStarsShowTheirHudCounters) {
  Level* hud = LoadHud();
  Start({{GOCoin::kTypeId, R"({"name": "coin"})"}, {GOStar::kTypeId, R"({"name": "star", "state_name": "s"})"}});
  Touch(Named("coin"));
  Touch(Named("star"));
  EXPECT_EQ(ProbeLog(), (Strings{"hud_lives got 21004/2000 from coin", "hud_lives_bg got 21004/2000 from coin",
                                 "hud_stars got 21004/2000 from star", "hud_stars_bg got 21004/2000 from star"}));
  fx.Step();
  // The trails belong to the HUD's level, not to the one where the items lie, and must be gone
  // within the next 30 steps, half a second.
  EXPECT_EQ(fx.Objects<GOHUDTrail>(hud).size(), 2u);
  EXPECT_TRUE(fx.Objects<GOHUDTrail>(level).empty());
  fx.Step(30);
  EXPECT_TRUE(fx.Objects<GOHUDTrail>(hud).empty());
}

// A star with a name lives in the level's local state (and so in saved runs); one without
// keeps its own, and a layer with several of them says so once.
TEST_F(ItemsGame, StarsWithoutAStateNameKeepTheirOwnState) {
  testing::internal::CaptureStderr();
  Start({{GOStar::kTypeId, R"({"name": "a"})"},
         {GOStar::kTypeId, R"({"name": "b", "pos": {"x": 4, "y": 0}})"},
         {GOStar::kTypeId, R"({"name": "named", "state_name": "star_n"})"}});
  fx.Step(2);
  const std::string err = testing::internal::GetCapturedStderr();
  // The matches are counted, not just found, since the two unnamed stars must give one message
  // between them that names both.
  size_t lines = 0;
  for (size_t at = err.find("state_name"); at != std::string::npos; at = err.find("state_name", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << err;
  EXPECT_NE(err.find("a (handle"), std::string::npos) << err;
  EXPECT_NE(err.find("b (handle"), std::string::npos) << err;
  EXPECT_EQ(err.find("named (handle"), std::string::npos) << err;

  GOStar* a = Named<GOStar>("a");
  GOStar* b = Named<GOStar>("b");
  Touch(a);
  fx.Step(2);
  EXPECT_EQ(a->GetState(), GOCollectible::kCollected);
  // If unnamed stars shared one entry in the local state, taking a would take b as well. Both
  // still count towards n_stars, which ends at 2.
  EXPECT_EQ(b->GetState(), GOCollectible::kAvailable);
  EXPECT_FALSE(level->GetLocalState().IsDefined(""));
  Touch(b);
  fx.Step();
  EXPECT_EQ(b->GetState(), GOCollectible::kCollected);
  EXPECT_EQ(level->GetLocalState().GetVariableI("n_stars"), 2);
  EXPECT_EQ(Named<GOStar>("named")->GetState(), GOCollectible::kAvailable);
}

// The message is meant for several unnamed stars; a single one has no other to be confused with.
TEST_F(ItemsGame, OneUnnamedStarIsNoWarning) {
  testing::internal::CaptureStderr();
  Start({{GOStar::kTypeId, R"({"name": "a"})"}, {GOStar::kTypeId, R"({"name": "b", "state_name": "x"})"}});
  fx.Step();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("state_name"), std::string::npos);
}

// Restoring the level's snapshot (a respawn) brings back what was taken since.
TEST_F(ItemsGame, SnapshotsBringBackItemsTakenSince) {
  Start({{GODreamStone::kTypeId, R"({"name": "stone"})"},
         {GOHeart::kTypeId, R"({"name": "heart"})"},
         {GOStar::kTypeId, R"({"name": "named", "state_name": "star_n"})"},
         {GOStar::kTypeId, R"({"name": "unnamed"})"},
         {GOCoin::kTypeId, R"({"name": "kept"})"}});
  Touch(Named("kept"));
  // Lets the pickup of "kept" settle before the snapshot, so that its collected state is what gets
  // saved.
  fx.Step();
  level->SaveObjectsState();
  const char* taken[] = {"stone", "heart", "named", "unnamed"};
  for (const char* name : taken) Touch(Named(name));
  fx.Step();
  ASSERT_TRUE(level->LoadObjectsState());
  for (const char* name : taken) EXPECT_EQ(Named<GOCollectible>(name)->GetState(), 0u) << name;
  // The states are read again after a step, in case a pickup from before the restore were still to
  // take effect.
  fx.Step();
  for (const char* name : taken) EXPECT_EQ(Named<GOCollectible>(name)->GetState(), 0u) << name;
  EXPECT_EQ(Named<GOCollectible>("kept")->GetState(), GOCollectible::kCollected);
  // The sparkles of the stone do not outlive the restore.
  EXPECT_TRUE(fx.Objects<GOSparkles>(level).empty());
}

// A heart swells and fades over 0.6 s, spinning three times faster; then nothing is drawn.
TEST_F(ItemsGame, HeartFadesOverPointSixSeconds) {
  Start({{GOHeart::kTypeId, R"({"name": "heart", "pos": {"x": 2, "y": 3}})"}});
  GOHeart* heart = Named<GOHeart>("heart");
  // The height of the mesh as drawn, and its alpha.
  auto drawn = [&](float& height, int& alpha) {
    // Each call renders into a fresh recorder; when no textured triangle was drawn it returns
    // false and leaves height and alpha as they were.
    RecordingRenderer r;
    heart->Render(&r);
    std::vector<RecordingRenderer::Call> tris = r.Of(RecordingRenderer::Kind::kTriangleTex);
    if (tris.empty()) return false;
    float lo = 1e9f, hi = -1e9f;
    for (const auto& t : tris)
      for (const VertexCT& v : t.v) {
        lo = std::min(lo, v.y);
        hi = std::max(hi, v.y);
      }
    height = hi - lo;
    alpha = tris[0].v[0].color.a;
    return true;
  };
  Touch(heart);
  fx.Step();  // collected, at state time 0
  float h0 = 0, h = 0;
  int alpha = 0;
  // The height at the start of the fade is the base of the ratio below, which thus does not depend
  // on the mesh's size.
  ASSERT_TRUE(drawn(h0, alpha));
  EXPECT_EQ(alpha, 255);
  const float t0 = heart->t;
  fx.Step(18);  // 0.3 s
  ASSERT_TRUE(drawn(h, alpha));
  // Half of the 0.6 s has gone: the height is 1.5 times the first, the alpha about 255 * 0.5 =
  // 127, and t is 3 * 0.3 = 0.9 further on.
  EXPECT_NEAR(h / h0, 1.5f, 1e-3f);
  EXPECT_NEAR(alpha, 127, 1);
  EXPECT_NEAR(heart->t - t0, 3 * 0.3f, 1e-4f);
  // That makes 37 steps, about 0.617 s, just past the end, so rounding at exactly 0.6 s cannot
  // matter.
  fx.Step(19);
  EXPECT_FALSE(drawn(h, alpha));
}

// Available, an item draws its spinning mesh and its glow; collected, only a star still shows
// (as a faded picture).
TEST_F(ItemsGame, CollectedItemsDrawNothingButTheFadedStar) {
  using Kind = RecordingRenderer::Kind;
  // glow_half is half the side of the glow. collected_quads counts triangles: the star's faded
  // picture is one quad made of 2.
  struct Case {
    int id;
    float glow_half;
    size_t collected_quads;
  } cases[] = {{30, 1, 0}, {31, 1.4f, 0}, {511, 1.5f, 0}, {32, 1.4f, 2}};
  Start({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    GOCollectible* item = dynamic_cast<GOCollectible*>(fx.Place(level, c.id, R"({"pos": {"x": 2, "y": 5}})"));
    ASSERT_NE(item, nullptr);
    RecordingRenderer r;
    item->Render(&r);
    ASSERT_EQ(r.Count(Kind::kDrawMesh), 1u);
    EXPECT_FLOAT_EQ(r.Of(Kind::kDrawMesh)[0].matrix.m[12], 2);
    std::vector<RecordingRenderer::Call> glow = r.Of(Kind::kParticleTriangle);
    ASSERT_EQ(glow.size(), 2u);
    EXPECT_FLOAT_EQ(glow[0].v[0].x, 2 - c.glow_half);
    EXPECT_FLOAT_EQ(glow[0].v[0].y, 5 + c.glow_half);

    Touch(item);
    fx.Step();
    // Without clearing, the mesh and glow of the first drawing would be counted again below.
    r.Clear();
    item->Render(&r);
    EXPECT_EQ(r.Count(Kind::kDrawMesh) + r.Count(Kind::kParticleTriangle), 0u);
    std::vector<RecordingRenderer::Call> quads = r.Of(Kind::kTriangleTex);
    ASSERT_EQ(quads.size(), c.collected_quads);
    if (quads.empty()) continue;
    const VertexCT& top_left = quads[0].v[0];
    // The corner lies 0.9 left of and above the item: 2 - 0.9 = 1.1 and 5 + 0.9 = 5.9.
    EXPECT_FLOAT_EQ(top_left.x, 1.1f);
    EXPECT_FLOAT_EQ(top_left.y, 5.9f);
    EXPECT_FLOAT_EQ(top_left.z, -2);
    EXPECT_EQ(top_left.color.a, 75);
  }
}

// Loaded with "collRad", the bounds follow it but the sphere is always of radius 1.
TEST_F(ItemsGame, CollisionRadiusIsOneWhateverTheVisualRadius) {
  Start({{GODreamStone::kTypeId, R"({"name": "stone", "pos": {"x": 1, "y": 2}, "collRad": 3})"}});
  GOCollectible* stone = Named<GOCollectible>("stone");
  const CSSphere* sphere = dynamic_cast<const CSSphere*>(stone->GetCollisionShape());
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->GetRadius(), 1);
  EXPECT_EQ(sphere->body->mask, 4u);
  // The bounds reach twice collRad from the position: 1 - 6 = -5 and 2 + 6 = 8.
  EXPECT_FLOAT_EQ(stone->GetAABB().min.x, -5);
  EXPECT_FLOAT_EQ(stone->GetAABB().max.y, 8);
  EXPECT_FLOAT_EQ(stone->GetZRange().second, 6);
}

}  // namespace
}  // namespace Zarnith

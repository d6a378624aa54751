// The background music player in a level of the family fixture, with recorded sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resource/resource.h"
#include "testbed/basicgameobjects/bgm_player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

int Lines(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Music : public ::testing::Test {
 protected:
  Music() { fx.AddFactory(new GOFactoryWelmio); }

  // Loads the player and runs a few steps; what it said meanwhile goes to `said`.
  GOBGMPlayer* Start(const std::string& fields) {
    testing::internal::CaptureStderr();
    level = fx.LoadObjects({{GOBGMPlayer::kTypeId, fields}});
    if (level) fx.Step(5);
    said = testing::internal::GetCapturedStderr();
    if (!level) return nullptr;
    sound = dynamic_cast<RecordingSoundEngine*>(level->GetSoundEngine());
    return fx.Objects<GOBGMPlayer>(level).at(0);
  }
  RecordingChannelGroup& Group() { return fx.Sounds(level); }

  FamilyFixture fx;
  Level* level = nullptr;
  RecordingSoundEngine* sound = nullptr;
  std::string said;
};

struct StartCase {
  const char* what;
  const char* fields;
  bool missing;  // the stream cannot be loaded
  bool plays;
  float volume, start;
  int missing_lines;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class MusicStart : public Music, public ::testing::WithParamInterface<StartCase> {};

// Once playing the track loops on; nothing asks for it again.
TEST_P(MusicStart, PlaysOnceFromItsFirstUpdate) {
  const StartCase& c = GetParam();
  if (c.missing) ResourceManager::GetInstance().SetLoader(ZNRESCLASS_SOUND_STREAM, nullptr);
  GOBGMPlayer* bgm = Start(c.fields);
  ASSERT_NE(bgm, nullptr);
  EXPECT_EQ(Lines(said, "GOBGMPlayer: music \"data/music/theme.ogg\" is missing, nothing plays\n"),
            c.missing_lines);
  EXPECT_EQ(Lines(said, "GOBGMPlayer"), c.missing_lines);
  ASSERT_EQ(Group().played.size(), c.plays ? 1u : 0u);
  EXPECT_EQ(bgm->GetChannel() != nullptr, c.plays);
  if (!c.plays) return;
  EXPECT_EQ(Group().played[0], std::make_pair(static_cast<uint32_t>(bgm->res_id), true));
  EXPECT_FLOAT_EQ(Group().volumes[0], c.volume);
  EXPECT_FLOAT_EQ(Group().starts[0], c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Music, MusicStart,
    ::testing::Values(
        StartCase{"from_the_start", R"({"res_id": "data/music/theme.ogg"})", false, true, 0.5f, 0, 0},
        StartCase{"offset", R"({"res_id": "data/music/theme.ogg", "offset": 12.5, "volume": -1})",
                  false, true, -1, 12.5f, 0},
        StartCase{"negative_offset_starts_at_0", R"({"res_id": "data/music/theme.ogg", "offset": -3})",
                  false, true, 0.5f, 0, 0},
        StartCase{"no_res_id_plays_nothing_quietly", "{}", false, false, 0, 0, 0},
        StartCase{"missing_stream_plays_nothing", R"({"res_id": "data/music/theme.ogg"})", true,
                  false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.what); });

// Reloading the fields stops the old channel; the new one starts at the next update.
TEST_F(Music, ReloadingStopsTheOldChannelFirst) {
  GOBGMPlayer* bgm = Start(R"({"res_id": "data/music/theme.ogg"})");
  ASSERT_NE(bgm, nullptr);
  void* first = bgm->GetChannel();
  ASSERT_TRUE(bgm->AssignAndUpdate("offset", Json::Value(3.0)));
  EXPECT_EQ(sound->stopped, std::vector<void*>{first});
  EXPECT_EQ(bgm->GetChannel(), nullptr);
  EXPECT_EQ(Group().played.size(), 1u);
  fx.Step();
  ASSERT_EQ(Group().played.size(), 2u);
  EXPECT_FLOAT_EQ(Group().starts[1], 3);
  fx.UnloadLevel(level);
  EXPECT_EQ(sound->stopped.size(), 2u);  // and the level's end stops it again
}

// The editing host's seek goes to the playing channel only.
TEST_F(Music, AdvanceSoundSeeksForward) {
  GOBGMPlayer* bgm = Start(R"({"res_id": "data/music/theme.ogg"})");
  ASSERT_NE(bgm, nullptr);
  testing::internal::CaptureStderr();
  level->AdvanceSound(2.5f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "BGM::AdvanceSound: 2.500000\n");
  ASSERT_EQ(sound->seeks.size(), 1u);
  EXPECT_EQ(sound->seeks[0].channel, bgm->GetChannel());
  EXPECT_FLOAT_EQ(sound->seeks[0].seconds, 2.5f);
  EXPECT_FALSE(sound->seeks[0].absolute);

  bgm->CleanUp();
  level->AdvanceSound(1);
  EXPECT_EQ(sound->seeks.size(), 1u);
}

}  // namespace
}  // namespace Zarnith

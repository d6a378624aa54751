/*
 * Plays generated sounds through the engine and checks what comes out, with no audio device and no
 * waiting. The fixture writes its files, creates the engine in manual output mode and sets up the
 * loaders; a test turns a file name into a resource id, plays it on a channel group and gets an
 * opaque handle for later queries. Two clocks run apart: mixing frames moves the sounds on, while
 * the engine's update moves fades on. The main test file is a ramp whose value tells the time, so
 * one output sample shows which moment of the sound was heard.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <memory>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/io/package.h"
#include "engine/sound/sound_fmod.h"
#include "tests/support/case_dir.h"
#include "tests/engine/sound/tone.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

constexpr int kRate = 44100;
constexpr float kRampSeconds = 5;
// The ramp climbs 0.8 / 5000 = 0.00016 per millisecond, so at full volume a tolerance of 1e-3 on a
// sample pins the position to about 6 ms.
constexpr float kRampTop = 0.8f;
const char* const kRamp = "ramp.wav";    // value = time / 5 s * 0.8
const char* const kShort = "short.wav";  // 0.1 s at 0.5

// The ramp's value at a time in milliseconds.
float RampAt(uint32_t ms) { return kRampTop * float(ms) / (kRampSeconds * 1000); }

// Generic, so it serves each case struct here that has a `name`. GoogleTest wants these names
// unique within a suite and made of letters and digits.
auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// A resource that loads properly but is no sound, for playing an id of the wrong class.
class FakeTexture : public ZNResource {
 public:
  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_TEXTURE; }
};

class FakeTextureLoader : public IResourceLoader {
 public:
  // Ignores the name and the file system, so a texture id needs no file on disk.
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override { return new FakeTexture; }
};

// An engine that mixes only when the test asks, over files in the working directory.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteBytes(kRamp, WavBytes(Ramp(kRate, kRampSeconds, kRampTop), kRate)));
    // 44100 / 10 = 4410 samples at 44.1 kHz, which makes the 0.1 s.
    ASSERT_TRUE(WriteBytes(kShort, WavBytes(std::vector<float>(kRate / 10, 0.5f), kRate)));
    Start(std::make_unique<FileSystemOS>());
  }

  // Builds everything over `files`, and may be called again to swap the file system, as the
  // package cases do. The engine and the resource manager get raw pointers, so the fixture must
  // keep the file system and the loaders alive while they are in use.
  void Start(std::unique_ptr<FileSystem> files) {
    // Comes before `fs` is replaced: the previous engine was given a raw pointer to the old file
    // system and has to go first.
    Stop();
    fs = std::move(files);
    ResourceManager::ResetInstanceForTests();
    engine.reset(SoundEngineFMOD::Create(fs.get(), MixOutput::Manual));
    ASSERT_NE(engine, nullptr);
    loader = std::make_unique<SoundResourceLoader>(engine.get());
    ResourceManager& rm = ResourceManager::GetInstance();
    rm.SetLoader(ZNRESCLASS_SOUND_SAMPLE, loader.get());
    rm.SetLoader(ZNRESCLASS_SOUND_STREAM, loader.get());
    rm.SetLoader(ZNRESCLASS_TEXTURE, &textures);
    group.reset(engine->CreateSoundChannelGroup());
  }

  // Takes the setup down from the users inward: resource users, group, resource manager, then the
  // engine they came from. Clearing `used` keeps a second call, such as TearDown's after a
  // restart, from removing the same users twice. It also works before the first Start, when the
  // pointers are still null.
  void Stop() {
    for (uint32_t id : used) ResourceManager::GetInstance().RemoveUser(id);
    used.clear();
    group.reset();
    ResourceManager::ResetInstanceForTests();
    engine.reset();
  }

  void TearDown() override { Stop(); }

  // Adds one user and one entry in `used` per call, so asking twice for the same name stays
  // balanced when Stop removes them.
  uint32_t Use(const char* name, ZNResourceClass c) {
    uint32_t id = ResourceManager::GetInstance().GetResId(name, c);
    ResourceManager::GetInstance().AddUser(id);
    used.push_back(id);
    return id;
  }

  MixSystem& Mixer() { return engine->GetMixer(); }

  // Mixes `ms` of sound; returns the stereo frames.
  std::vector<float> Mix(uint32_t ms) {
    // Multiplies before dividing to keep whole frames: 10 ms is 44100 * 10 / 1000 = 441 frames, or
    // 882 floats with left and right interleaved. The mixer is told the number of frames, not of
    // floats.
    std::vector<float> out(size_t(kRate) * ms / 1000 * 2);
    Mixer().Mix(out.data(), int(out.size() / 2));
    return out;
  }

  // Expects the handle to be valid, so asking for the position of an ended sound fails the test;
  // use Playing() for a handle that may be stale.
  uint32_t Position(void* ch) {
    uint32_t ms = 0;
    EXPECT_EQ(Mixer().GetPosition(SoundEngineFMOD::ToChannel(ch), &ms), kMixOk);
    return ms;
  }

  // Drops the result code on purpose of the query: `playing` starts as false, so a call that fails
  // without giving an answer counts as not playing.
  bool Playing(void* ch) {
    bool playing = false;
    Mixer().IsPlaying(SoundEngineFMOD::ToChannel(ch), &playing);
    return playing;
  }

  // Declared first and so destroyed last, after the members that may still use files in it.
  CaseDirectory dir;
  std::unique_ptr<FileSystem> fs;
  std::unique_ptr<SoundEngineFMOD> engine;
  std::unique_ptr<SoundResourceLoader> loader;
  FakeTextureLoader textures;
  std::unique_ptr<SoundChannelGroup> group;
  std::vector<uint32_t> used;
};

float Peak(const std::vector<float>& frames) {
  float peak = 0;
  for (float v : frames) peak = std::max(peak, std::fabs(v));
  return peak;
}

// --- Volume and position.

struct PlayCase {
  const char* name;
  ZNResourceClass res_class;
  // Negative asks for the default of the class: the cases expect 1.0 for a sample and 0.5 for a
  // stream.
  float volume;
  float start;
  float expect_volume;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class SoundPlay : public Sound, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SoundPlay, StartsAtItsTimeAndVolume) {
  const PlayCase& p = GetParam();
  void* ch = group->Play(Use(kRamp, p.res_class), false, p.volume, p.start);
  ASSERT_NE(ch, nullptr);
  float volume = 0;
  ASSERT_EQ(Mixer().GetVolume(SoundEngineFMOD::ToChannel(ch), &volume), kMixOk);
  EXPECT_FLOAT_EQ(volume, p.expect_volume);
  const uint32_t start_ms = uint32_t(p.start * 1000);
  EXPECT_EQ(Position(ch), start_ms);
  // What comes out is the sound at that time, at that volume.
  std::vector<float> out = Mix(10);
  // StreamDefault, for example: at 2500 ms the ramp is 0.8 * 2500 / 5000 = 0.4, and the default
  // volume of 0.5 makes the first sample 0.2.
  EXPECT_NEAR(out[0], RampAt(start_ms) * p.expect_volume, 1e-3);
  // Left and right carry the same signal.
  EXPECT_NEAR(out[1], out[0], 1e-6);
  EXPECT_EQ(Position(ch), start_ms + 10);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundPlay,
                         ::testing::Values(PlayCase{"SampleDefault", ZNRESCLASS_SOUND_SAMPLE, -1, 2.5f, 1.0f},
                                           PlayCase{"StreamDefault", ZNRESCLASS_SOUND_STREAM, -1, 2.5f, 0.5f},
                                           PlayCase{"SampleGiven", ZNRESCLASS_SOUND_SAMPLE, 0.25f, 1.0f, 0.25f},
                                           PlayCase{"StreamGiven", ZNRESCLASS_SOUND_STREAM, 0.8f, 0, 0.8f}),
                         CaseName);

struct SeekCase {
  const char* name;
  ZNResourceClass res_class;
  float seconds;
  bool absolute;
  uint32_t expect_ms;
};
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class SoundSeek : public Sound, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SoundSeek, MovesWithinTheSound) {
  const SeekCase& p = GetParam();
  void* ch = group->Play(Use(kRamp, p.res_class), false, 1, 1.0f);
  // Nothing has been mixed yet, so a relative seek counts from exactly 1000 ms: 1.5 s gives 2500
  // and -0.75 s gives 250. Going back 2 s would land at -1000 and is held at 0.
  engine->Seek(ch, p.seconds, p.absolute);
  EXPECT_EQ(Position(ch), p.expect_ms);
  // Checks the sound itself too, since a position could be reported correctly while the decoder
  // still read from the old place.
  EXPECT_NEAR(Mix(10)[0], RampAt(p.expect_ms), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundSeek,
                         ::testing::Values(SeekCase{"SampleRelative", ZNRESCLASS_SOUND_SAMPLE, 1.5f, false, 2500},
                                           SeekCase{"SampleAbsolute", ZNRESCLASS_SOUND_SAMPLE, 1.5f, true, 1500},
                                           SeekCase{"StreamRelative", ZNRESCLASS_SOUND_STREAM, 1.5f, false, 2500},
                                           SeekCase{"StreamAbsolute", ZNRESCLASS_SOUND_STREAM, 0.25f, true, 250},
                                           SeekCase{"SampleBack", ZNRESCLASS_SOUND_SAMPLE, -0.75f, false, 250},
                                           SeekCase{"StreamBack", ZNRESCLASS_SOUND_STREAM, -0.75f, false, 250},
                                           SeekCase{"BackPastStart", ZNRESCLASS_SOUND_SAMPLE, -2, false, 0}),
                         CaseName);

// --- Ends, loops and stale handles.

struct EndCase {
  const char* name;
  ZNResourceClass res_class;
  bool loop;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SoundEnd : public Sound, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SoundEnd, LoopOffEndsAndLoopOnWraps) {
  const EndCase& p = GetParam();
  void* ch = group->Play(Use(kShort, p.res_class), p.loop, 1, 0);
  std::vector<float> out = Mix(150);
  // 100 ms of sound, then silence or the start again.
  EXPECT_NEAR(out[2 * (kRate * 120 / 1000)], p.loop ? 0.5f : 0.f, 1e-3);
  // 150 ms were mixed from a 100 ms sound, so without a loop the channel has ended.
  EXPECT_EQ(Playing(ch), p.loop);
  if (p.loop) {
    // The position wraps with the loop: 150 - 100 = 50 ms, not the total time played.
    EXPECT_EQ(Position(ch), 50u);
  }
}

TEST_P(SoundEnd, StaleHandleReachesNothing) {
  const EndCase& p = GetParam();
  void* ended = group->Play(Use(kShort, p.res_class), false, 1, 0);
  Mix(150);
  // The new sound takes the ended one's channel.
  void* now = group->Play(Use(kRamp, p.res_class), false, 1, 0);
  ASSERT_NE(now, nullptr);
  // The handle must differ even though the channel is reused; that difference is what lets the
  // mixer turn the old one away.
  EXPECT_NE(now, ended);
  engine->Stop(ended);
  engine->Seek(ended, 3, true);
  EXPECT_TRUE(Playing(now));
  // Had the stale seek reached the new sound, this would read 3000.
  EXPECT_EQ(Position(now), 0u);
  EXPECT_EQ(Mixer().SetVolume(SoundEngineFMOD::ToChannel(ended), 0), kMixErrInvalidHandle);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundEnd,
                         ::testing::Values(EndCase{"Sample", ZNRESCLASS_SOUND_SAMPLE, false},
                                           EndCase{"SampleLoop", ZNRESCLASS_SOUND_SAMPLE, true},
                                           EndCase{"Stream", ZNRESCLASS_SOUND_STREAM, false},
                                           EndCase{"StreamLoop", ZNRESCLASS_SOUND_STREAM, true}),
                         CaseName);

TEST_F(Sound, StopEndsAChannelAndNullIsIgnored) {
  void* ch = group->Play(Use(kRamp, ZNRESCLASS_SOUND_SAMPLE), true, 1, 0);
  // Play gives null when it can't start a sound, so callers may pass that result straight on.
  engine->Stop(nullptr);
  engine->Seek(nullptr, 1, true);
  engine->Stop(ch);
  EXPECT_FALSE(Playing(ch));
  // An exact zero is needed here: the ramp's first 10 ms reach just 0.0016, which a loose
  // tolerance could take for silence.
  EXPECT_EQ(Peak(Mix(10)), 0);
}

TEST_F(Sound, NothingPlaysForIdsThatAreNotSounds) {
  uint32_t texture = Use("wall.png", ZNRESCLASS_TEXTURE);
  // Three ways to be wrong: the id for no resource, a loaded resource of another class, and an id
  // this test never asked for.
  for (uint32_t id : {kNoResId, texture, texture + 100}) EXPECT_EQ(group->Play(id, false, 1, 0), nullptr) << id;
  EXPECT_EQ(Peak(Mix(10)), 0);
}

TEST_F(Sound, RunningOutOfChannelsGivesNull) {
  uint32_t id = Use(kRamp, ZNRESCLASS_SOUND_SAMPLE);
  // Looped and never mixed in between, so no channel is freed while the hundred are taken.
  for (int i = 0; i < 100; ++i) ASSERT_NE(group->Play(id, true, 0.01f, 0), nullptr) << i;
  EXPECT_EQ(group->Play(id, true, 0.01f, 0), nullptr);
  // The ramp starts at 0, so even a hundred copies add up to silence in the first frame.
  EXPECT_NEAR(Mix(10)[0], 0, 1e-6);
}

TEST_F(Sound, AStreamPlaysOnOneChannelAtATime) {
  uint32_t id = Use(kRamp, ZNRESCLASS_SOUND_STREAM);
  void* first = group->Play(id, false, 1, 2);
  void* second = group->Play(id, false, 1, 0);
  EXPECT_FALSE(Playing(first));
  // The first play, at 2 s, would have added 0.32 here; near zero means that the second took over
  // the stream.
  EXPECT_NEAR(Mix(10)[0], RampAt(0), 1e-3);
  EXPECT_TRUE(Playing(second));
}

// --- Groups.

TEST_F(Sound, PausedGroupHoldsItsChannels) {
  void* ch = group->Play(Use(kRamp, ZNRESCLASS_SOUND_SAMPLE), true, 1, 1);
  group->SetPaused(true);
  EXPECT_EQ(Peak(Mix(100)), 0);
  // 100 ms were mixed during the pause, yet the sound stays at 1000 ms and resumes from there.
  EXPECT_EQ(Position(ch), 1000u);
  group->SetPaused(false);
  EXPECT_NEAR(Mix(10)[0], RampAt(1000), 1e-3);
  EXPECT_EQ(Position(ch), 1010u);
}

TEST_F(Sound, FadeRampsLinearlyToSilenceInTwoSeconds) {
  group->Play(Use(kShort, ZNRESCLASS_SOUND_SAMPLE), true, 1, 0);
  auto* g = static_cast<SoundChannelGroupFMOD*>(group.get());
  group->FadeOut(2);
  const int steps = 120;
  for (int i = 1; i <= steps; ++i) {
    // 120 steps of 1/60 s make the two seconds, so the volume falls by 1/120 a step and is 0.5
    // after step 60. The state reads 1 while fading and 2 from the last step on. No mixing is
    // needed for the fade to advance.
    engine->Update(1.0f / 60);
    EXPECT_NEAR(g->GetGroup()->volume, 1 - float(i) / steps, 1e-4) << i;
    EXPECT_EQ(g->GetFadeoutState(), i < steps ? 1u : 2u) << i;
  }
  // The sound still loops, so this silence comes from the group's volume and not from an ended
  // channel.
  EXPECT_EQ(Peak(Mix(10)), 0);
  // A second fade before the reset changes nothing.
  group->FadeOut(1);
  engine->Update(1.0f / 60);
  EXPECT_EQ(g->GetFadeoutState(), 2u);
  EXPECT_EQ(g->GetGroup()->volume, 0);
  group->ResetVolume();
  EXPECT_EQ(g->GetFadeoutState(), 0u);
  EXPECT_NEAR(Peak(Mix(10)), 0.5f, 1e-3);
}

TEST_F(Sound, FadeOfNoTimeSilencesAtOnce) {
  auto* g = static_cast<SoundChannelGroupFMOD*>(group.get());
  group->FadeOut(0);
  // No update has run, so FadeOut itself has to finish a fade of zero length.
  EXPECT_EQ(g->GetFadeoutState(), 2u);
  EXPECT_EQ(g->GetGroup()->volume, 0);
}

TEST_F(Sound, GroupVolumeScalesItsChannelsOnly) {
  std::unique_ptr<SoundChannelGroup> other(engine->CreateSoundChannelGroup());
  group->Play(Use(kShort, ZNRESCLASS_SOUND_SAMPLE), true, 1, 0);
  group->FadeOut(1);
  engine->Update(0.5f);
  // Half of a one second fade leaves the volume at 0.5, and 0.5 * 0.5 = 0.25. The other group then
  // adds its full 0.5, giving 0.75.
  EXPECT_NEAR(Peak(Mix(10)), 0.25f, 1e-3);
  other->Play(Use(kShort, ZNRESCLASS_SOUND_SAMPLE), true, 1, 0);
  EXPECT_NEAR(Peak(Mix(10)), 0.75f, 1e-3);
}

// --- Loading through the engine's file systems.

struct FileCase {
  const char* name;
  bool package;
  ZNResourceClass res_class;
  const char* file;
  int rate;  // of the file; the mixer runs at 44.1 kHz
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class SoundFiles : public Sound, public ::testing::WithParamInterface<FileCase> {
 protected:
  void SetUp() override {
    // Starts over the plain directory first; the package cases then restart over the package once
    // it is written.
    Sound::SetUp();
    const int rate = GetParam().rate;
    ASSERT_TRUE(WriteBytes("tone.ogg", OggBytes(Tone(rate, 1, 440, 0.5f), rate)));
    ASSERT_TRUE(WriteBytes("tone.wav", WavBytes(Tone(rate, 1, 440, 0.5f), rate)));
    if (!GetParam().package) return;
    std::vector<PackFile> files = {{"data/sound/tone.ogg", "tone.ogg"}, {"data/sound/tone.wav", "tone.wav"}};
    ASSERT_EQ(WritePackage("data.bin", files, kPackMultiplier, kPackageSeed), "");
    // With the loose files gone, a sound that loads can have come from the package alone.
    std::remove("tone.ogg");
    std::remove("tone.wav");
    Start(FileSystemPackage::TryOpen("data.bin", kPackageSeed));
  }
};

TEST_P(SoundFiles, LoadsAndPlaysThroughTheFileSystem) {
  const FileCase& p = GetParam();
  std::string name = std::string(p.package ? "data/sound/" : "") + p.file;
  void* ch = group->Play(Use(name.c_str(), p.res_class), false, 1, 0);
  ASSERT_NE(ch, nullptr);
  Mix(100);
  // 200 ms hold 88 periods of the 440 Hz tone, enough to meet its peak. The tolerance leaves room
  // for Ogg's lossy coding and for resampling.
  EXPECT_NEAR(Peak(Mix(200)), 0.5f, 0.03f);
  // One second long at any file rate.
  engine->Seek(ch, 0.9f, true);
  // 900 + 90 = 990 ms is just short of the end, and 20 ms more pass it. A 22050 Hz file played
  // without resampling would last half a second and fail here.
  Mix(90);
  EXPECT_TRUE(Playing(ch));
  Mix(20);
  EXPECT_FALSE(Playing(ch));
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundFiles,
                         ::testing::Values(FileCase{"DirWav", false, ZNRESCLASS_SOUND_SAMPLE, "tone.wav", kRate},
                                           FileCase{"DirOgg", false, ZNRESCLASS_SOUND_STREAM, "tone.ogg", kRate},
                                           FileCase{"PackWav", true, ZNRESCLASS_SOUND_STREAM, "tone.wav", kRate},
                                           FileCase{"PackOgg", true, ZNRESCLASS_SOUND_SAMPLE, "tone.ogg", kRate},
                                           FileCase{"Resampled", false, ZNRESCLASS_SOUND_SAMPLE, "tone.wav", 22050},
                                           FileCase{"ResampledStream", true, ZNRESCLASS_SOUND_STREAM, "tone.ogg", 32000}),
                         CaseName);

TEST_F(Sound, BadFilesFailToLoad) {
  std::vector<uint8_t> wav = WavBytes(Tone(kRate, 0.1f, 440, 0.5f), kRate);
  std::vector<uint8_t> ogg = OggBytes(Tone(kRate, 0.1f, 440, 0.5f), kRate);
  // Both cut files keep the opening bytes of their format, so the loader can't turn them down by
  // signature alone.
  ASSERT_TRUE(WriteBytes("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30)));
  ASSERT_TRUE(WriteBytes("cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60)));
  ASSERT_TRUE(WriteBytes("text.wav", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  for (const char* name : {"missing.wav", "cut.wav", "cut.ogg", "text.wav"}) {
    for (uint32_t mode : {kSoundLoadSample, kSoundLoadStream}) {
      std::unique_ptr<ZNResource> res(engine->LoadResource(name, mode));
      EXPECT_EQ(res, nullptr) << name << " mode " << mode;
    }
  }
}

// A data chunk of no bytes is a sound of no frames; decoding it touches no memory (the
// sanitizer build stops on a copy from the null buffer SDL hands back for it).
TEST_F(Sound, EmptyDataChunkIsASoundOfNoFrames) {
  ASSERT_TRUE(WriteBytes("empty.wav", WavBytes({}, kRate)));
  for (uint32_t mode : {kSoundLoadSample, kSoundLoadStream}) {
    std::unique_ptr<ZNResource> res(engine->LoadResource("empty.wav", mode));
    ASSERT_NE(res, nullptr) << mode;
  }
  for (ZNResourceClass c : {ZNRESCLASS_SOUND_SAMPLE, ZNRESCLASS_SOUND_STREAM}) {
    // The returned handle is not checked: what counts is that playing no frames gives silence.
    group->Play(Use("empty.wav", c), false, 1.0f, 0.0f);
    EXPECT_EQ(Peak(Mix(50)), 0.0f) << c;
  }
}

// Samples are held decoded; a long file of compressed silence would fill memory as a sample,
// and plays as a stream.
TEST_F(Sound, SamplesLongerThanTenMinutesAreRefused) {
  // 601 s is one second over the limit, and the low rate keeps the generated data small.
  const int rate = 8000;
  ASSERT_TRUE(WriteBytes("long.ogg", OggBytes(std::vector<float>(size_t(rate) * 601, 0.f), rate)));
  testing::internal::CaptureStderr();
  EXPECT_EQ(std::unique_ptr<ZNResource>(engine->LoadResource("long.ogg", kSoundLoadSample)), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to load long.ogg (decompressed mode)"),
            std::string::npos);
  // The same file loads as a stream, so its length is refused for samples and the file itself is
  // valid.
  EXPECT_NE(std::unique_ptr<ZNResource>(engine->LoadResource("long.ogg", kSoundLoadStream)), nullptr);
}

// The resource manager may free its sounds after the engine is gone.
TEST(SoundLifetime, ResourcesOutliveTheEngine) {
  CaseDirectory dir;
  ASSERT_TRUE(WriteBytes("tone.wav", WavBytes(Tone(kRate, 0.1f, 440, 0.5f), kRate)));
  FileSystemOS fs;
  std::unique_ptr<SoundEngineFMOD> engine(SoundEngineFMOD::Create(&fs, MixOutput::Manual));
  std::unique_ptr<ZNResource> sample(engine->LoadResource("tone.wav", kSoundLoadSample));
  std::unique_ptr<ZNResource> stream(engine->LoadResource("tone.wav", kSoundLoadStream));
  std::unique_ptr<SoundChannelGroup> group(engine->CreateSoundChannelGroup());
  // The engine goes first, against the usual order. There is nothing to check afterwards: the test
  // passes if the destructors below finish without reaching into the freed engine.
  engine.reset();
  group.reset();
  sample.reset();
  stream.reset();
}

TEST(SoundNone, EveryPlayGivesTheSameHandle) {
  SoundEngineNone none;
  std::unique_ptr<SoundChannelGroup> g(none.CreateSoundChannelGroup());
  std::unique_ptr<ZNResource> res(none.LoadResource("anything", kSoundLoadSample));
  // The silent engine answers with a stream resource even when asked for a sample, and needs no
  // such file.
  EXPECT_EQ(res->GetResourceType(), ZNRESCLASS_SOUND_STREAM);
  void* a = g->Play(1, false, 1, 0);
  EXPECT_NE(a, nullptr);
  // Even the id for no resource gets the non-null handle, unlike with the real engine, so callers
  // that test for null carry on as if a sound had started.
  EXPECT_EQ(g->Play(kNoResId, true, -1, 2), a);
}

}  // namespace
}  // namespace Zarnith

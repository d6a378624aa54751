#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/sound/sound_fmod.h"
#include "tests/engine/sound/tone.h"

namespace Zarnith {
namespace {

// SDL's disk driver writes what the device plays to a file: the whole chain, from loading
// to the audio callback, shows in its samples.
TEST(SoundDevice, ToneReachesTheOutputAtItsLevel) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "out.raw", 1);
  ASSERT_TRUE(WriteBytes("tone.wav", WavBytes(Tone(44100, 0.3f, 440, 0.5f), 44100)));
  FileSystemOS fs;
  {
    std::unique_ptr<SoundEngineFMOD> engine(SoundEngineFMOD::Create(&fs));
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->GetMixer().HasDevice());
    std::unique_ptr<ZNResource> sound(engine->LoadResource("tone.wav", kSoundLoadSample));
    ASSERT_NE(sound, nullptr);
    MixChannel ch = 0;
    ASSERT_EQ(engine->GetMixer().PlaySound(static_cast<ZNResSound*>(sound.get())->GetSound(), false, &ch), kMixOk);
    SDL_Delay(600);
  }
  FILE* f = std::fopen("out.raw", "rb");
  ASSERT_NE(f, nullptr);
  std::vector<float> out(44100 * 2);
  out.resize(std::fread(out.data(), sizeof(float), out.size(), f));
  std::fclose(f);
  float peak = 0;
  size_t loud = 0;
  for (float v : out) {
    peak = std::max(peak, std::fabs(v));
    loud += std::fabs(v) > 0.25f;
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  // Both channels of about two thirds of 0.3 s of sine are above half the peak.
  EXPECT_GT(loud, size_t(44100 * 0.3 * 2 * 0.6));
}

// Without a usable device the engine still starts, and time still passes for its sounds.
TEST(SoundDevice, NoDeviceRunsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_TRUE(WriteBytes("short.wav", WavBytes(Tone(44100, 0.1f, 440, 0.5f), 44100)));
  FileSystemOS fs;
  std::unique_ptr<SoundEngineFMOD> engine(SoundEngineFMOD::Create(&fs));
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(engine->GetMixer().HasDevice());
  std::unique_ptr<ZNResource> sound(engine->LoadResource("short.wav", kSoundLoadSample));
  MixChannel ch = 0;
  ASSERT_EQ(engine->GetMixer().PlaySound(static_cast<ZNResSound*>(sound.get())->GetSound(), false, &ch), kMixOk);
  engine->GetMixer().SetLoop(ch, false);
  SDL_Delay(200);
  engine->Update(0.2f);
  bool playing = true;
  engine->GetMixer().IsPlaying(ch, &playing);
  EXPECT_FALSE(playing);
}

}  // namespace
}  // namespace Zarnith

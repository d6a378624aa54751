#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/sound/sound_fmod.h"
#include "tests/support/case_dir.h"
#include "tests/engine/sound/tone.h"

namespace Zarnith {
namespace {

struct DeviceCase {
  const char* driver;
  bool device;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.driver; }

// What SDL's disk driver played, as stereo float frames.
std::vector<float> ReadOutput() {
  std::vector<float> out(44100 * 2);
  FILE* f = std::fopen("out.raw", "rb");
  out.resize(f ? std::fread(out.data(), sizeof(float), out.size(), f) : 0);
  if (f) std::fclose(f);
  return out;
}

class SoundDevice : public ::testing::TestWithParam<DeviceCase> {};

// The whole chain from loading to the audio callback. Without a usable device the engine
// still starts, silent, and time still passes for its sounds.
TEST_P(SoundDevice, ToneReachesTheOutputAtItsLevel) {
  CaseDirectory dir;
  setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
  setenv("SDL_DISKAUDIOFILE", "out.raw", 1);
  ASSERT_TRUE(WriteBytes("tone.wav", WavBytes(Tone(44100, 0.3f, 440, 0.5f), 44100)));
  FileSystemOS fs;
  {
    std::unique_ptr<SoundEngineFMOD> engine(SoundEngineFMOD::Create(&fs));
    ASSERT_NE(engine, nullptr);
    MixSystem& mixer = engine->GetMixer();
    EXPECT_EQ(mixer.HasDevice(), GetParam().device);
    std::unique_ptr<ZNResource> sound(engine->LoadResource("tone.wav", kSoundLoadSample));
    ASSERT_NE(sound, nullptr);
    MixChannel ch = 0;
    ASSERT_EQ(mixer.PlaySound(static_cast<ZNResSound*>(sound.get())->GetSound(), false, &ch), kMixOk);
    mixer.SetLoop(ch, false);
    // The 0.3 s tone ends in about that much real time; a loaded machine may take longer.
    bool playing = true;
    for (int waited = 0; playing && waited < 10000; waited += 50) {
      SDL_Delay(50);
      engine->Update(0.05f);
      mixer.IsPlaying(ch, &playing);
    }
    EXPECT_FALSE(playing);
  }
  if (!GetParam().device) return;
  float peak = 0;
  size_t loud = 0;
  for (float v : ReadOutput()) {
    peak = std::max(peak, std::fabs(v));
    loud += std::fabs(v) > 0.25f;
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  // Both channels of about two thirds of 0.3 s of sine are above half the peak.
  EXPECT_GT(loud, size_t(44100 * 0.3 * 2 * 0.6));
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundDevice,
                         ::testing::Values(DeviceCase{"disk", true}, DeviceCase{"no-such-driver", false}),
                         [](const auto& info) { return std::string(info.param.device ? "Disk" : "None"); });

}  // namespace
}  // namespace Zarnith

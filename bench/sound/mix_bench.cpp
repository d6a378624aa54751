// One second of 44.1 kHz stereo from 32 channels: 31 looping samples and a looping Ogg
// stream, mixed in device-sized blocks. "realtime" is the fraction of that second spent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/sound/mixer.h"
#include "tests/engine/sound/tone.h"

namespace Zarnith {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 1024;

void BM_Mix32Channels(benchmark::State& state) {
  WriteBytes("bench_tone.wav", WavBytes(Tone(kRate, 1.3f, 440, 0.1f), kRate));
  WriteBytes("bench_music.ogg", OggBytes(Tone(kRate, 3, 220, 0.3f), kRate));
  MixSystem mixer;
  mixer.Init(100, MixOutput::Manual);
  MixSound* sample = nullptr;
  MixSound* stream = nullptr;
  if (mixer.CreateSound("bench_tone.wav", kMixCreateSample | kMixLoopNormal, &sample) != kMixOk ||
      mixer.CreateSound("bench_music.ogg", kMixCreateStream | kMixLoopNormal, &stream) != kMixOk) {
    state.SkipWithError("cannot make the sounds");
    return;
  }
  MixChannel ch;
  // Each pass overwrites ch, since no sample's channel is needed later; only the stream's handle
  // is kept, for the check after the loop.
  for (int i = 0; i < 31; ++i) mixer.PlaySound(sample, false, &ch);
  MixChannel music = 0;
  mixer.PlaySound(stream, false, &music);
  // Two floats for each frame of a block, left and right.
  std::vector<float> out(kBlock * 2);
  double seconds = 0;
  for (auto _ : state) {
    // 44100 is no multiple of 1024: 43 full blocks cover 44032 frames, and a last call mixes the
    // remaining 68.
    for (int done = 0; done < kRate; done += kBlock) mixer.Mix(out.data(), std::min(kBlock, kRate - done));
    benchmark::DoNotOptimize(out.data());
    seconds += 1;
  }
  // A stream that had ended would leave fewer channels to mix and make the figure too good, so the
  // run is then reported as an error.
  bool playing = false;
  mixer.IsPlaying(music, &playing);
  if (!playing) state.SkipWithError("the stream stopped");
  // The inverted rate is time spent over seconds mixed: 20 iterations taking 0.5 s give 0.025.
  state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix32Channels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Zarnith

/*
 * Checks that content::OggVorbisBytes turns channels of float samples into Ogg bytes, or into
 * nothing plus a reason. A sine generator supplies the input. One test runs a table of bad inputs
 * and compares the exact reason text; the other writes stereo bytes to a file and opens it with
 * the engine's own decoder, so that both sides agree on channels, rate and length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/mixer_decoder.h"
#include "tests/support/case_dir.h"
#include "tools/content/ogg_out.h"

namespace Zarnith {
namespace {

std::vector<float> Tone(size_t frames, double hz) {
  std::vector<float> out(frames);
  // The sample rate is fixed at 22050 and the peak is 0.5, half of full scale; at 440 Hz one cycle
  // takes about 50 samples.
  for (size_t i = 0; i < frames; ++i) out[i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / 22050));
  return out;
}

// What the encoder cannot take is refused with its reason, and nothing is read past a
// channel's end.
TEST(OggOut, RefusesWhatItCannotEncode) {
  const struct {
    const char* what;
    std::vector<std::vector<float>> channels;
    int rate;
    float quality;
    const char* why;
  } cases[] = {
      {"no channel", {}, 22050, 0.3f, "one or two channels are encoded"},
      {"three channels", {Tone(100, 440), Tone(100, 440), Tone(100, 440)}, 22050, 0.3f,
       "one or two channels are encoded"},
      {"a shorter right channel", {Tone(5000, 440), Tone(10, 440)}, 22050, 0.3f, "the channels differ in length"},
      {"a longer right channel", {Tone(10, 440), Tone(5000, 440)}, 22050, 0.3f, "the channels differ in length"},
      {"no rate", {Tone(100, 440)}, 0, 0.3f, "the encoder refuses 1 channels at 0 Hz, quality 30%"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_TRUE(content::OggVorbisBytes(c.channels, c.rate, c.quality, &why).empty()) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

// Two channels come back from the engine's decoder as two channels of the same length.
TEST(OggOut, StereoDecodesWhole) {
  CaseDirectory dir;
  // Half a second, 11025 frames. The decoder's length is compared with this count per channel, not
  // with the 22050 samples of both together.
  const size_t frames = 22050 / 2;
  std::string why;
  const std::vector<uint8_t> bytes = content::OggVorbisBytes({Tone(frames, 440), Tone(frames, 660)}, 22050, 0.3f, &why);
  ASSERT_FALSE(bytes.empty()) << why;
  FILE* f = std::fopen("tone.ogg", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
  auto file = std::make_unique<MixFile>(MixDiskFiles());
  ASSERT_EQ(file->Open("tone.ogg"), kMixOk);
  std::unique_ptr<MixDecoder> d = OpenDecoder(std::move(file));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->channels, 2);
  EXPECT_EQ(d->rate, 22050);
  EXPECT_EQ(d->length, frames);
}

}  // namespace
}  // namespace Zarnith

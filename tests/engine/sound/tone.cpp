/*
 * Synthesizes mono float signals and packs them into WAV or Ogg bytes in memory, ready for writing
 * to disk.
 */
#include "tests/engine/sound/tone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/content/ogg_out.h"

namespace Zarnith {

std::vector<float> Tone(int rate, float seconds, float hz, float amplitude) {
  std::vector<float> s(size_t(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
  return s;
}

std::vector<float> Ramp(int rate, float seconds, float top) {
  std::vector<float> s(size_t(rate * seconds));
  // Dividing by the count leaves the last sample one step short of top: four samples up to 1 give
  // 0, 0.25, 0.5, 0.75.
  for (size_t i = 0; i < s.size(); ++i) s[i] = top * float(i) / float(s.size());
  return s;
}

namespace {

// Low byte first, as WAV needs on any host: 0x1234 in two bytes goes out as 34 12.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void Put(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<uint8_t> WavBytes(const std::vector<float>& signal, int rate) {
  const uint32_t data_bytes = uint32_t(signal.size() * 2);
  std::vector<uint8_t> out;
  Put(out, "RIFF");
  // Counts what follows this field: the 44 header bytes less the first 8, plus the samples.
  Put(out, 36 + data_bytes, 4);
  Put(out, "WAVE");
  Put(out, "fmt ");
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, uint32_t(rate), 4);
  Put(out, uint32_t(rate * 2), 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  Put(out, "data");
  Put(out, data_bytes, 4);
  // Clamping first keeps loud samples from wrapping around in 16 bits; -1 becomes -32767, written
  // as 01 80.
  for (float v : signal) Put(out, uint32_t(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767))), 2);
  return out;
}

std::vector<uint8_t> OggBytes(const std::vector<float>& signal, int rate) {
  std::vector<uint8_t> out = content::OggVorbisBytes({signal}, rate, 0.6f);
  if (out.empty()) std::abort();
  return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closes even after a short write, and counts a failed close because buffered bytes may reach
  // the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace Zarnith

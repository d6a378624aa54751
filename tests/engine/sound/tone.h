#pragma once
// Sound files made on the spot for the sound tests and benchmarks.
#include <cstdint>
#include <string>
#include <vector>

namespace Zarnith {

// Mono signals at `rate`, `seconds` long.
std::vector<float> Tone(int rate, float seconds, float hz, float amplitude);
// Rises linearly from 0 to `top`, so a sample's value tells its time.
std::vector<float> Ramp(int rate, float seconds, float top);

// 16-bit PCM WAV of a mono signal.
std::vector<uint8_t> WavBytes(const std::vector<float>& signal, int rate);
// Ogg Vorbis of a mono signal.
std::vector<uint8_t> OggBytes(const std::vector<float>& signal, int rate);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace Zarnith

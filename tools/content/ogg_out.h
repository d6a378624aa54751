#pragma once
// Ogg Vorbis encoding, for the data build's sounds and the sound tests' files.
#include <cstdint>
#include <vector>

namespace Zarnith::content {

// One or two channels of equal length, samples in [-1, 1]; quality from 0 to 1 (Vorbis's
// variable bit rate scale). Empty when the encoder refuses the rate or the channel count.
std::vector<uint8_t> OggVorbisBytes(const std::vector<std::vector<float>>& channels, int rate, float quality);

}  // namespace Zarnith::content

#pragma once
// Ogg Vorbis encoding, for the data build's sounds and the sound tests' files.
#include <cstdint>
#include <string>
#include <vector>

namespace Zarnith::content {

// One or two channels of equal length, samples in [-1, 1]; quality from 0 to 1 (Vorbis's
// variable bit rate scale). Empty when the channels are none, more than two or of different
// lengths, or when the encoder refuses the rate, the quality or a step; then *why, when given,
// says which.
std::vector<uint8_t> OggVorbisBytes(const std::vector<std::vector<float>>& channels, int rate, float quality,
                                    std::string* why = nullptr);

}  // namespace Zarnith::content

#pragma once
// In-memory streams in the binary encoding, the tagged value recorder, and the scrambled
// container of the save game.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/stream.h"

namespace Zarnith {

// A growable byte buffer that is both a reader and a writer. Past the end a read yields zero
// bytes and fails the stream; a string count larger than the bytes left gives only the bytes
// left (and fails the stream).
class MemoryStream : public ReadStream, public WriteStream {
 public:
  MemoryStream() = default;
  static MemoryStream* FromBuffer(const uint8_t* data, uint32_t n);

  uint8_t ReadU8() override;
  int32_t ReadI32() override;
  uint32_t ReadU32() override;
  float ReadF32() override;
  uint32_t GetSize() override { return static_cast<uint32_t>(data_.size()); }
  uint32_t Read(uint32_t n, uint8_t* buf) override;
  std::string ReadStr() override;

  void WriteU8(uint8_t v) override { data_.push_back(v); }
  void WriteI32(int32_t v) override { WriteU32(static_cast<uint32_t>(v)); }
  void WriteU32(uint32_t v) override;
  void WriteF32(float v) override;
  void WriteStr(const std::string& s) override;

  bool EOS() const { return pos_ >= data_.size(); }
  // Back to the first byte, the failure forgotten.
  void ResetReader();
  void Clear();
  const std::vector<uint8_t>& Data() const { return data_; }

 protected:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Records typed writes, one tag byte per value (0 u8, 1 u32, 2 i32, 3 f32, 4 string), so
// that they can be replayed into another writer.
class BufferStream : public WriteStream {
 public:
  enum Tag : uint8_t { kU8 = 0, kU32 = 1, kI32 = 2, kF32 = 3, kStr = 4 };

  void WriteU8(uint8_t v) override;
  void WriteI32(int32_t v) override;
  void WriteU32(uint32_t v) override;
  void WriteF32(float v) override;
  void WriteStr(const std::string& s) override;

  void WriteRaw32(uint32_t v);
  // Reads four bytes at pos and advances it; false (pos unchanged) past the end.
  bool ReadRaw32(uint32_t& pos, uint32_t& v) const;
  // Replays every value into out; an unknown tag byte is skipped, a value cut short ends the
  // replay. Returns the position reached.
  uint32_t TranslateTo(WriteStream* out) const;
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// h = h * multiplier + byte over the bytes, in u32 arithmetic.
uint32_t GetHash(const uint8_t* data, uint32_t size, uint32_t multiplier);

// Save container: u32 hash of the payload, u32 tag, payload; every byte XORed with the pad
// of kSaveSeed by its file offset.
constexpr uint32_t kSaveSeed = 0x6B3u;
constexpr uint32_t kSaveHashMultiplier = 7774777u;

// Buffers the payload in memory. Nothing reaches the target until Finish (or Close), which
// writes the container and closes the target, reporting whether all of it was stored.
// Deleting an unfinished writer discards the target, so a half-built save never replaces
// the previous one.
class SecureWriter : public MemoryStream {
 public:
  // Null when there is no target (the file could not be created).
  static SecureWriter* Open(WriteStream* target, uint32_t tag);
  ~SecureWriter() override;

  bool Finish();
  bool Close() override { return Finish(); }

 private:
  SecureWriter(WriteStream* target, uint32_t tag) : target_(target), tag_(tag) {}

  WriteStream* target_;  // not owned
  uint32_t tag_;
  bool finished_ = false;
  bool result_ = false;
};

// The unscrambled payload of a container, or null from Open when the source is short,
// carries another tag or fails its hash.
class SecureReader : public MemoryStream {
 public:
  static SecureReader* Open(ReadStream* source, uint32_t tag);

 private:
  SecureReader() = default;
};

}  // namespace Zarnith

/*
 * Reads and writes values in a byte vector, records tagged values for replay, and packs a payload
 * into the save container. MemoryStream appends at the end and reads from pos_, so writing does
 * not disturb the reader. SecureWriter collects its payload in the inherited buffer and sends it
 * out in Finish; SecureReader::Open reverses those steps and returns a stream standing at the
 * first payload byte.
 */
#include "engine/io/memorystream.h"

#include <algorithm>
#include <memory>

#include "engine/io/binary.h"
#include "engine/io/package.h"

namespace Zarnith {

// --- MemoryStream ---

MemoryStream* MemoryStream::FromBuffer(const uint8_t* data, uint32_t n) {
  MemoryStream* s = new MemoryStream();
  s->data_.assign(data, data + n);
  return s;
}

uint8_t MemoryStream::ReadU8() {
  if (!EOS()) return data_[pos_++];
  Fail(kFailDataEnds);
  return 0;
}

uint32_t MemoryStream::ReadU32() {
  uint8_t b[4];
  // A value cut short keeps the bytes it has and gets zeros for the rest: 05 01 at the end gives
  // 261, and the stream fails.
  for (uint8_t& x : b) x = ReadU8();
  return LoadU32(b);
}

int32_t MemoryStream::ReadI32() { return static_cast<int32_t>(ReadU32()); }

float MemoryStream::ReadF32() { return BitsToF32(ReadU32()); }

uint32_t MemoryStream::Read(uint32_t n, uint8_t* buf) {
  // A short read only returns a smaller count; it does not fail the stream as ReadU8 does.
  size_t count = EOS() ? 0 : std::min<size_t>(n, data_.size() - pos_);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), count, buf);
  pos_ += count;
  return static_cast<uint32_t>(count);
}

std::string MemoryStream::ReadStr() {
  uint32_t len = ReadU32();
  size_t left = EOS() ? 0 : data_.size() - pos_;
  if (len > left) Fail(kFailStringPastEnd);
  // The count is clamped before allocating, so a damaged one cannot request gigabytes. Count 10
  // with 4 bytes left gives 4 bytes.
  std::string s(std::min<size_t>(len, left), '\0');
  Read(static_cast<uint32_t>(s.size()), reinterpret_cast<uint8_t*>(&s[0]));
  return s;
}

void MemoryStream::WriteU32(uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  data_.insert(data_.end(), b, b + 4);
}

void MemoryStream::WriteF32(float v) { WriteU32(F32ToBits(v)); }

void MemoryStream::WriteStr(const std::string& s) {
  WriteU32(static_cast<uint32_t>(s.size()));
  data_.insert(data_.end(), s.begin(), s.end());
}

void MemoryStream::ResetReader() {
  pos_ = 0;
  ClearFailure();
}

void MemoryStream::Clear() {
  data_.clear();
  ResetReader();
}

// --- BufferStream ---

void BufferStream::WriteRaw32(uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  data_.insert(data_.end(), b, b + 4);
}

bool BufferStream::ReadRaw32(uint32_t& pos, uint32_t& v) const {
  // The size is tested first because size() - 4 would wrap on a smaller buffer. With 10 bytes, the
  // last position accepted is 6.
  if (data_.size() < 4 || pos > data_.size() - 4) return false;
  v = LoadU32(&data_[pos]);
  pos += 4;
  return true;
}

void BufferStream::WriteU8(uint8_t v) {
  data_.push_back(kU8);
  data_.push_back(v);
}

void BufferStream::WriteU32(uint32_t v) {
  data_.push_back(kU32);
  WriteRaw32(v);
}

void BufferStream::WriteI32(int32_t v) {
  data_.push_back(kI32);
  WriteRaw32(static_cast<uint32_t>(v));
}

void BufferStream::WriteF32(float v) {
  data_.push_back(kF32);
  WriteRaw32(F32ToBits(v));
}

void BufferStream::WriteStr(const std::string& s) {
  data_.push_back(kStr);
  WriteRaw32(static_cast<uint32_t>(s.size()));
  data_.insert(data_.end(), s.begin(), s.end());
}

uint32_t BufferStream::TranslateTo(WriteStream* out) const {
  uint32_t pos = 0, v = 0;
  const uint32_t end = static_cast<uint32_t>(data_.size());
  while (pos < end) {
    uint8_t tag = data_[pos++];
    if (tag == kU8) {
      if (pos == end) break;
      out->WriteU8(data_[pos++]);
    } else if (tag <= kStr) {
      if (!ReadRaw32(pos, v)) break;
      if (tag == kU32) out->WriteU32(v);
      if (tag == kI32) out->WriteI32(static_cast<int32_t>(v));
      if (tag == kF32) out->WriteF32(BitsToF32(v));
      if (tag == kStr) {
        // pos never passes end, so this subtraction cannot wrap, whereas pos + v could.
        if (v > end - pos) break;
        out->WriteStr(std::string(data_.begin() + pos, data_.begin() + pos + v));
        pos += v;
      }
    }
  }
  return pos;
}

// --- Save container ---

uint32_t GetHash(const uint8_t* data, uint32_t size, uint32_t multiplier) {
  uint32_t h = 0;
  // Bytes 1, 2 with multiplier 10 give 1, then 12, so the order of the bytes matters.
  for (uint32_t i = 0; i < size; ++i) h = h * multiplier + data[i];
  return h;
}

SecureWriter* SecureWriter::Open(WriteStream* target, uint32_t tag) {
  return target ? new SecureWriter(target, tag) : nullptr;
}

SecureWriter::~SecureWriter() {
  // The target is used here, so it must outlive an unfinished writer.
  if (!finished_) target_->Discard();
}

bool SecureWriter::Finish() {
  // A repeated call returns the first result and writes nothing more.
  if (finished_) return result_;
  finished_ = true;
  std::vector<uint8_t> file(8);
  // The hash covers the plain payload, not the tag, and is taken before scrambling, so the reader
  // must unscramble before checking it.
  StoreU32(&file[0], GetHash(data_.data(), GetSize(), kSaveHashMultiplier));
  StoreU32(&file[4], tag_);
  file.insert(file.end(), data_.begin(), data_.end());
  Encrypter(kSaveSeed).Apply(file.data(), file.size(), 0);
  target_->WriteBytes(file.data(), file.size());
  Clear();
  result_ = target_->Close();
  return result_;
}

SecureReader* SecureReader::Open(ReadStream* source, uint32_t tag) {
  uint32_t size = source->GetSize();
  if (size < 8) return nullptr;
  // Holding the reader here frees it on each early return below. The source stays the caller's.
  std::unique_ptr<SecureReader> reader(new SecureReader());
  std::vector<uint8_t>& file = reader->data_;
  file.resize(size);
  if (source->Read(size, file.data()) != size) return nullptr;
  // XOR with the same pad restores the bytes. It must start at offset 0 with the header still in
  // place, because the pad follows file offsets.
  Encrypter(kSaveSeed).Apply(file.data(), size, 0);
  uint32_t hash = LoadU32(&file[0]);
  if (LoadU32(&file[4]) != tag) return nullptr;
  file.erase(file.begin(), file.begin() + 8);
  if (GetHash(file.data(), size - 8, kSaveHashMultiplier) != hash) return nullptr;
  return reader.release();
}

}  // namespace Zarnith

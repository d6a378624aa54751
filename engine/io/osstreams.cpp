/*
 * Implements the file streams over C stdio. The readers own their FILE and close it when deleted.
 * Writes reach AtomicFile, which fills a temporary file and puts it in place on Close, while the
 * encoding classes only append bytes or text to a string. Errors stick: after one, AtomicFile
 * ignores further writes and the binary reader's typed reads give zeros.
 */
#include "engine/io/osstreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/io/binary.h"

namespace Zarnith {

// --- AtomicFile ---

std::unique_ptr<AtomicFile> AtomicFile::Create(const std::string& path) {
  std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return nullptr;
  return std::unique_ptr<AtomicFile>(new AtomicFile(f, path, std::move(temp)));
}

AtomicFile::AtomicFile(FILE* f, std::string path, std::string temp)
    : f_(f), path_(std::move(path)), temp_(std::move(temp)) {}

// Dropping the object without an explicit Close still puts the file in place, unless an error was
// recorded.
AtomicFile::~AtomicFile() { Close(); }

void AtomicFile::Write(const void* data, size_t n) {
  if (error_ || closed_ || n == 0) return;
  if (std::fwrite(data, 1, n, f_) != n) error_ = true;
}

bool AtomicFile::Close() {
  if (closed_) return !error_;
  closed_ = true;
  // fflush hands stdio's buffer to the system and fsync then forces it to disk, so the order
  // matters. Both must precede the rename, or the final name could point to incomplete data after
  // a crash.
  if (std::fflush(f_) != 0 || std::ferror(f_) || fsync(fileno(f_)) != 0) error_ = true;
  // Runs even after an error, so the handle is released either way.
  if (std::fclose(f_) != 0) error_ = true;
  if (!error_ && std::rename(temp_.c_str(), path_.c_str()) != 0) error_ = true;
  if (error_) std::remove(temp_.c_str());
  return !error_;
}

// --- ReadStreamOSBinary ---

ReadStreamOSBinary* ReadStreamOSBinary::Open(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  return f ? new ReadStreamOSBinary(f) : nullptr;
}

ReadStreamOSBinary::~ReadStreamOSBinary() { std::fclose(f_); }

void ReadStreamOSBinary::ReadExact(void* buf, size_t n) {
  if (!Failure() && std::fread(buf, 1, n, f_) == n) return;
  Fail(kFailDataEnds);
  // Clears partly read bytes too: a U32 with 3 bytes left reads as 0, unlike in MemoryStream,
  // which keeps them.
  std::memset(buf, 0, n);
}

uint8_t ReadStreamOSBinary::ReadU8() {
  uint8_t v;
  ReadExact(&v, 1);
  return v;
}

uint32_t ReadStreamOSBinary::ReadU32() {
  uint8_t b[4];
  ReadExact(b, 4);
  return LoadU32(b);
}

int32_t ReadStreamOSBinary::ReadI32() { return static_cast<int32_t>(ReadU32()); }

float ReadStreamOSBinary::ReadF32() { return BitsToF32(ReadU32()); }

uint32_t ReadStreamOSBinary::GetSize() {
  struct stat st;
  if (fstat(fileno(f_), &st) != 0 || st.st_size < 0) return 0;
  // Larger files report the u32 maximum instead of a wrapped size.
  return st.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
}

uint32_t ReadStreamOSBinary::Read(uint32_t n, uint8_t* buf) {
  return static_cast<uint32_t>(std::fread(buf, 1, n, f_));
}

std::string ReadStreamOSBinary::ReadStr() {
  uint32_t len = ReadU32();
  if (Failure()) return std::string();
  // No string is longer than the rest of the file: a damaged count allocates nothing.
  long pos = std::ftell(f_);
  // In a 100-byte file at position 20, a count of 80 passes and 81 fails. Nothing of the string is
  // returned then.
  if (pos < 0 || len > GetSize() - static_cast<uint64_t>(pos)) {
    Fail(kFailStringPastEnd);
    return std::string();
  }
  std::string s(len, '\0');
  ReadExact(&s[0], len);
  return s;
}

// Moving does not clear an earlier failure, so typed reads keep giving zeros after it.
bool ReadStreamOSBinary::Seek(uint32_t pos) { return std::fseek(f_, long(pos), SEEK_SET) == 0; }

// --- ReadStreamOSText ---

ReadStreamOSText* ReadStreamOSText::Open(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  ReadStreamOSText* s = new ReadStreamOSText();
  s->src_.f = f;
  return s;
}

ReadStreamOSText::~ReadStreamOSText() { std::fclose(src_.f); }

// --- Writers ---

bool BinaryEncoding::U8(uint8_t v, std::string& out) {
  out += static_cast<char>(v);
  return true;
}

bool BinaryEncoding::U32(uint32_t v, std::string& out) {
  uint8_t b[4];
  StoreU32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
  return true;
}

bool BinaryEncoding::F32(float v, std::string& out) { return U32(F32ToBits(v), out); }

bool BinaryEncoding::Str(const std::string& s, std::string& out) {
  // The prefix counts bytes, without a terminator, as ReadStr expects.
  U32(static_cast<uint32_t>(s.size()), out);
  out += s;
  return true;
}

bool TextEncoding::I32(int32_t v, std::string& out) {
  EncodeTextI32(v, out);
  return true;
}

bool TextEncoding::U32(uint32_t v, std::string& out) {
  EncodeTextU32(v, out);
  return true;
}

bool TextEncoding::Str(const std::string& s, std::string& out) {
  EncodeTextStr(s, out);
  return true;
}

RawTextWriterOS* RawTextWriterOS::Open(const std::string& path) {
  return OpenFileWriter<RawTextWriterOS>(path);
}

// Text must be zero-terminated; writing stops at the first zero byte.
void RawTextWriterOS::Write(const char* text) { file_->Write(text, std::strlen(text)); }

}  // namespace Zarnith

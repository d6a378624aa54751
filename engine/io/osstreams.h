#pragma once
// Streams over files on disk. Each Open returns null when the file cannot be opened.
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/io/stream.h"
#include "engine/io/textstream.h"

namespace Zarnith {

// Writes to "<path>.tmp" and renames it over path on a successful Close, so that a failed
// or interrupted write leaves the previous file as it was. Errors are sticky.
class AtomicFile {
 public:
  static std::unique_ptr<AtomicFile> Create(const std::string& path);
  ~AtomicFile();

  void Write(const void* data, size_t n);
  bool Good() const { return !error_; }
  // Marks the file as failed: Close will discard it.
  void Fail() { error_ = true; }
  // Flushes, syncs and renames into place; on any failure removes the temporary file.
  bool Close();

 private:
  AtomicFile(FILE* f, std::string path, std::string temp);

  FILE* f_;
  std::string path_, temp_;
  bool error_ = false;
  bool closed_ = false;
};

// A new W over a fresh AtomicFile for path, or null when the file cannot be created.
template <class W>
W* OpenFileWriter(const std::string& path) {
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path);
  return file ? new W(std::move(file)) : nullptr;
}

class ReadStreamOSBinary : public ReadStream {
 public:
  static ReadStreamOSBinary* Open(const std::string& path);
  ~ReadStreamOSBinary() override;

  uint8_t ReadU8() override;
  int32_t ReadI32() override;
  uint32_t ReadU32() override;
  float ReadF32() override;
  uint32_t GetSize() override;
  uint32_t Read(uint32_t n, uint8_t* buf) override;
  std::string ReadStr() override;
  bool Seek(uint32_t pos) override;

 private:
  explicit ReadStreamOSBinary(FILE* f) : f_(f) {}
  void ReadExact(void* buf, size_t n);

  FILE* f_;
};

// Byte source of the directory text reader: blanks, ';' comments.
struct FileTextSource {
  FILE* f = nullptr;
  size_t len = 0, pos = 0;
  unsigned char buf[16384];
  const bool comments = true;
  const char* const eof_text = kFailDataEnds;
  const char* const open_quote_text = "c == '\"'";

  int Get() {
    if (pos == len) {
      len = std::fread(buf, 1, sizeof buf, f);
      pos = 0;
      if (len == 0) return -1;
    }
    return buf[pos++];
  }
};

class ReadStreamOSText : public TextReadStream<FileTextSource> {
 public:
  static ReadStreamOSText* Open(const std::string& path);
  ~ReadStreamOSText() override;

 private:
  ReadStreamOSText() = default;
};

// The binary encoding: little-endian words, strings as a u32 count and the bytes.
struct BinaryEncoding {
  static bool U8(uint8_t v, std::string& out);
  static bool I32(int32_t v, std::string& out) { return U32(static_cast<uint32_t>(v), out); }
  static bool U32(uint32_t v, std::string& out);
  static bool F32(float v, std::string& out);
  static bool Str(const std::string& s, std::string& out);
};

// The text encoding: every value with one leading space, no line breaks. A non-finite
// float cannot be written.
struct TextEncoding {
  static bool U8(uint8_t v, std::string& out) { return I32(v, out); }
  static bool I32(int32_t v, std::string& out);
  static bool U32(uint32_t v, std::string& out);
  static bool F32(float v, std::string& out) { return EncodeTextF32(v, out); }
  static bool Str(const std::string& s, std::string& out);
};

// A writer of one encoding into a file; a value the encoding refuses fails the stream.
template <class Encoding>
class FileWriteStream : public WriteStream {
 public:
  static FileWriteStream* Open(const std::string& path) {
    return OpenFileWriter<FileWriteStream>(path);
  }
  explicit FileWriteStream(std::unique_ptr<AtomicFile> file) : file_(std::move(file)) {}

  void WriteU8(uint8_t v) override { Put(Encoding::U8(v, bytes_)); }
  void WriteI32(int32_t v) override { Put(Encoding::I32(v, bytes_)); }
  void WriteU32(uint32_t v) override { Put(Encoding::U32(v, bytes_)); }
  void WriteF32(float v) override { Put(Encoding::F32(v, bytes_)); }
  void WriteStr(const std::string& s) override { Put(Encoding::Str(s, bytes_)); }
  // The binary encoding writes a byte as it is: a block goes to the file in one piece.
  void WriteBytes(const uint8_t* data, size_t n) override {
    if constexpr (std::is_same<Encoding, BinaryEncoding>::value)
      file_->Write(data, n);
    else
      WriteStream::WriteBytes(data, n);
  }
  bool Good() const override { return file_->Good(); }
  bool Close() override { return file_->Close(); }
  void Discard() override { file_->Fail(); }

 private:
  void Put(bool encoded) {
    if (!encoded) file_->Fail();
    file_->Write(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

  std::unique_ptr<AtomicFile> file_;
  std::string bytes_;
};

using WriteStreamOSBinary = FileWriteStream<BinaryEncoding>;
using WriteStreamOSText = FileWriteStream<TextEncoding>;

class RawTextWriterOS : public RawTextWriter {
 public:
  static RawTextWriterOS* Open(const std::string& path);
  explicit RawTextWriterOS(std::unique_ptr<AtomicFile> file) : file_(std::move(file)) {}

  void Write(const char* text) override;
  bool Good() const override { return file_->Good(); }
  bool Close() override { return file_->Close(); }

 private:
  std::unique_ptr<AtomicFile> file_;
};

}  // namespace Zarnith

#pragma once
// Streams over files on disk. Each Open returns null when the file cannot be opened.
#include <cstdio>
#include <memory>
#include <string>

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
  const char* const eof_text = "alloweof || res != (-1)";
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

class WriteStreamOSBinary : public WriteStream {
 public:
  static WriteStreamOSBinary* Open(const std::string& path);
  explicit WriteStreamOSBinary(std::unique_ptr<AtomicFile> file) : file_(std::move(file)) {}

  void WriteU8(uint8_t v) override;
  void WriteI32(int32_t v) override;
  void WriteU32(uint32_t v) override;
  void WriteF32(float v) override;
  void WriteStr(const std::string& s) override;
  bool Good() const override { return file_->Good(); }
  bool Close() override { return file_->Close(); }
  void Discard() override { file_->Fail(); }

 private:
  std::unique_ptr<AtomicFile> file_;
};

// Text encoding: every value with one leading space, no line breaks. A non-finite float
// cannot be written; it marks the stream as failed.
class WriteStreamOSText : public WriteStream {
 public:
  static WriteStreamOSText* Open(const std::string& path);
  explicit WriteStreamOSText(std::unique_ptr<AtomicFile> file) : file_(std::move(file)) {}

  void WriteU8(uint8_t v) override;
  void WriteI32(int32_t v) override;
  void WriteU32(uint32_t v) override;
  void WriteF32(float v) override;
  void WriteStr(const std::string& s) override;
  bool Good() const override { return file_->Good(); }
  bool Close() override { return file_->Close(); }
  void Discard() override { file_->Fail(); }

 private:
  void Put();

  std::unique_ptr<AtomicFile> file_;
  std::string text_;
};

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

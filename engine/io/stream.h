#pragma once
// The stream interfaces every loader reads through and every saver writes through. One
// interface serves both encodings: whitespace-separated text and little-endian binary.
#include <cstdint>
#include <string>

namespace Zarnith {

// Failures that every binary stream may report.
constexpr const char* kFailDataEnds = "the data ends early";
constexpr const char* kFailStringPastEnd = "a string runs past the end of the data";

// Data that ends early or is malformed never stops the program: the stream keeps the first
// failure, and from then on every value read is 0 or "". Readers that loop on counts taken
// from the data check Failure() as they go.
class ReadStream {
 public:
  virtual ~ReadStream() = default;

  // The condition of the first read that failed, or null.
  const char* Failure() const { return failure_; }

  virtual uint8_t ReadU8() = 0;
  virtual int32_t ReadI32() = 0;
  virtual uint32_t ReadU32() = 0;
  virtual float ReadF32() = 0;
  // Size of the whole stream in bytes.
  virtual uint32_t GetSize() = 0;
  // Copies up to n bytes; returns how many were copied.
  virtual uint32_t Read(uint32_t n, uint8_t* buf) = 0;
  // Positioned read of up to n bytes at pos; returns how many were copied.
  virtual uint32_t ReadP(uint32_t pos, uint32_t n, uint8_t* buf);
  virtual std::string ReadStr() = 0;
  virtual bool Seek(uint32_t pos);

 protected:
  void Fail(const char* condition) {
    if (!failure_) failure_ = condition;
  }
  void ClearFailure() { failure_ = nullptr; }

 private:
  const char* failure_ = nullptr;
};

// Writers keep a sticky error flag: once a write fails, Good() stays false and Close()
// reports the failure. Close() is idempotent; deleting an unclosed writer closes it.
class WriteStream {
 public:
  virtual ~WriteStream() = default;

  virtual void WriteU8(uint8_t v) = 0;
  virtual void WriteI32(int32_t v) = 0;
  virtual void WriteU32(uint32_t v) = 0;
  virtual void WriteF32(float v) = 0;
  virtual void WriteStr(const std::string& s) = 0;
  // Bytes as WriteU8 writes them one after another; a stream may take them in one piece.
  virtual void WriteBytes(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) WriteU8(data[i]);
  }

  // True while every write so far has succeeded.
  virtual bool Good() const { return true; }
  // Flushes and commits what was written; true when all of it reached its target.
  virtual bool Close() { return Good(); }
  // Gives up: nothing written reaches the target, and Close reports failure.
  virtual void Discard() {}
};

class RawTextWriter {
 public:
  virtual ~RawTextWriter() = default;
  // Writes the text as it is.
  virtual void Write(const char* text) = 0;

  virtual bool Good() const { return true; }
  virtual bool Close() { return Good(); }
};

}  // namespace Zarnith

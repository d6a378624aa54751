#pragma once
// The scrambled package file system: a plain index of name hashes, then the packaged files'
// bytes XORed with a 128-byte pad keyed on their absolute offset in the package.
//
// Layout (u32 little-endian): multiplier, count, then count entries of (hash, offset, size).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/io/filesystem.h"

namespace Zarnith {

// Scrambling seed of "data.bin".
constexpr uint32_t kPackageSeed = 0x5A17C3E9u;
// Bytes of a package stream's buffer.
constexpr uint32_t kPackageBufferSize = 16384;

// Hash of a package entry name: case-insensitive for A-Z, '/' and '\' alike, a run of
// separators counting as one. Every other byte is added as a signed 8-bit value.
uint32_t GetResourceNameHash(const char* name, uint32_t multiplier);

// The 128-byte pad: the low bytes of the first 128 outputs of MT19937 seeded with seed.
class Encrypter {
 public:
  static constexpr uint32_t kPadSize = 128;
  explicit Encrypter(uint32_t seed);

  uint8_t operator[](uint64_t offset) const { return pad_[offset % kPadSize]; }
  // XORs n bytes that sit at absolute offset `offset` of the scrambled file.
  void Apply(uint8_t* data, size_t n, uint64_t offset) const;

 private:
  // The pad twice over, so any 128-byte run of it is contiguous.
  uint8_t pad_[2 * kPadSize];
};

struct PackageEntry {
  uint32_t offset;
  uint32_t size;
};
using PackageIndex = std::map<uint32_t, PackageEntry>;

// Reads and checks a package header and index held in memory: bytes are the first n bytes
// of a package whose length is file_size. Returns "" on success, else what is wrong. Every
// entry must lie inside the file; a later duplicate hash wins.
std::string ParsePackageIndex(const uint8_t* bytes, size_t n, uint64_t file_size,
                              uint32_t& multiplier, PackageIndex& index);

class FileSystemPackage : public FileSystem {
 public:
  // Opens and indexes the package. Null for a missing, unreadable or malformed package, with
  // the reason in `why` when given ("cannot be opened (...)", "damaged: ...").
  static std::unique_ptr<FileSystemPackage> TryOpen(const char* path, uint32_t seed,
                                                    std::string* why = nullptr);
  // Every stream of the package must be deleted first.
  ~FileSystemPackage() override;

  bool InitSucceeded() const { return init_succeeded_; }
  const PackageIndex& Index() const { return index_; }
  uint32_t Multiplier() const { return multiplier_; }

  // One leading "$" is ignored; null when the name is not in the package.
  ReadStream* OpenText(const char* name) override;
  // "*name" opens a file in the user directory; otherwise as OpenText.
  ReadStream* OpenBinary(const char* name) override;
  // Only "*name" (a file in the user directory) can be written.
  WriteStream* WriteBinary(const char* name) override;
  WriteStream* WriteText(const char* name) override;
  RawTextWriter* WriteRawText(const char* name) override;
  std::string ResolveRelLink(const char* base, const char* rel) override;
  // Packaged files carry no time: 0 for every name.
  bool GetTimeStamp(const char* name, int64_t& out) override;
  std::vector<std::string> ListFiles(const char* dir) override;
  bool Delete(const char* name) override;

  // Used by the package streams. Reads plain bytes at an absolute offset under the lock;
  // returns how many were read.
  size_t ReadAt(uint64_t offset, size_t n, uint8_t* buf);
  void StreamOpened() { ++open_streams_; }
  void StreamClosed() { --open_streams_; }

 private:
  explicit FileSystemPackage(uint32_t seed);
  // "" once the whole index is read, else the reason.
  std::string Init(const char* path);
  const PackageEntry* Find(const char* name) const;

  Encrypter pad_;
  FILE* pkg_ = nullptr;
  uint32_t multiplier_ = 0;
  PackageIndex index_;
  std::atomic<int> open_streams_{0};
  bool init_succeeded_ = false;
  std::mutex mutex_;
};

}  // namespace Zarnith

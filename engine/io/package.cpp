/*
 * Serves packaged files by the hash of their name. Opening a package reads its header and index
 * once; after that a stream copies an entry's offset and size and pulls the bytes through ReadAt,
 * which reads the file under the lock and unscrambles them in the caller's buffer. Streams refer
 * back to the package and are counted, so they must be deleted before it. Binary names starting
 * with '*' bypass the package and go to the user directory.
 */
#include "engine/io/package.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/system.h"
#include "engine/io/binary.h"
#include "engine/io/osstreams.h"
#include "engine/io/textstream.h"
#include "engine/math/mersenne_twister.h"

namespace Zarnith {

// Works modulo 2^32. With multiplier 31, "A//b" and "a\b" both go 97, 97 * 31 + 92 = 3099, 3099 *
// 31 + 98 = 96167; an empty name gives 0.
uint32_t GetResourceNameHash(const char* name, uint32_t multiplier) {
  uint32_t h = 0;
  bool after_separator = false;
  for (const char* p = name; *p; ++p) {
    char c = *p == '/' ? '\\' : *p;
    bool separator = c == '\\';
    if (separator && after_separator) continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The cast through int8_t fixes the sign whatever the platform's char is: byte 0xE9 adds -23,
    // which wraps as unsigned.
    h = h * multiplier + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    after_separator = separator;
  }
  return h;
}

Encrypter::Encrypter(uint32_t seed) {
  MersenneTwister twister(seed);
  for (uint32_t i = 0; i < kPadSize; ++i) pad_[i] = pad_[i + kPadSize] = uint8_t(twister.genrand_int32());
}

void Encrypter::Apply(uint8_t* data, size_t n, uint64_t offset) const {
  // The start is at most 127, so 128 bytes from it stay inside the doubled pad. The pad repeats
  // every 128 bytes, so the same run serves each block: offset 300 starts at 300 % 128 = 44.
  const uint8_t* run = pad_ + offset % kPadSize;
  while (n > 0) {
    size_t len = std::min<size_t>(n, kPadSize), i = 0;
    for (; i + 8 <= len; i += 8) {  // a word at a time
      uint64_t word, key;
      std::memcpy(&word, data + i, 8);
      std::memcpy(&key, run + i, 8);
      word ^= key;
      std::memcpy(data + i, &word, 8);
    }
    for (; i < len; ++i) data[i] ^= run[i];
    data += len;
    n -= len;
  }
}

std::string ParsePackageIndex(const uint8_t* bytes, size_t n, uint64_t file_size,
                              uint32_t& multiplier, PackageIndex& index) {
  if (n < 8) return "the header is cut short";
  multiplier = LoadU32(bytes);
  uint32_t count = LoadU32(bytes + 4);
  // The product is taken in 64 bits, so a huge count cannot wrap past the check; a count of 2
  // needs 8 + 24 = 32 bytes.
  if (8 + 12 * uint64_t(count) > n) return "the index is cut short";
  index.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes + 8 + 12 * size_t(i);
    PackageEntry entry{LoadU32(e + 4), LoadU32(e + 8)};
    uint64_t end = uint64_t(entry.offset) + entry.size;
    // An entry may end exactly at the end of the file. On failure the entries before this one stay
    // in index, so callers must go by the returned text.
    if (end > file_size || end > UINT32_MAX)
      return "index entry " + std::to_string(i) + " lies outside the file";
    index[LoadU32(e)] = entry;
  }
  return std::string();
}

namespace {

// Position and buffer of one package stream over one entry. Small reads come from the
// buffer of unscrambled bytes; the package lock is taken once per fill.
class EntryCursor {
 public:
  EntryCursor(FileSystemPackage& pkg, const PackageEntry& e)
      : pkg_(pkg), offset_(e.offset), size_(e.size), pos_(e.offset) {
    pkg_.StreamOpened();
  }
  ~EntryCursor() { pkg_.StreamClosed(); }
  EntryCursor(const EntryCursor&) = delete;
  EntryCursor& operator=(const EntryCursor&) = delete;

  uint32_t Size() const { return size_; }
  // Cannot wrap below zero: Next, Read, Seek and ReadP all keep pos_ between offset_ and offset_ +
  // size_.
  uint64_t Left() const { return offset_ + uint64_t(size_) - pos_; }

  // The next byte, or -1 at the end of the entry (or where the package file gives out).
  int Next() {
    if (Left() == 0) return -1;
    if (buf_pos_ >= buf_len_ && !Fill()) return -1;
    ++pos_;
    return buf_[buf_pos_++];
  }

  // False when the package file holds fewer bytes than its index promised.
  bool Fill() {
    // The block starts at pos_, so buf_pos_ restarts at 0. Near the end of the entry the block
    // shrinks to what is left.
    size_t n = static_cast<size_t>(std::min<uint64_t>(Left(), kPackageBufferSize));
    buf_pos_ = 0;
    buf_len_ = static_cast<uint32_t>(pkg_.ReadAt(pos_, n, buf_));
    return buf_len_ == n;
  }

  // Bulk read straight from the package at the current position.
  uint32_t Read(uint32_t n, uint8_t* buf) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, Left()));
    uint32_t got = static_cast<uint32_t>(pkg_.ReadAt(pos_, want, buf));
    MoveTo(pos_ + got);
    return got;
  }

  bool Seek(uint32_t p) {
    if (p > size_) return false;
    MoveTo(offset_ + uint64_t(p));
    return true;
  }

  uint32_t ReadP(uint32_t p, uint32_t n, uint8_t* buf) {
    // Starting past the end returns 0 and leaves the position alone; otherwise the stream
    // continues after the bytes read here.
    if (p > size_) return 0;
    size_t want = std::min<uint32_t>(size_ - p, n);
    uint32_t got = static_cast<uint32_t>(pkg_.ReadAt(offset_ + uint64_t(p), want, buf));
    buf_pos_ = buf_len_ = 0;
    pos_ = offset_ + uint64_t(p) + got;
    return got;
  }

 private:
  // Keeps the buffer when the new position still lies inside it.
  void MoveTo(uint64_t pos) {
    // Needs the old pos_, so pos_ is set last. With buf_pos_ 10 and pos_ 1000, moving to 1005
    // gives 15, which is kept if the buffer reaches that far; moving to 980 gives -10 and drops
    // the buffer.
    int64_t moved = int64_t(buf_pos_) + (int64_t(pos) - int64_t(pos_));
    if (moved < 0 || moved > int64_t(buf_len_)) buf_pos_ = buf_len_ = 0;
    else buf_pos_ = static_cast<uint32_t>(moved);
    pos_ = pos;
  }

  FileSystemPackage& pkg_;
  uint32_t offset_, size_;
  // Absolute package offset of the next byte; while buf_pos_ < buf_len_, buf_[buf_pos_] holds that
  // byte.
  uint64_t pos_;
  uint32_t buf_pos_ = 0, buf_len_ = 0;
  uint8_t buf_[kPackageBufferSize];
};

class ReadStreamPackageBinary : public ReadStream {
 public:
  ReadStreamPackageBinary(FileSystemPackage& pkg, const PackageEntry& e) : cur_(pkg, e) {}

  uint8_t ReadU8() override {
    if (Failure()) return 0;
    int c = cur_.Next();
    if (c >= 0) return static_cast<uint8_t>(c);
    Fail(kFailDataEnds);
    return 0;
  }
  uint32_t ReadU32() override {
    uint8_t b[4];
    for (uint8_t& x : b) x = ReadU8();
    return LoadU32(b);
  }
  int32_t ReadI32() override { return static_cast<int32_t>(ReadU32()); }
  float ReadF32() override { return BitsToF32(ReadU32()); }
  uint32_t GetSize() override { return cur_.Size(); }
  uint32_t Read(uint32_t n, uint8_t* buf) override { return cur_.Read(n, buf); }
  uint32_t ReadP(uint32_t p, uint32_t n, uint8_t* buf) override { return cur_.ReadP(p, n, buf); }
  bool Seek(uint32_t p) override { return cur_.Seek(p); }
  std::string ReadStr() override {
    uint32_t len = ReadU32();
    if (Failure()) return std::string();
    // Checked before the string is allocated, so a damaged length cannot ask for more memory than
    // the entry has bytes left.
    if (len > cur_.Left()) {
      Fail(kFailStringPastEnd);
      return std::string();
    }
    std::string s(len, '\0');
    for (char& c : s) c = static_cast<char>(ReadU8());
    return s;
  }

 private:
  EntryCursor cur_;
};

// The package text reader: blanks only, no comments.
struct PackageTextSource {
  PackageTextSource(FileSystemPackage& pkg, const PackageEntry& e)
      : cur(new EntryCursor(pkg, e)) {
    cur->Fill();
  }
  int Get() { return cur->Next(); }

  std::unique_ptr<EntryCursor> cur;
  const bool comments = false;
  const char* const eof_text = kFailDataEnds;
  const char* const open_quote_text = "c <= 32";
};

using ReadStreamPackageText = TextReadStream<PackageTextSource>;

}  // namespace

FileSystemPackage::FileSystemPackage(uint32_t seed) : pad_(seed) {}

std::unique_ptr<FileSystemPackage> FileSystemPackage::TryOpen(const char* path, uint32_t seed,
                                                              std::string* why) {
  // The constructor is private, so make_unique cannot reach it. When Init fails, the destructor
  // closes whatever file was opened.
  std::unique_ptr<FileSystemPackage> pkg(new FileSystemPackage(seed));
  std::string reason = pkg->Init(path);
  if (reason.empty()) return pkg;
  if (why) *why = reason;
  return nullptr;
}

std::string FileSystemPackage::Init(const char* path) {
  pkg_ = std::fopen(path, "rb");
  if (!pkg_) return std::string("cannot be opened (") + std::strerror(errno) + ")";
  struct stat st;
  if (fstat(fileno(pkg_), &st) != 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  if (!S_ISREG(st.st_mode)) return "is not a file";
  uint64_t file_size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> head(8);
  if (std::fread(head.data(), 1, 8, pkg_) != 8) return "damaged: the header is cut short";
  uint64_t index_end = 8 + 12 * uint64_t(LoadU32(&head[4]));
  // The first 8 bytes give the count and so the size of the index. Comparing that with the file
  // size before resizing keeps a damaged count from allocating more than the file holds.
  if (index_end > file_size) return "damaged: the index is cut short";
  head.resize(static_cast<size_t>(index_end));
  if (std::fread(&head[8], 1, head.size() - 8, pkg_) != head.size() - 8)
    return "damaged: the index is cut short";
  std::string err = ParsePackageIndex(head.data(), head.size(), file_size, multiplier_, index_);
  if (!err.empty()) return "damaged: " + err;
  init_succeeded_ = true;
  return std::string();
}

FileSystemPackage::~FileSystemPackage() {
  ZN_CHECK_MSG(open_streams_ == 0, "open_streams_ == 0");
  if (pkg_) std::fclose(pkg_);
}

size_t FileSystemPackage::ReadAt(uint64_t offset, size_t n, uint8_t* buf) {
  size_t got = 0;
  {
    // Only the file read needs the lock: buf belongs to the caller and pad_ does not change after
    // construction, so unscrambling runs outside it.
    std::lock_guard<std::mutex> lock(mutex_);
    // pread is the seek and the read in one call, without the stdio buffer in between.
    while (got < n) {
      ssize_t r = pread(fileno(pkg_), buf + got, n - got, static_cast<off_t>(offset + got));
      // Zero means the end of the file and a negative value an error; both keep the bytes read so
      // far, so callers must compare the count.
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
  }
  pad_.Apply(buf, got, offset);
  return got;
}

const PackageEntry* FileSystemPackage::Find(const char* name) const {
  if (name[0] == '$') ++name;
  // The index holds hashes, not names, so the match is on the hash alone.
  auto it = index_.find(GetResourceNameHash(name, multiplier_));
  return it == index_.end() ? nullptr : &it->second;
}

ReadStream* FileSystemPackage::OpenText(const char* name) {
  const PackageEntry* e = Find(name);
  return e ? new ReadStreamPackageText(*this, *e) : nullptr;
}

ReadStream* FileSystemPackage::OpenBinary(const char* name) {
  if (name[0] == '*') return ReadStreamOSBinary::Open(System::GetUserDir() + (name + 1));
  const PackageEntry* e = Find(name);
  return e ? new ReadStreamPackageBinary(*this, *e) : nullptr;
}

WriteStream* FileSystemPackage::WriteBinary(const char* name) {
  ZN_CHECK_MSG(name[0] == '*', "!\"unsupported operation\"");
  return WriteStreamOSBinary::Open(System::GetUserDir() + (name + 1));
}

WriteStream* FileSystemPackage::WriteText(const char*) { ZN_FAIL("!\"unsupported operation\""); }

RawTextWriter* FileSystemPackage::WriteRawText(const char*) {
  ZN_FAIL("!\"unsupported operation\"");
}

std::string FileSystemPackage::ResolveRelLink(const char* base, const char* rel) {
  return ExtractPathFromFullName(base) + rel;
}

bool FileSystemPackage::GetTimeStamp(const char*, int64_t& out) {
  out = 0;
  return true;
}

std::vector<std::string> FileSystemPackage::ListFiles(const char*) {
  ZN_FAIL("!\"unsupported operation\"");
}

bool FileSystemPackage::Delete(const char*) { ZN_FAIL("!\"unsupported operation\""); }

}  // namespace Zarnith

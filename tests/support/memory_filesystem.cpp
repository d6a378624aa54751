#include "tests/support/memory_filesystem.h"

#include <memory>
#include <utility>

#include "engine/io/memorystream.h"
#include "engine/io/osstreams.h"
#include "engine/io/textstream.h"

namespace Zarnith {

namespace {

// One character is dropped at most: "$data/a.xml" and "*data/a.xml" both become "data/a.xml", but
// "$$a" becomes "$a". An empty name reads its terminator here and stays empty.
std::string Key(const char* name) {
  return (name[0] == '$' || name[0] == '*') ? std::string(name + 1) : std::string(name);
}

bool EndsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  // The length test comes first because the unsigned subtraction would wrap for a string shorter
  // than the tail.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Byte source of the text reader over stored bytes, read as the directory's text files are.
struct BytesTextSource {
  explicit BytesTextSource(std::string b) : bytes(std::move(b)) {}
  // The cast keeps byte 0xFF at 255; as a signed char it would become -1 and look like the end of
  // the data.
  int Get() { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; }

  std::string bytes;
  size_t pos = 0;
  const bool comments = true;
  const char* const eof_text = "alloweof || res != (-1)";
  const char* const open_quote_text = "c == '\"'";
};

// Collects what is written and stores it under its name on Close.
template <class Encoding>
class MemoryWriter : public WriteStream {
 public:
  MemoryWriter(MemoryFileSystem* fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  ~MemoryWriter() override { Close(); }

  // The encoder stands before good_ so that it runs even after an earlier failure. Once good_ is
  // false, no later write can make it true again.
  void WriteU8(uint8_t v) override { good_ = Encoding::U8(v, bytes_) && good_; }
  void WriteI32(int32_t v) override { good_ = Encoding::I32(v, bytes_) && good_; }
  void WriteU32(uint32_t v) override { good_ = Encoding::U32(v, bytes_) && good_; }
  void WriteF32(float v) override { good_ = Encoding::F32(v, bytes_) && good_; }
  void WriteStr(const std::string& s) override { good_ = Encoding::Str(s, bytes_) && good_; }
  bool Good() const override { return good_; }
  // The destructor calls this again after an explicit Close, and closed_ keeps that second call
  // from overwriting what was stored under the name in between. After a failed write or a Discard
  // nothing is put, so an older file of that name survives.
  bool Close() override {
    if (!closed_ && good_) fs_->Put(name_, bytes_);
    closed_ = true;
    return good_;
  }
  void Discard() override { good_ = false; }

 private:
  MemoryFileSystem* fs_;
  std::string name_;
  std::string bytes_;
  bool good_ = true;
  bool closed_ = false;
};

// Unlike MemoryWriter it tracks no failure: the first Close stores the buffer even when it is
// empty, replacing an older file.
class MemoryRawWriter : public RawTextWriter {
 public:
  MemoryRawWriter(MemoryFileSystem* fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  ~MemoryRawWriter() override { Close(); }
  void Write(const char* text) override { bytes_ += text; }
  bool Close() override {
    if (!closed_) fs_->Put(name_, bytes_);
    closed_ = true;
    return true;
  }

 private:
  MemoryFileSystem* fs_;
  std::string name_;
  std::string bytes_;
  bool closed_ = false;
};

}  // namespace

void MemoryFileSystem::Put(const std::string& name, const std::string& bytes) {
  files_[Key(name.c_str())] = bytes;
}

void MemoryFileSystem::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  Put(name, std::string(bytes.begin(), bytes.end()));
}

bool MemoryFileSystem::Has(const std::string& name) const {
  return files_.count(Key(name.c_str())) != 0;
}

std::string MemoryFileSystem::Get(const std::string& name) const {
  auto it = files_.find(Key(name.c_str()));
  return it == files_.end() ? std::string() : it->second;
}

bool MemoryFileSystem::Find(const char* name, std::string& bytes) const {
  auto it = files_.find(Key(name));
  if (it != files_.end()) {
    bytes = it->second;
    return true;
  }
  if (!stand_ins) return false;
  std::string n(name);
  if (EndsWith(n, ".znm"))
    bytes = StandInMesh();
  else if (EndsWith(n, ".zna"))
    bytes = StandInAnimMesh();
  else if (EndsWith(n, ".znw"))
    bytes = StandInWire();
  else if (EndsWith(n, ".xml"))
    bytes = StandInFont();
  else if (EndsWith(n, ".wav") || EndsWith(n, ".ogg"))
    bytes.clear();  // the tests' sound engines make sounds of names alone
  else
    return false;
  return true;
}

ReadStream* MemoryFileSystem::OpenText(const char* name) {
  std::string bytes;
  if (!Find(name, bytes)) return nullptr;
  return new TextReadStream<BytesTextSource>(std::move(bytes));
}

ReadStream* MemoryFileSystem::OpenBinary(const char* name) {
  std::string bytes;
  if (!Find(name, bytes)) return nullptr;
  return MemoryStream::FromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()));
}

WriteStream* MemoryFileSystem::WriteText(const char* name) {
  return new MemoryWriter<TextEncoding>(this, name);
}

WriteStream* MemoryFileSystem::WriteBinary(const char* name) {
  return new MemoryWriter<BinaryEncoding>(this, name);
}

RawTextWriter* MemoryFileSystem::WriteRawText(const char* name) {
  return new MemoryRawWriter(this, name);
}

std::string MemoryFileSystem::ResolveRelLink(const char* base, const char* rel) {
  return ExtractPathFromFullName(base) + rel;
}

// Stored files share the stamp 0, so none of them looks newer than another.
bool MemoryFileSystem::GetTimeStamp(const char* name, int64_t& out) {
  if (!Has(name)) return false;
  out = 0;
  return true;
}

std::vector<std::string> MemoryFileSystem::ListFiles(const char* dir) {
  std::string prefix = Key(dir);
  // The slash stops the match at a directory boundary: "data" becomes "data/", which takes in
  // "data/a/b.xml" but not "database/c.xml". An empty prefix matches every stored file.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::vector<std::string> out;
  for (const auto& f : files_)
    if (f.first.compare(0, prefix.size(), prefix) == 0) out.push_back(f.first);
  return out;
}

bool MemoryFileSystem::Delete(const char* name) { return files_.erase(Key(name)) != 0; }

std::string MemoryFileSystem::StandInMesh() {
  // A unit quad standing on the origin, as the fallback mesh is.
  return std::string("4 -0.5 0 0 0.5 0 0 -0.5 1 0 0.5 1 0\n"
                     "4 0 1 1 1 0 0 1 0\n"
                     "1 \"") +
         kStandInTexture + "\" 2 0 0 1 1 3 3 0 0 3 3 2 2\n";
}

std::string MemoryFileSystem::StandInAnimMesh() {
  // The quad on one bone with two frames of one action.
  const char* identity = " 1 0 0 0 1 0 0 0 1 0 0 0\n";
  // The mesh text comes first, so a change to StandInMesh changes this one too. The identity, a
  // 3x3 unit matrix and a zero offset, serves once for the bone and once for each frame.
  return StandInMesh() + "1 1 4 0 1 1 1 2 1 3 1\n" + identity + "1 2\n" + identity + identity;
}

std::string MemoryFileSystem::StandInWire() {
  // One edge.
  return "2050818048 2 0 0 0 1 0 0 1 0 1\n";
}

std::string MemoryFileSystem::StandInFont() {
  // Every printable character as an 8x8 cell.
  std::string xml = "<fontMetrics file=\"standin.png\">";
  // Keys 32 to 126 give 95 characters, which share the one cell at 0, 0.
  for (int key = 32; key < 127; ++key)
    xml += "<character key=\"" + std::to_string(key) +
           "\"><x>0</x><y>0</y><width>8</width><height>8</height></character>";
  return xml + "</fontMetrics>";
}

}  // namespace Zarnith

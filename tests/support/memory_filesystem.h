#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"

namespace Zarnith {

// Files in memory, for tests that must not share a directory. "$" and "*" name the same files
// as their names without the prefix. Writers store their bytes when closed (or destroyed)
// without having been discarded.
//
// With stand-ins on, a missing mesh (".znm"), animated mesh (".zna"), wire (".znw") or font
// description (".xml") opens as a small valid one of that kind, and a sound (".wav", ".ogg") as
// an empty file, so objects that take those resources load (and scripts play the sounds)
// without the data package; everything else that is missing fails to open.
class MemoryFileSystem : public FileSystem {
 public:
  void Put(const std::string& name, const std::string& bytes);
  void Put(const std::string& name, const std::vector<uint8_t>& bytes);
  bool Has(const std::string& name) const;
  // The stored bytes, or "" when there is no such file.
  std::string Get(const std::string& name) const;

  ReadStream* OpenText(const char* name) override;
  ReadStream* OpenBinary(const char* name) override;
  WriteStream* WriteText(const char* name) override;
  WriteStream* WriteBinary(const char* name) override;
  RawTextWriter* WriteRawText(const char* name) override;
  std::string ResolveRelLink(const char* base, const char* rel) override;
  bool GetTimeStamp(const char* name, int64_t& out) override;
  std::vector<std::string> ListFiles(const char* dir) override;
  bool Delete(const char* name) override;

  bool stand_ins = true;

  // The stand-in texts; the mesh's and the font's texture is kStandInTexture.
  static constexpr const char* kStandInTexture = "$data/textures/standin.png";
  static std::string StandInMesh();
  static std::string StandInAnimMesh();
  static std::string StandInWire();
  static std::string StandInFont();

 private:
  // The stored bytes, else the stand-in for the name; false when neither exists.
  bool Find(const char* name, std::string& bytes) const;

  std::map<std::string, std::string> files_;
};

}  // namespace Zarnith

#pragma once
// Streams by name. A name beginning with "$" lies under the data root, one beginning with
// "*" in the user directory (see each implementation for which operations honour which).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/stream.h"

namespace Zarnith {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Each open returns a new stream owned by the caller (deleting it closes the file), or
  // null when the file cannot be opened.
  virtual ReadStream* OpenText(const char* name) = 0;
  virtual ReadStream* OpenBinary(const char* name) = 0;
  virtual WriteStream* WriteText(const char* name) = 0;
  virtual WriteStream* WriteBinary(const char* name) = 0;
  virtual RawTextWriter* WriteRawText(const char* name) = 0;
  // The directory of base (with its separator) followed by rel.
  virtual std::string ResolveRelLink(const char* base, const char* rel) = 0;
  // Last modification time in whole seconds; false (out untouched) when unknown.
  virtual bool GetTimeStamp(const char* name, int64_t& out) = 0;
  virtual std::vector<std::string> ListFiles(const char* dir) = 0;
  virtual bool Delete(const char* name) = 0;
};

// The directory file system: files on disk under the working directory.
class FileSystemOS : public FileSystem {
 public:
  ReadStream* OpenText(const char* name) override;
  ReadStream* OpenBinary(const char* name) override;
  WriteStream* WriteText(const char* name) override;
  // Writes go to "<file>.tmp", renamed over the file when the stream closes without error,
  // so a failed or interrupted write never destroys the previous file.
  WriteStream* WriteBinary(const char* name) override;
  RawTextWriter* WriteRawText(const char* name) override;
  std::string ResolveRelLink(const char* base, const char* rel) override;
  bool GetTimeStamp(const char* name, int64_t& out) override;
  std::vector<std::string> ListFiles(const char* dir) override;
  bool Delete(const char* name) override;
};

// Path helpers; both '/' and '\' separate.
std::string RemoveFileExt(const std::string& name, const std::string& ext);
std::string GetFileNameWithoutPath(const std::string& path);
std::string ExtractPathFromFullName(const std::string& path);

}  // namespace Zarnith

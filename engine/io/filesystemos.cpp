/*
 * Turns stream names into disk paths and passes them to the stream classes' Open functions. Which
 * prefix is expanded depends on the operation: text reading takes "$", binary writing takes "*",
 * binary reading and time stamps take both, and the remaining operations use the name as given.
 * The path helpers at the end cut at the last separator.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/system.h"
#include "engine/io/filesystem.h"
#include "engine/io/osstreams.h"

namespace Zarnith {

namespace {

// "$rest" under the data root, when the operation honours it.
std::string DataRootPath(const char* name) {
  if (name[0] == '$') return System::root_dir + "/" + (name + 1);
  return name;
}

// "*rest" in the user directory, when the operation honours it.
std::string UserPath(const char* name) {
  // No separator is inserted here, unlike for the data root, so the user directory has to bring
  // its own.
  if (name[0] == '*') return System::GetUserDir() + (name + 1);
  return name;
}

// Operations that honour both prefixes.
std::string DataOrUserPath(const char* name) {
  return name[0] == '*' ? UserPath(name) : DataRootPath(name);
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

ReadStream* FileSystemOS::OpenText(const char* name) {
  return ReadStreamOSText::Open(DataRootPath(name));
}

ReadStream* FileSystemOS::OpenBinary(const char* name) {
  return ReadStreamOSBinary::Open(DataOrUserPath(name));
}

WriteStream* FileSystemOS::WriteText(const char* name) { return WriteStreamOSText::Open(name); }

WriteStream* FileSystemOS::WriteBinary(const char* name) {
  return WriteStreamOSBinary::Open(UserPath(name));
}

RawTextWriter* FileSystemOS::WriteRawText(const char* name) { return RawTextWriterOS::Open(name); }

std::string FileSystemOS::ResolveRelLink(const char* base, const char* rel) {
  // Base "a/b.txt" with rel "c.txt" gives "a/c.txt"; a base without a separator gives rel alone.
  return ExtractPathFromFullName(base) + rel;
}

bool FileSystemOS::GetTimeStamp(const char* name, int64_t& out) {
  struct stat st;
  if (stat(DataOrUserPath(name).c_str(), &st) != 0) return false;
  out = static_cast<int64_t>(st.st_mtime);
  return true;
}

std::vector<std::string> FileSystemOS::ListFiles(const char*) { return {}; }

bool FileSystemOS::Delete(const char* name) { return unlink(name) == 0; }

std::string RemoveFileExt(const std::string& name, const std::string& ext) {
  // The size test comes first because the subtraction would wrap for a name shorter than ext. The
  // match is case-sensitive.
  if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    return name.substr(0, name.size() - ext.size());
  return name;
}

std::string GetFileNameWithoutPath(const std::string& path) {
  size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string ExtractPathFromFullName(const std::string& path) {
  size_t sep = LastSeparator(path);
  // The separator is kept, so a file name can be appended directly.
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

}  // namespace Zarnith

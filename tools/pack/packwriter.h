#pragma once
// Builds a package file from files on disk, with the engine's own name hash and pad.
#include <cstdint>
#include <string>
#include <vector>

namespace Zarnith {

// The hash multiplier of the packages we build (any odd number works).
constexpr uint32_t kPackMultiplier = 0x01000193u;

struct PackFile {
  std::string name;  // as the engine asks for it, e.g. "data/levels/hex/main.lev"
  std::string path;  // where the bytes are now
};

// Writes the package to out_path (replacing it only when all of it was written). Returns
// an empty string on success, else what went wrong. Refuses "*" names, which the engine
// never looks up in a package, and two names with the same hash.
std::string WritePackage(const std::string& out_path, const std::vector<PackFile>& files,
                         uint32_t multiplier, uint32_t seed);

// Reads "name<TAB>path" lines; blank lines are skipped. Empty string on success.
std::string ReadManifest(const std::string& path, std::vector<PackFile>& files);

}  // namespace Zarnith

/*
 * Turns a list of name and path pairs into one package: an 8-byte head, a 12-byte record for each
 * file, then the contents end to end. Names are checked first and all contents are read into
 * memory before the output is created, so a refused name or unreadable input stops the work early.
 * The head is written as it stands; only the contents go through the pad.
 */
#include "tools/pack/packwriter.h"

#include <fstream>
#include <map>

#include "engine/io/binary.h"
#include "engine/io/osstreams.h"
#include "engine/io/package.h"

namespace Zarnith {

namespace {

// A block at a time: a character at a time, packing the game's data took a second under the
// sanitizers, and the end-to-end tests pack it for each case.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.clear();
  // The last short read fails but still has a count, so its tail is kept: 70000 bytes arrive as
  // 65536, then 4464.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) out.insert(out.end(), block, block + in.gcount());
  return !in.bad();
}

std::string CheckNames(const std::vector<PackFile>& files, uint32_t multiplier) {
  std::map<uint32_t, std::string> seen;
  for (const PackFile& f : files) {
    if (f.name.empty() || f.name[0] == '*') return "name cannot be packaged: '" + f.name + "'";
    // A record holds the hash and not the name, so a clash could not be told apart later; a name
    // listed twice also stops here.
    auto [it, fresh] = seen.emplace(GetResourceNameHash(f.name.c_str(), multiplier), f.name);
    if (!fresh) return "names '" + it->second + "' and '" + f.name + "' have the same hash";
  }
  return {};
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

std::string WritePackage(const std::string& out_path, const std::vector<PackFile>& files,
                         uint32_t multiplier, uint32_t seed) {
  if (std::string err = CheckNames(files, multiplier); !err.empty()) return err;
  std::vector<std::vector<uint8_t>> contents(files.size());
  // Contents start after the records, at 32 for two files; 64 bits keep the sum from wrapping
  // before the limit test.
  uint64_t offset = 8 + 12 * uint64_t(files.size());
  std::vector<uint8_t> head;
  Put32(head, multiplier);
  Put32(head, static_cast<uint32_t>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    if (!ReadWholeFile(files[i].path, contents[i])) return "cannot read " + files[i].path;
    if (offset + contents[i].size() > UINT32_MAX) return "package larger than 4 GiB";
    Put32(head, GetResourceNameHash(files[i].name.c_str(), multiplier));
    Put32(head, static_cast<uint32_t>(offset));
    Put32(head, static_cast<uint32_t>(contents[i].size()));
    offset += contents[i].size();
  }
  std::unique_ptr<AtomicFile> out = AtomicFile::Create(out_path);
  if (!out) return "cannot create " + out_path;
  out->Write(head.data(), head.size());
  Encrypter pad(seed);
  // Equals the first recorded offset, so each file is padded at the position its record gives.
  offset = head.size();
  for (std::vector<uint8_t>& bytes : contents) {
    pad.Apply(bytes.data(), bytes.size(), offset);
    out->Write(bytes.data(), bytes.size());
    offset += bytes.size();
  }
  return out->Close() ? std::string() : "cannot write " + out_path;
}

std::string ReadManifest(const std::string& path, std::vector<PackFile>& files) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // The first tab splits the line, so a path may contain tabs but a name cannot.
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return "line without a tab in " + path + ": " + line;
    files.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return {};
}

}  // namespace Zarnith

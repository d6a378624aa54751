// znpack OUTPUT MANIFEST: packs the files a manifest lists ("name<TAB>path" per line) into
// a package the engine opens with its package seed.
#include <cstdio>

#include "engine/io/package.h"
#include "tools/pack/packwriter.h"

int main(int argc, char** argv) {
  using namespace Zarnith;
  if (argc != 3) {
    std::fprintf(stderr, "usage: znpack OUTPUT MANIFEST\n");
    return 2;
  }
  std::vector<PackFile> files;
  std::string err = ReadManifest(argv[2], files);
  if (err.empty()) err = WritePackage(argv[1], files, kPackMultiplier, kPackageSeed);
  if (!err.empty()) {
    std::fprintf(stderr, "znpack: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

// znlevelc compile [-data DIR] SOURCE.json OUTPUT.lev
//                                           the readable level source to a level file, once
//                                           its objects pass the check against the game's
//                                           object types and load as the engine loads them
//                                           (else one line per problem, exit 1); with -data,
//                                           every resource name must name a file under DIR
//                                           that loads as the field's kind of resource
// znlevelc dump LEVEL.lev [OUTPUT.json]     any level file the engine reads, in either
//                                           encoding, back to source
// znlevelc types                            every object type and its fields, in Markdown
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "engine/io/osstreams.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"
#include "tools/levelc/quietstderr.h"

namespace {

using namespace Zarnith;

// In one read when the size is known: a level of tens of thousands of objects is megabytes.
bool ReadWhole(const char* path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  std::streamoff size = f.tellg();
  if (size > 0 && f.seekg(0)) {
    bytes.resize(static_cast<size_t>(size));
    f.read(&bytes[0], size);
    bytes.resize(static_cast<size_t>(f.gcount()));
    return !f.bad();
  }
  f.clear();
  f.seekg(0);
  std::ostringstream all;
  all << f.rdbuf();
  bytes = all.str();
  return !f.bad();
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "znlevelc: %s\n", what.c_str());
  return 1;
}

// Describing a type prints a line for the log, which is no news to a level maker.
ObjectTypes GameTypes() {
  QuietStderr quiet;
  return GameObjectTypes();
}

int Compile(const char* in, const char* out, const std::string& data_root) {
  std::string text, err;
  struct stat st;
  if (!data_root.empty() && (stat(data_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return Fail("the data folder " + data_root + " does not exist");
  Json::Value src;
  if (!ReadWhole(in, text)) return Fail(std::string("cannot read ") + in);
  if (!JsonFromText(text, src, &err)) return Fail(std::string(in) + ": " + err);
  text = std::string();
  {
    ObjectTypes types = GameTypes();
    std::vector<std::string> problems = LevelChecker(types, data_root).Check(src, in);
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty()) return 1;
  }
  for (const std::string& w : LevelSourceWarnings(src))
    std::fprintf(stderr, "znlevelc: warning: %s: %s\n", in, w.c_str());
  std::unique_ptr<WriteStreamOSBinary> s(WriteStreamOSBinary::Open(out));
  if (!s) return Fail(std::string("cannot write ") + out);
  if (!CompileLevel(src, s.get(), err)) {
    s->Discard();
    return Fail(std::string(in) + ": " + err);
  }
  return s->Close() ? 0 : Fail(std::string("cannot write ") + out);
}

// The level type opens every file: as digits in the text encoding, as the byte 2 in binary.
bool IsTextEncoded(const std::string& bytes) {
  size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string::npos && bytes[first] >= '0' && bytes[first] <= '9';
}

int Dump(const char* in, const char* out) {
  std::string bytes, err;
  if (!ReadWhole(in, bytes)) return Fail(std::string("cannot read ") + in);
  // A binary file is read in memory, so a damaged one ends in a clear refusal rather than a
  // read past its end; the text reader stops at a damaged token with its own message.
  std::unique_ptr<ReadStream> s;
  if (IsTextEncoded(bytes))
    s.reset(ReadStreamOSText::Open(in));
  else
    s.reset(MemoryStream::FromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size())));
  if (!s) return Fail(std::string("cannot read ") + in);
  Json::Value src;
  if (!DumpLevel(s.get(), src, err)) return Fail(std::string(in) + ": " + err);
  std::string text = LevelSourceText(src);
  if (!out) return std::fputs(text.c_str(), stdout) < 0 ? 1 : 0;
  std::ofstream f(out, std::ios::binary);
  f << text;
  return f.good() ? 0 : Fail(std::string("cannot write ") + out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "compile" && argc == 4) return Compile(argv[2], argv[3], "");
  if (mode == "compile" && argc == 6 && std::string(argv[2]) == "-data")
    return Compile(argv[4], argv[5], argv[3]);
  if (mode == "dump" && (argc == 3 || argc == 4)) return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
  if (mode == "types" && argc == 2) {
    std::string listing = ObjectTypesListing(GameTypes());
    return std::fputs(listing.c_str(), stdout) < 0 ? 1 : 0;
  }
  std::fprintf(stderr,
               "usage: znlevelc compile [-data DIR] SOURCE.json OUTPUT.lev\n"
               "       znlevelc dump LEVEL.lev [OUTPUT.json]   (binary or text encoding)\n"
               "       znlevelc types                          (every object type, in Markdown)\n");
  return 2;
}

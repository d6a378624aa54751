#pragma once
// Runs the built program headless in the working directory, over data laid out by the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/io/osstreams.h"
#include "engine/io/package.h"
#include "tools/levelc/levelsource.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {

inline const std::filesystem::path kBuild = ZN_TEST_BINARY_DIR;
inline const std::filesystem::path kSource = ZN_TEST_SOURCE_DIR;

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A level file compiled from its source as the data build does.
inline void CompileLevelSource(const Json::Value& src, const std::filesystem::path& out) {
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
  std::unique_ptr<WriteStreamOSBinary> s(WriteStreamOSBinary::Open(out.c_str()));
  ASSERT_TRUE(s);
  std::string err;
  ASSERT_TRUE(CompileLevel(src, s.get(), err)) << err;
  ASSERT_TRUE(s->Close());
}

inline void CompileLevelSource(const std::filesystem::path& json, const std::filesystem::path& out) {
  Json::Value src;
  std::string err;
  ASSERT_TRUE(JsonFromText(ReadFile(json), src, &err)) << err;
  CompileLevelSource(src, out);
}

// "data.bin" of the game's data, with files added or put in place of the game's own (package
// name -> file on disk).
inline void PackGame(const std::map<std::string, std::string>& own) {
  std::vector<PackFile> files;
  ASSERT_EQ(ReadManifest((kBuild / "data.manifest").string(), files), "");
  std::map<std::string, std::string> left = own;
  for (PackFile& f : files) {
    auto it = left.find(f.name);
    if (it == left.end()) continue;
    f.path = std::filesystem::absolute(it->second).string();
    left.erase(it);
  }
  for (const auto& [name, path] : left) files.push_back({name, std::filesystem::absolute(path).string()});
  ASSERT_EQ(WritePackage("data.bin", files, kPackMultiplier, kPackageSeed), "");
}

struct ProgramEnd {
  int status = -1;     // as waitpid gives it
  std::string error;   // standard error
};

// The program with these arguments (one shell word each, or several separated by blanks).
inline ProgramEnd RunProgram(const std::string& args) {
  std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout --foreground 60 '" +
                        (kBuild / "zarnith").string() + "' " + args +
                        " >stdout.txt 2>stderr.txt";
  ProgramEnd end;
  end.status = std::system(command.c_str());
  end.error = ReadFile("stderr.txt");
  return end;
}

}  // namespace Zarnith

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "tests/support/case_dir.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) out.push_back(line);
  return out;
}

// The process-wide descriptions are made once for the whole program.
const ObjectTypes& Types() {
  static const ObjectTypes* types = new ObjectTypes(GameObjectTypes());
  return *types;
}

std::vector<std::string> CheckLayer(const std::string& layer) {
  Json::Value src;
  EXPECT_TRUE(JsonFromText(R"({"layers": [{"name": "back"}, )" + layer + "]}", src)) << layer;
  return LevelChecker(Types()).Check(src, "t.json");
}

struct Mistake {
  const char* layer;
  const char* line;  // after "t.json: "
};

class LevelCheckMistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(LevelCheckMistakes, AreOneLineEach) {
  std::vector<std::string> problems = CheckLayer(GetParam().layer);
  EXPECT_EQ(problems, std::vector<std::string>{std::string("t.json: ") + GetParam().line});
}

#define PLAY(objects) R"({"name": "play", "objects": [)" objects "]}"
INSTANTIATE_TEST_SUITE_P(
    EveryKind, LevelCheckMistakes,
    ::testing::Values(
        Mistake{PLAY(R"({"id": 10, "fields": {"name": "player", "star_pos": {"x": 0, "y": 2}}})"),
                R"(layer "play", object "player" (type 10), field "star_pos": GOPlayerCharacter (type 10) has no such field; did you mean "start_pos"?)"},
        Mistake{PLAY(R"({"id": 10, "fields": {"sound": 1}})"),
                R"(layer "play", object 0 (type 10), field "sound": GOPlayerCharacter (type 10) has no such field)"},
        Mistake{PLAY(R"({"id": 30}, {"id": 9999, "fields": {"pos": {"x": 4, "y": 0}}})"),
                R"(layer "play", object 1 (type 9999): no object type has id 9999 (znlevelc types lists them))"},
        Mistake{R"({"objects": [{"id": 9999}]})",
                R"(layer 1, object 0 (type 9999): no object type has id 9999 (znlevelc types lists them))"},
        Mistake{PLAY(R"({"id": 5100, "fields": {"mask": "one"}})"),
                R"(layer "play", object 0 (type 5100), field "mask": "one" is not an unsigned integer (0 to 4294967295))"},
        Mistake{PLAY(R"({"id": 5100, "fields": {"mask": -1}})"),
                R"(layer "play", object 0 (type 5100), field "mask": -1 is not an unsigned integer (0 to 4294967295))"},
        Mistake{PLAY(R"({"id": 13, "fields": {"r": "big"}})"),
                R"(layer "play", object 0 (type 13), field "r": "big" is not a number)"},
        Mistake{PLAY(R"({"id": 10, "fields": {"start_pos": {"x": 1}}})"),
                R"(layer "play", object 0 (type 10), field "start_pos": {"x":1} is not a vector {"x": number, "y": number})"},
        Mistake{PLAY(R"({"id": 10, "fields": {"color": 4294967296}})"),
                R"(layer "play", object 0 (type 10), field "color": 4294967296 is not a colour, an unsigned integer 0xAARRGGBB)"},
        Mistake{PLAY(R"({"id": 754, "fields": {"left": 1}})"),
                R"(layer "play", object 0 (type 754), field "left": 1 is not true or false)"},
        Mistake{PLAY(R"({"id": 10, "fields": {"amesh": 3}})"),
                R"(layer "play", object 0 (type 10), field "amesh": 3 is not an animated mesh name (a string))"},
        Mistake{PLAY(R"({"id": 10, "fields": {"style": null}})"),
                R"(layer "play", object 0 (type 10), field "style": null is not a string)"},
        Mistake{PLAY(R"({"id": 700, "fields": {"script": "if then"}})"),
                R"(layer "play", object 0 (type 700), field "script": the script does not compile: script:1: unexpected symbol near 'then')"},
        Mistake{PLAY(R"({"id": 5100, "fields": {"nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 1}, "r": 0}]}})"),
                R"(layer "play", object 0 (type 5100), field "nodes": node 1 {"p":{"x":1},"r":0} is not {"p": {"x": number, "y": number}, "r": number})"},
        Mistake{PLAY(R"({"id": 5100, "fields": {"nodes": {"p": {"x": 0, "y": 0}, "r": 0}}})"),
                R"(layer "play", object 0 (type 5100), field "nodes": {"p":{"x":0,"y":0},"r":0} is not a node list [{"p": {"x", "y"}, "r": number}...])"},
        Mistake{PLAY(R"({"id": 10, "fields": {"name": 7}})"),
                R"(layer "play", object 0 (type 10), field "name": 7 is not an instance name (a string))"},
        Mistake{PLAY(R"({"id": 52, "fields": {"n_spheres": 1.5}})"),
                R"(layer "play", object 0 (type 52), field "n_spheres": 1.5 is not an integer the field can hold)"},
        Mistake{PLAY(R"({"id": 30, "fields": {"glow_uv": {}}})"),
                R"(layer "play", object 0 (type 30), field "glow_uv": {} is not a record {p} with every member)"},
        Mistake{PLAY(R"({"id": 215, "fields": {"s_show_": {"a": {"x": 0, "y": 0}}}})"),
                R"(layer "play", object 0 (type 215), field "s_show_": {"a":{"x":0,"y":0}} is not a spline {"a": {"x", "y"}, "b": {"x", "y"}})"},
        Mistake{PLAY(R"({"id": 201, "fields": {"name": "camera", "vy": 1}})"),
                R"(layer "play", object "camera" (type 201), field "vy": run-time state of GOCameraController (type 201), never read from a level)"},
        Mistake{PLAY(R"({"id": 10, "text": "{\"name\": \"p\", \"star_pos\": 1}"})"),
                R"(layer "play", object "p" (type 10), field "star_pos": GOPlayerCharacter (type 10) has no such field; did you mean "start_pos"?)"},
        Mistake{PLAY(R"({"id": 10, "text": "start_pos=1"})"),
                R"(layer "play", object 0 (type 10): its text is not a JSON object)"}));
#undef PLAY

// What loading accepts passes: numbers of any form for a float, the whole u32 range, the
// old text form, fields left out.
TEST(LevelCheck, AcceptsWhatLoadingAccepts) {
  EXPECT_EQ(CheckLayer(R"({"objects": [
      {"id": 13, "fields": {"r": 7, "J": 0.5}},
      {"id": 5100, "fields": {"mask": 4294967295, "nodes": []}},
      {"id": 52, "fields": {"n_spheres": -3}},
      {"id": 10, "fields": {"color": 0, "amesh": "no such file", "start_pos": {"x": 1, "y": 2}}},
      {"id": 215, "fields": {"s_show_": {"a": {"x": 0, "y": 0}, "b": {"x": 1, "y": 1}}}},
      {"id": 700, "fields": {"script": "local a = 1\nreturn a"}},
      {"id": 700, "fields": {"script": ""}},
      {"id": 10, "text": "{\"name\": \"p\"}"},
      {"id": 30}]})"),
            std::vector<std::string>());
}

// Every level source the game ships passes the check and compiles, so a bad edit fails here
// before it reaches the data build.
TEST(LevelCheck, EveryShippedSourcePasses) {
  namespace fs = std::filesystem;
  LevelChecker checker(Types());
  int sources = 0;
  for (const fs::directory_entry& e :
       fs::recursive_directory_iterator(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels")) {
    if (e.path().extension() != ".json") continue;
    ++sources;
    const std::string path = e.path().string();
    Json::Value src;
    std::string err;
    ASSERT_TRUE(JsonFromText(ReadFile(path), src, &err)) << path << ": " << err;
    EXPECT_EQ(checker.Check(src, path), std::vector<std::string>());
    MemoryStream out;
    EXPECT_TRUE(CompileLevel(src, &out, err)) << path << ": " << err;
  }
  EXPECT_GE(sources, 10);
}

int ExitCode(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool: a source with mistakes gets every line and no output file, a good one compiles,
// and its listing is the reference page in docs/.
TEST(LevelCheck, TheCompilerRefusesAndLists) {
  CaseDirectory dir;
  std::ofstream("bad.json") << R"({"layers": [{"name": "play", "objects": [
      {"id": 10, "fields": {"name": "player", "star_pos": {"x": 0, "y": 2}}},
      {"id": 9999, "fields": {"pos": {"x": 4, "y": 0}}},
      {"id": 5100, "fields": {"mask": "one"}}]}]})";
  const std::string levelc = ZN_LEVELC;
  EXPECT_EQ(ExitCode(levelc + " compile bad.json bad.lev 2>err.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists("bad.lev"));
  EXPECT_FALSE(std::filesystem::exists("bad.lev.tmp"));
  std::vector<std::string> lines = Lines(ReadFile("err.txt"));
  ASSERT_EQ(lines.size(), 3u) << ReadFile("err.txt");
  EXPECT_EQ(lines[0].rfind(R"(bad.json: layer "play", object "player" (type 10), field "star_pos": )", 0), 0u);
  EXPECT_EQ(lines[1].rfind(R"(bad.json: layer "play", object 1 (type 9999): )", 0), 0u);
  EXPECT_EQ(lines[2].rfind(R"(bad.json: layer "play", object 2 (type 5100), field "mask": )", 0), 0u);

  std::ofstream("good.json") << R"({"layers": [{"objects": [{"id": 30}]}]})";
  EXPECT_EQ(ExitCode(levelc + " compile good.json good.lev 2>err.txt"), 0) << ReadFile("err.txt");
  EXPECT_TRUE(std::filesystem::exists("good.lev"));

  ASSERT_EQ(ExitCode(levelc + " types >types.md 2>err.txt"), 0) << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("err.txt"), "");
  EXPECT_TRUE(ReadFile("types.md") == ReadFile(std::string(ZN_TEST_SOURCE_DIR) + "/docs/object-types.md"))
      << "docs/object-types.md is not what the compiler lists: run "
         "build/tools/levelc/znlevelc types > docs/object-types.md";
}

}  // namespace
}  // namespace Zarnith

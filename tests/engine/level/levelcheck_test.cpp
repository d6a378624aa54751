/*
 * Checks LevelChecker, which reads a level source in JSON and returns one line for each problem,
 * and the command line compiler built around it. Tables of single mistakes fix the exact wording,
 * and lists of good values fix what must pass. A sweep over the object types then compiles what
 * the checker accepts and loads it, to hold checker and engine to the same rules. The last tests
 * run over the shipped level sources and start the tool as a process, looking at its exit code,
 * messages and output files.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "engine/level/level.h"
#include "engine/script/computation.h"
#include "engine/script/script.h"
#include "tests/support/case_dir.h"
#include "tests/support/level_doubles.h"
#include "tests/tools/levelc/game_types.h"
#include "testbed/Zarnith/gamefamilies.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {
namespace {

// A file that cannot be opened reads as an empty string, so callers that expect text fail on the
// comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A newline at the end adds no empty line: "a\nb\n" gives two entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) out.push_back(line);
  return out;
}

// Puts the given layer behind one named "back", so it has index 1 and an unnamed one is reported
// as "layer 1". The text may hold several layers, parted by commas.
std::vector<std::string> CheckLayer(const std::string& layer) {
  Json::Value src;
  EXPECT_TRUE(JsonFromText(R"({"layers": [{"name": "back"}, )" + layer + "]}", src)) << layer;
  return LevelChecker(GameTypes()).Check(src, "t.json");
}

// One faulty layer and the single line it must produce. Objects appear in that line by their
// instance name if they have one, otherwise by their index in the layer.
struct Mistake {
  const char* layer;
  const char* line;  // after "t.json: "
};

class LevelCheckMistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(LevelCheckMistakes, AreOneLineEach) {
  std::vector<std::string> problems = CheckLayer(GetParam().layer);
  // Compares the whole list, so a second line about the same mistake fails as well.
  EXPECT_EQ(problems, std::vector<std::string>{std::string("t.json: ") + GetParam().line});
}

// Joins adjacent string literals into one layer. A raw string is a single token, so the commas
// inside it do not split the macro's argument.
#define PLAY(objects) R"({"name": "play", "objects": [)" objects "]}"
// Each entry changes one thing, so its line can be traced to one rule. The hint "did you mean"
// needs a field with a similar name: star_pos gets start_pos, while sound gets no hint. Where only
// the type's own load can tell, the line quotes the reason the load gives.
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
                R"(layer "play", object 0 (type 10): its text is not a JSON object)"},
        // Numbers a float cannot hold: the engine would keep the default.
        Mistake{PLAY(R"({"id": 13, "fields": {"name": "wheel", "Fm": 1e308}})"),
                R"(layer "play", object "wheel" (type 13), field "Fm": 1e+308 is a number beyond a float's range (about ±3.4e38))"},
        Mistake{PLAY(R"({"id": 754, "text": "{\"xmin\": -1e39}"})"),
                R"(layer "play", object 0 (type 754), field "xmin": -1e+39 is a number beyond a float's range (about ±3.4e38))"},
        // Values of the right kind that the type's own load refuses: the engine would drop
        // the object when the level loads.
        Mistake{PLAY(R"({"id": 500, "fields": {"vers": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 0, "y": 1}], "tris": [{"p": [0, 1, 99999]}]}})"),
                R"(layer "play", object 0 (type 500): the engine drops it when the level loads: GOFilledArea: triangle 0 uses vertex 99999 of 3; InitStatic failed)"},
        Mistake{PLAY(R"({"id": 5100, "fields": {"mask": 1, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}]}})"),
                R"(layer "play", object 0 (type 5100): the engine drops it when the level loads: Polyline: "nodes" holds 1 node; a polyline needs 2 or more; InitStatic failed)"},
        Mistake{PLAY(R"({"id": 5110, "fields": {}})"),
                R"(layer "play", object 0 (type 5110): the engine drops it when the level loads: Polyline: "nodes" holds 0 nodes; a polyline needs 2 or more; InitStatic failed)"},
        Mistake{PLAY(R"({"id": 5124, "fields": {"move_time_": 0, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 4, "y": 0}, "r": 0}]}})"),
                R"(layer "play", object 0 (type 5124): the engine drops it when the level loads: Path mover: "move_time_" must be at least 0.01 s, not 0; InitStatic failed)"},
        // Resource names that lie outside the game's data.
        Mistake{PLAY(R"({"id": 10, "fields": {"amesh": "/etc/passwd"}})"),
                R"(layer "play", object 0 (type 10), field "amesh": "/etc/passwd" is an absolute path; resources are named by their path in the game's data)"},
        Mistake{PLAY(R"({"id": 509, "fields": {"mesh_id": "data/../../secret.znm"}})"),
                R"x(layer "play", object 0 (type 509), field "mesh_id": "data/../../secret.znm" climbs out of the game's data (".."))x"},
        Mistake{PLAY(R"({"id": 200, "fields": {"res_id": "*profile.dat"}})"),
                R"(layer "play", object 0 (type 200), field "res_id": "*profile.dat" names a file of the player's folder, not of the game's data)"},
        // A second holder of a name loses it when the level loads, within a layer or across.
        Mistake{PLAY(R"({"id": 30, "fields": {"name": "stone"}}, {"id": 31}, {"id": 30, "fields": {"name": "stone"}})"),
                R"(layer "play", object "stone" (type 30): object 0 of layer "play" has this name already, and a level's names are unique)"},
        Mistake{R"({"objects": [{"id": 30, "fields": {"name": "gem"}}]}, {"name": "front", "objects": [{"id": 10, "text": "{\"name\": \"gem\"}"}]})",
                R"(layer "front", object "gem" (type 10): object 0 of layer 1 has this name already, and a level's names are unique)"}));
#undef PLAY

// What loading accepts passes: numbers of any form for a float, the whole u32 range, the
// old text form, fields left out.
TEST(LevelCheck, AcceptsWhatLoadingAccepts) {
  // Some entries look wrong but must pass. The mesh "no such file" is fine because this checker is
  // not told where the data is, two empty names do not clash, and -3.4e38 is still just within a
  // float's range.
  EXPECT_EQ(CheckLayer(R"({"objects": [
      {"id": 13, "fields": {"r": 7, "J": 0.5}},
      {"id": 5100, "fields": {"mask": 4294967295, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 1, "y": 0}, "r": 0}]}},
      {"id": 52, "fields": {"n_spheres": -3}},
      {"id": 10, "fields": {"color": 0, "amesh": "no such file", "start_pos": {"x": 1, "y": 2}}},
      {"id": 13, "fields": {"Fm": 1e38, "init_pos": {"x": -3.4e38, "y": 0}}},
      {"id": 30, "fields": {"name": ""}}, {"id": 30, "fields": {"name": ""}},
      {"id": 215, "fields": {"s_show_": {"a": {"x": 0, "y": 0}, "b": {"x": 1, "y": 1}}}},
      {"id": 700, "fields": {"script": "local a = 1\nreturn a"}},
      {"id": 700, "fields": {"script": ""}},
      {"id": 10, "text": "{\"name\": \"p\"}"},
      {"id": 30}]})"),
            std::vector<std::string>());
}

// Told where the game's data is, the check wants every resource name to name one of its
// files, reached the way the engine reaches it.
TEST(LevelCheck, ResourceNamesNameFilesOfTheData) {
  CaseDirectory dir;
  // "folder" is there to show that a name must lead to a file; a directory that exists is not
  // enough.
  std::filesystem::create_directories("game/data/textures/folder");
  std::filesystem::copy_file(std::string(ZN_TEST_BINARY_DIR) + "/data/textures/hexboard.png",
                             "game/data/textures/here.png");
  // The names differ in one respect each. A leading $ is accepted and taken off before the path is
  // judged, so "$/data/..." counts as absolute. A ".." is refused even where the path would lead
  // back to an existing file.
  const struct {
    const char* name;
    const char* problem;  // "" when the name is good
  } cases[] = {
      {"data/textures/here.png", ""},
      {"$data/textures/here.png", ""},
      {"", ""},
      {"data/textures/nope.png", R"("data/textures/nope.png" names no file of the game's data in game)"},
      {"data/textures/folder", R"("data/textures/folder" names no file of the game's data in game)"},
      {"textures/here.png", R"("textures/here.png" names no file of the game's data in game)"},
      {"data/textures/../textures/here.png", R"("data/textures/../textures/here.png" climbs out of the game's data (".."))"},
      {"$/data/textures/here.png", R"("$/data/textures/here.png" is an absolute path; resources are named by their path in the game's data)"},
  };
  // The second argument is the folder that holds "data", not the data folder itself, so names
  // begin with "data/".
  LevelChecker checker(GameTypes(), "game");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value src;
    // JsonToText adds the quotes and escapes, which lets a name be put into the source as it
    // stands.
    ASSERT_TRUE(JsonFromText(R"({"layers": [{"name": "play", "objects": [{"id": 500, "fields": {"tex_id": )" +
                                 JsonToText(Json::Value(c.name)) + "}}]}]}",
                             src));
    std::vector<std::string> expected;
    if (*c.problem) expected.push_back(std::string(R"(t.json: layer "play", object 0 (type 500), field "tex_id": )") + c.problem);
    EXPECT_EQ(checker.Check(src, "t.json"), expected);
  }
}

// Values of a field's kind that a type's load may well refuse: numbers beyond a float, the
// ends of the integers, node lists too short or out of range, names of nothing. Scripts are
// left out: the loaded level runs its objects' first scripts.
std::vector<Json::Value> HostileValues(const FieldDescr& f) {
  auto point = [](double x, double y) {
    Json::Value p;
    p["x"] = x;
    p["y"] = y;
    return p;
  };
  auto nodes = [&](std::vector<Json::Value> points) {
    // Made an array from the start: with no points the result has to be [], where a default value
    // would be null.
    Json::Value list(Json::arrayValue);
    for (Json::Value& p : points) {
      Json::Value n;
      n["p"] = p;
      n["r"] = 0;
      list.append(n);
    }
    return list;
  };
  switch (f.type) {
    // 1e308 and 1e39 fit a double but not a float, -3.4e38 fits both, and 0 and -1 are aimed at
    // loads that need a positive number.
    case kFieldFloat: return {1e308, -1e308, 1e39, -3.4e38, 0.0, -1.0};
    case kFieldU32: return {0u, 4294967295u};
    case kFieldColor: return {0u};
    case kFieldBool: return {true, false};
    case kFieldInt:
      // Fields of this kind can also hold a record or a list, which shows in their default value.
      // Those get an empty one of the same shape, since a plain integer would just be refused as
      // the wrong kind.
      if (f.initval.isObject() || f.initval.isArray()) return {Json::Value(f.initval.type())};
      return {Json::Value(INT32_MIN), Json::Value(INT32_MAX), -1, 0};
    case kFieldVector2: return {point(1e308, 0), point(0, -1e39)};
    case kFieldResource: return {"", "data/nope.bin"};
    case kFieldString: return {"", std::string(1000, 'x')};
    case kFieldName: return {"", "n"};
    case kFieldPolylineNodes:
      // In order: no nodes, one node, a node beyond a float's range, and two nodes at the same
      // point, which make a segment of length 0.
      return {nodes({}), nodes({point(0, 0)}), nodes({point(0, 0), point(1e308, 0)}),
              nodes({point(0, 0), point(0, 0)})};
    case kFieldSpline: {
      Json::Value spline;
      spline["a"] = point(1e308, 0);
      spline["b"] = point(0, 0);
      return {spline};
    }
    default: return {};
  }
}

// What the compiler takes, the engine loads whole: one object of each type with a hostile
// value in one field at a time (on two good nodes, for the polylines), compiled and loaded
// through the level file with the program's factories.
TEST(LevelCheck, WhatItTakesTheEngineLoadsWhole) {
  ProgramObjects program;
  LevelChecker checker(GameTypes());
  Json::Value two_nodes;
  ASSERT_TRUE(JsonFromText(R"([{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 4, "y": 1}, "r": 0}])", two_nodes));
  for (const auto& entry : GameTypes().All()) {
    const ObjectTypeDesc& type = entry.second;
    // An object from the start, so a type without node lists has the fields {} and not null.
    Json::Value base(Json::objectValue);
    for (const FieldDescr& f : *type.fields)
      if (!f.dynamic && f.type == kFieldPolylineNodes) base[f.name] = two_nodes;
    // The first case, with no field name, tries the type with its base fields alone.
    std::vector<std::pair<std::string, Json::Value>> cases = {{"", Json::Value()}};
    for (const FieldDescr& f : *type.fields)
      if (!f.dynamic)
        for (const Json::Value& v : HostileValues(f)) cases.push_back({f.name, v});
    for (const auto& c : cases) {
      Json::Value fields = base;
      // If the field is itself a node list, this replaces the two good nodes with the hostile
      // list.
      if (!c.first.empty()) fields[c.first] = c.second;
      SCOPED_TRACE("type " + std::to_string(type.id) + " " + JsonToText(fields).substr(0, 200));
      Json::Value src;
      src["layers"][0]["objects"][0]["id"] = type.id;
      src["layers"][0]["objects"][0]["fields"] = fields;
      // A refusal is a fine answer here, as the test is only about what gets through. For a float
      // field, 1e308 stops here and -3.4e38 goes on to the engine.
      if (!checker.Check(src, "t.json").empty()) continue;
      std::string err;
      std::unique_ptr<Level> level = program.Load(src, &err);
      // A level comes back even if its object was dropped, so this alone proves little; the count
      // that follows is what shows the object was kept.
      ASSERT_TRUE(level) << err;
      size_t loaded = 0;
      // Objects read from a level file are static. Counting only those leaves out anything the
      // object may have added to the layer by itself.
      for (GameObject* go : level->GetLayerObjects(0)->GetObjects()) loaded += go->IsStatic() ? 1 : 0;
      EXPECT_EQ(loaded, 1u) << err;
    }
  }
}

// Every level source the game ships passes the check and compiles, so a bad edit fails here
// before it reaches the data build.
TEST(LevelCheck, EveryShippedSourcePasses) {
  namespace fs = std::filesystem;
  // The data build stages the game's data in the build folder, as the engine reads it there.
  LevelChecker checker(GameTypes(), ZN_TEST_BINARY_DIR);
  // Counted because a wrong or empty folder would let the loop pass without checking a single
  // level.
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
    // Compiles into memory, so the test writes no level files.
    MemoryStream out;
    EXPECT_TRUE(CompileLevel(src, &out, err)) << path << ": " << err;
  }
  EXPECT_GE(sources, 10);
}

// std::system returns a wait status, not the exit code. A command that did not exit normally, for
// example one ended by a signal, gives -1, which matches neither the 0 nor the 1 the tests expect.
int ExitCode(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool: a source with mistakes gets every line and no output file, a good one compiles,
// and its listing is the reference page in docs/.
TEST(LevelCheck, TheCompilerRefusesAndLists) {
  CaseDirectory dir;
  // Five objects for six lines: the last one has both a bad mesh path and a name already taken.
  // The stream is a temporary and closes at the end of the statement, so the source is complete on
  // disk before the tool runs.
  std::ofstream("bad.json") << R"({"layers": [{"name": "play", "objects": [
      {"id": 10, "fields": {"name": "player", "star_pos": {"x": 0, "y": 2}}},
      {"id": 9999, "fields": {"pos": {"x": 4, "y": 0}}},
      {"id": 5100, "fields": {"mask": "one"}},
      {"id": 5100, "fields": {"mask": 1, "nodes": []}},
      {"id": 30, "fields": {"name": "player", "mesh": "/etc/passwd"}}]}]})";
  const std::string levelc = ZN_LEVELC;
  EXPECT_EQ(ExitCode(levelc + " compile bad.json bad.lev 2>err.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists("bad.lev"));
  // The temporary output must be gone too, not only the final one.
  EXPECT_FALSE(std::filesystem::exists("bad.lev.tmp"));
  std::vector<std::string> lines = Lines(ReadFile("err.txt"));
  // The third object has no nodes either, yet its bad mask is the only thing reported: an object
  // with a faulty field is not also tried in the engine.
  ASSERT_EQ(lines.size(), 6u) << ReadFile("err.txt");
  // rfind with position 0 can match at the start only, so this tests for a prefix and leaves the
  // rest of the wording to the table above.
  EXPECT_EQ(lines[0].rfind(R"(bad.json: layer "play", object "player" (type 10), field "star_pos": )", 0), 0u);
  EXPECT_EQ(lines[1].rfind(R"(bad.json: layer "play", object 1 (type 9999): )", 0), 0u);
  EXPECT_EQ(lines[2].rfind(R"(bad.json: layer "play", object 2 (type 5100), field "mask": )", 0), 0u);
  EXPECT_EQ(lines[3].rfind(R"(bad.json: layer "play", object "player" (type 30), field "mesh": )", 0), 0u);
  EXPECT_EQ(lines[4].rfind(R"(bad.json: layer "play", object "player" (type 30): object 0 )", 0), 0u);
  // The trial load comes after the field and name checks of the whole source, so object 3 is
  // reported last although object 4 follows it in the layer.
  EXPECT_EQ(lines[5].rfind(R"(bad.json: layer "play", object 3 (type 5100): the engine drops it)", 0), 0u);

  // Told where the data is, a name of no file there is refused; a folder that is not there
  // is refused before anything is read.
  std::filesystem::create_directories("game/data");
  std::ofstream("game/data/here.znm") << "0 0 0";  // a mesh of nothing
  std::ofstream("names.json") << R"({"layers": [{"objects": [{"id": 509, "fields": {"mesh_id": "data/here.znm"}},
      {"id": 509, "fields": {"mesh_id": "data/nope.znm"}}]}]})";
  // Without -data the same source compiles, since nothing says where data/nope.znm should be.
  EXPECT_EQ(ExitCode(levelc + " compile names.json names.lev 2>err.txt"), 0) << ReadFile("err.txt");
  // Writes to a new name, as names.lev already exists from the run before and could not show that
  // this one left no output.
  EXPECT_EQ(ExitCode(levelc + " compile -data game names.json names2.lev 2>err.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists("names2.lev"));
  EXPECT_EQ(ReadFile("err.txt"), R"(names.json: layer 0, object 1 (type 509), field "mesh_id": "data/nope.znm" names no file of the game's data in game)"
                                 "\n");
  EXPECT_EQ(ExitCode(levelc + " compile -data nowhere names.json names2.lev 2>err.txt"), 1);
  EXPECT_EQ(ReadFile("err.txt"), "znlevelc: the data folder nowhere does not exist\n");
  EXPECT_FALSE(std::filesystem::exists("names2.lev"));

  std::ofstream("good.json") << R"({"layers": [{"objects": [{"id": 30}]}]})";
  EXPECT_EQ(ExitCode(levelc + " compile good.json good.lev 2>err.txt"), 0) << ReadFile("err.txt");
  EXPECT_TRUE(std::filesystem::exists("good.lev"));

  // The listing goes to standard output and messages to standard error, kept apart so that a
  // warning cannot slip into the page.
  ASSERT_EQ(ExitCode(levelc + " types >types.md 2>err.txt"), 0) << ReadFile("err.txt");
  EXPECT_EQ(ReadFile("err.txt"), "");
  // Compares inside EXPECT_TRUE, so a difference prints the command that renews the page and not
  // two whole listings. Adding or changing an object type's fields means running it again.
  EXPECT_TRUE(ReadFile("types.md") == ReadFile(std::string(ZN_TEST_SOURCE_DIR) + "/docs/object-types.md"))
      << "docs/object-types.md is not what the compiler lists: run "
         "build/tools/levelc/znlevelc types > docs/object-types.md";
}

}  // namespace
}  // namespace Zarnith

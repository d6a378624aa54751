/*
 * Checks the level compiler in both directions: JSON source to a level stream the engine loads,
 * and a level file back to source. CompileLevel writes into a MemoryStream that starts with a
 * 32-bit type, which the tests read off before Level::Create takes over the rest. DumpLevel goes
 * the other way, and its result is fed to the compiler again to show that nothing is lost.
 * Refusals are held to their exact messages, because these tell an author which element of the
 * source is wrong.
 */
#include <cstdlib>
#include <memory>

#include "engine/data/records.h"
#include "engine/io/osstreams.h"
#include "tests/engine/level/level_files.h"
#include "tests/engine/level/level_fixture.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {
namespace {

class LevelSourceTest : public LevelTest {
 protected:
  // Compiles the source and loads the result; null when either step refuses.
  std::unique_ptr<Level> CompileAndLoad(const Json::Value& src) {
    // The stream is written and then read by the same object, so the order matters: compile, take
    // off the leading type, then let Level::Create continue at the position after it.
    MemoryStream s;
    std::string err;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and so cannot stand in a
    // function that returns one. After a failed compile the load is still tried, and callers check
    // the pointer themselves.
    EXPECT_TRUE(CompileLevel(src, &s, err)) << err;
    EXPECT_EQ(s.ReadU32(), 2u);
    return std::unique_ptr<Level>(Level::Create(&engine, &s, 2, nullptr, nullptr));
  }
  static Json::Value Parse(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(JsonFromText(text, v)) << text;
    return v;
  }
};

TEST_F(LevelSourceTest, CompiledSourceLoads) {
  std::unique_ptr<Level> l = CompileAndLoad(Parse(R"({
    "info": "hello",
    "camera": {"x": 1.5, "size": 12, "pixel_snap": true},
    "grid": {"origin": {"y": 3}, "step": 2, "period": 0},
    "variables": [{"name": "lives", "vtype": 1, "val": 4}],
    "layers": [{"name": "back", "scale": 0.25},
               {"objects": [{"id": 9001, "fields": {"name": "p", "value": 6}},
                            {"id": 9001}]}]})"));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->GetLevelInfo(), "hello");
  EXPECT_EQ(l->GetCameraInfo().x, 1.5f);
  EXPECT_EQ(l->GetCameraInfo().size, 12.0f);
  // The source gives no aspect, so this is the default, kept although other camera fields are set.
  EXPECT_EQ(l->GetCameraInfo().aspect, 4.0f / 3.0f);
  EXPECT_TRUE(l->GetCameraInfo().pixel_snap);
  EXPECT_EQ(l->GetGrid().origin.y, 3.0f);
  // An explicit zero has to arrive as zero.
  EXPECT_EQ(l->GetGrid().period, 0);
  EXPECT_EQ(l->GetInitVars().GetVariableI("lives"), 4);
  EXPECT_EQ(l->GetLayerData(0).name, "back");
  EXPECT_EQ(l->GetLayerData(0).disp_scale, 0.25f);
  // A layer without a name is named after its zero-based index.
  EXPECT_EQ(l->GetLayerData(1).name, "Layer 1");
  EXPECT_EQ(static_cast<Probe*>(l->GetNamedObject("p"))->value, 6);
  EXPECT_EQ(l->GetLayerObjects(1)->GetObjects().size(), 2u);
}

// A number of the source reaches the engine as the float it names, also through the engine's
// own writer (the editing host saves levels with it): the file holds enough digits for it, and
// never a nearby text beyond a float's range.
TEST_F(LevelSourceTest, NumbersLoadAsTheFloatsTheSourceNames) {
  // Both large values lie slightly beyond the largest float (about 3.40282347e38) but round to it,
  // so they must be accepted. 16777217 is 2^24 + 1, which no float holds and which becomes
  // 16777216, and 1e-45 becomes the smallest denormal instead of zero.
  for (const char* number : {"3.40282355e38", "-3.4028235e38", "0.33333333333", "1.00000012",
                             "123456789.5", "16777217.0", "1e-45", "0.1"}) {
    SCOPED_TRACE(number);
    // The expected value is made without the compiler: parsed as a double, then narrowed to float.
    const float wanted = static_cast<float>(std::strtod(number, nullptr));
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Level> l = CompileAndLoad(
        Parse(std::string(R"({"layers": [{"objects": [{"id": 9001, "fields": {"name": "p", "z": )") + number +
              "}}]}]}"));
    ASSERT_TRUE(l);
    EXPECT_EQ(static_cast<Probe*>(l->GetNamedObject("p"))->z, wanted);
    MemoryStream saved;
    // Save writes the type as well, so the saved stream is read like a compiled one: type first,
    // then Create.
    l->Save(&saved);
    l.reset();
    EXPECT_EQ(saved.ReadU32(), 2u);
    std::unique_ptr<Level> back(Level::Create(&engine, &saved, 2, nullptr, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<Probe*>(back->GetNamedObject("p"))->z, wanted);
    // The capture began before the compile, so it covers both loads, from the compiled stream and
    // from the saved one.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("not finite"), std::string::npos) << err;
  }
}

// The compiler refuses what the engine would refuse to load.
TEST_F(LevelSourceTest, MoreThanALevelHoldsIsRefused) {
  Json::Value layer(Json::objectValue);
  Json::Value layers(Json::arrayValue);
  // The bound is inclusive, which gives one layer too many: 256 + 1 = 257.
  for (uint32_t i = 0; i <= kMaxLayers; ++i) layers.append(layer);
  Json::Value src(Json::objectValue);
  src["layers"] = layers;
  MemoryStream s;
  std::string err;
  EXPECT_FALSE(CompileLevel(src, &s, err));
  EXPECT_EQ(err, "layers: 257, more than a level holds (256)");
  Json::Value objects(Json::arrayValue);
  // One layer gets 65536 / 2 + 1 = 32769 objects, which is within the limit. The same layer twice
  // gives 65538, so the limit is shown to count objects over the whole level, not per layer.
  for (size_t i = 0; i < kMaxObjects / 2 + 1; ++i) objects.append(Parse(R"({"id": 9001})"));
  layer["objects"] = objects;
  src["layers"] = Json::Value(Json::arrayValue);
  src["layers"].append(layer);
  EXPECT_TRUE(CompileLevel(src, &s, err)) << err;
  src["layers"].append(layer);
  EXPECT_FALSE(CompileLevel(src, &s, err));
  EXPECT_EQ(err, "the layers hold 65538 objects, more than a level holds (65536)");
}

struct BadSource {
  const char* text;
  const char* error;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadSource. Failures then show the source text instead of the raw bytes of two pointers.
void PrintTo(const BadSource& c, std::ostream* os) { *os << c.text; }

// The fixture already derives from GoogleTest's Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadSourceTest : public LevelSourceTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(BadSourceTest, IsRefusedWithTheReason) {
  MemoryStream s;
  std::string err;
  EXPECT_FALSE(CompileLevel(Parse(GetParam().text), &s, err));
  EXPECT_EQ(err, GetParam().error);
  // A refused source leaves the stream empty, so no partial level is written before the error is
  // found.
  EXPECT_EQ(s.GetSize(), 0u);
}

// Messages give the path to the element with zero-based indices, as in layers[1].objects[0].id.
// 1e39 is valid JSON and fits a double, but exceeds a float's range.
INSTANTIATE_TEST_SUITE_P(
    Sources, BadSourceTest,
    ::testing::Values(
        BadSource{"[]", "the level source must be a JSON object"},
        BadSource{"{}", "layers must be an array of one or more"},
        BadSource{R"({"layers": []})", "layers must be an array of one or more"},
        BadSource{R"({"camera": {"x": "1"}, "layers": [{}]})", "camera.x must be a number"},
        BadSource{R"({"camera": {"fov": NaN}, "layers": [{}]})",
                  "camera.fov must be a finite number within a float's range"},
        BadSource{R"({"layers": [{"scale": 1e39}]})", "layers[0].scale must be a finite number within a float's range"},
        BadSource{R"({"variables": [{"name": "v", "vtype": 2, "val": -Infinity}], "layers": [{}]})",
                  "variables[0] must hold a finite number within a float's range"},
        BadSource{R"({"grid": {"period": 1.5}, "layers": [{}]})",
                  "grid.period must be a 32-bit integer"},
        BadSource{R"({"variables": [{"name": "v"}], "layers": [{}]})",
                  "variables[0] is not a variable record"},
        BadSource{R"({"layers": [{}, {"objects": [{"id": -1}]}]})",
                  "layers[1].objects[0].id must be a type id (an integer other than -1)"},
        BadSource{R"({"layers": [{"objects": [{"id": 5, "fields": [1]}]}]})",
                  "layers[0].objects[0].fields must be an object"}));

// Collision polylines default to mask 0, no collision; sources are expected to say so.
TEST_F(LevelSourceTest, WarnsOfCollisionPolylinesWithoutMask) {
  // An explicit mask of 0 counts as a decision and gives no warning; only a missing one does.
  // Indices count all objects of the layer, so the warnings name 1 and 3. An object given as raw
  // text is not warned about.
  struct Case {
    const char* text;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"({"layers": [{}, {"objects": [{"id": 5100, "fields": {"mask": 0}}, {"id": 5100},
                                       {"id": 5115}, {"id": 5100, "fields": {"z": 1}}]}]})",
       {"layers[1].objects[1]: a collision polyline without \"mask\" has no collision (mask 0)",
        "layers[1].objects[3]: a collision polyline without \"mask\" has no collision (mask 0)"}},
      {R"({"layers": [{"objects": [{"id": 5100, "text": "not json"}]}]})", {}},
      // Malformed sources are the compiler's to refuse.
      {R"([1])", {}},
      {R"({"layers": [3, {"objects": 4}, {"objects": [5, {"id": "x"}]}]})", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelSourceWarnings(Parse(c.text)), c.warnings) << c.text;
}

// The parameter is the version of the level file that WriteFile produces.
class DumpVersionTest : public LevelSourceTest, public ::testing::WithParamInterface<uint32_t> {};

// Any version read back to source and compiled again gives the same level.
TEST_P(DumpVersionTest, DumpThenCompile) {
  const std::vector<std::vector<FileObject>> layers = {
      {{9001, "first", "{\"value\":7}"}, {4242, "", "not json"}}, {{9001, "", "{\"z\":2.5}"}}};
  // WriteFile leaves out the leading type, so it is written by hand before the body is copied
  // behind it.
  std::unique_ptr<MemoryStream> body(WriteFile(GetParam(), layers));
  MemoryStream file;
  file.WriteU32(2);
  for (uint8_t b : body->Data()) file.WriteU8(b);
  Json::Value src;
  std::string err;
  ASSERT_TRUE(DumpLevel(&file, src, err)) << err;
  // Object data that does not parse as JSON is kept verbatim under "text" rather than "fields", so
  // it survives the way back.
  EXPECT_EQ(src["layers"][0]["objects"][1]["text"], "not json");
  // The same file in the text encoding reads back to the same source.
  const std::string text_path = "dump" + std::to_string(GetParam()) + ".lev.txt";
  {
    // The inner scope destroys the writer before the file is opened for reading, and Close is
    // checked so that a failed write is not mistaken for a reading error.
    std::unique_ptr<WriteStreamOSText> w(WriteStreamOSText::Open(text_path));
    w->WriteU32(2);
    WriteFileTo(w.get(), GetParam(), layers);
    ASSERT_TRUE(w->Close());
  }
  std::unique_ptr<ReadStreamOSText> text(ReadStreamOSText::Open(text_path));
  Json::Value from_text;
  ASSERT_TRUE(DumpLevel(text.get(), from_text, err)) << err;
  EXPECT_EQ(from_text, src);
  Json::Value again;
  // Goes through the printed source instead of the value in memory, so the text form has to carry
  // everything too.
  ASSERT_TRUE(JsonFromText(LevelSourceText(src), again));
  ::testing::internal::CaptureStderr();
  std::unique_ptr<Level> l = CompileAndLoad(again);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(l);
  EXPECT_EQ(static_cast<Probe*>(l->GetNamedObject("first"))->value, 7);
  // Layer names are in the file from version 8 on; for 6 and 7 the name comes from the index.
  // Likewise pixel_snap is set only with version 10.
  EXPECT_EQ(l->GetLayerData(1).name, GetParam() >= 8 ? "L1" : "Layer 1");
  EXPECT_EQ(l->GetCameraInfo().aspect, 1.5f);
  EXPECT_EQ(l->GetCameraInfo().pixel_snap, GetParam() == 10);
  EXPECT_EQ(l->GetInitVars().GetVariableI("lives"), 3);
}

INSTANTIATE_TEST_SUITE_P(Versions, DumpVersionTest, ::testing::Values(6u, 7u, 8u, 9u, 10u));

TEST_F(LevelSourceTest, DamagedFilesAreRefused) {
  std::unique_ptr<MemoryStream> body(WriteFile(10, {{{9001, "a", "{}"}}, {}}));
  MemoryStream file;
  file.WriteU32(2);
  for (uint8_t b : body->Data()) file.WriteU8(b);
  const std::vector<uint8_t>& bytes = file.Data();
  // Tries each proper prefix, from no bytes to all but the last, so a cut inside any field must be
  // noticed, even in the empty second layer at the end. The whole file is left out, as it would be
  // accepted.
  for (uint32_t n = 0; n < bytes.size(); ++n) {
    std::unique_ptr<MemoryStream> cut(MemoryStream::FromBuffer(bytes.data(), n));
    Json::Value src;
    std::string err;
    EXPECT_FALSE(DumpLevel(cut.get(), src, err)) << n;
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
}  // namespace Zarnith

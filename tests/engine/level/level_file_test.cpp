/*
 * Builds level files in memory or on disk, hands them to Level::Create and checks the level that
 * comes out, or the refusal and its message. Well-formed files come from WriteFile, with one
 * layout per version; the tests of odd numbers and of limits write the stream by hand, because
 * they need values the helper does not produce. What loading leaves behind is read from the fake
 * engine's variables and from Probe::alive, the count of live probes, which has to be 0 after a
 * refusal.
 */
#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "engine/io/memorystream.h"
#include "engine/io/osstreams.h"
#include "engine/level/level_format.h"
#include "tests/engine/level/level_files.h"
#include "tests/engine/level/level_fixture.h"

namespace Zarnith {
namespace {

class LevelFileTest : public LevelTest {
 protected:
  // The level type, 2, is an argument and not part of the stream, so the reader must stand at the
  // version number. Level::Save does write the type first, which is why the save test reads it off
  // before calling this.
  Level* Load(ReadStream* s) { return Level::Create(&engine, s, 2, nullptr, nullptr); }
  std::unique_ptr<Level> LoadVersion(uint32_t version,
                                     const std::vector<std::vector<FileObject>>& layers) {
    std::unique_ptr<MemoryStream> s(WriteFile(version, layers));
    return std::unique_ptr<Level>(Load(s.get()));
  }
};

// What differs between versions for the same input. Layer names are in the file from version 8, so
// older ones get "Layer 1"; version 6 has no grid and keeps the step 0.5, while later files store
// 0.25, which is read as 1; the pixel snap byte exists in version 10 only.
struct VersionCase {
  uint32_t version;
  const char* layer1;
  float grid_step;
  bool pixel_snap;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "version " << c.version; }


class LevelVersionTest : public LevelFileTest,
                         public ::testing::WithParamInterface<VersionCase> {};

// The same layout in both encodings; a text file is read through the directory reader.
TEST_P(LevelVersionTest, ReadsEveryVersionInBothEncodings) {
  const VersionCase& c = GetParam();
  // Up to version 8 the name is a string of its own before the JSON. From 9 it is spliced in after
  // the opening brace, so the first object's text becomes {"name":"first","value":7}. Both forms
  // must end in the same named object.
  const std::vector<std::vector<FileObject>> layers = {{{9001, "first", "{\"value\":7}"}},
                                                       {{9001, "", "{\"z\":2.5}"}}};
  const std::string text_path = "v" + std::to_string(c.version) + ".lev.txt";
  {
    // The writer is closed and destroyed within this block, so the text is complete on disk before
    // the loop opens the path for reading.
    std::unique_ptr<WriteStreamOSText> w(WriteStreamOSText::Open(text_path));
    ASSERT_TRUE(w);
    WriteFileTo(w.get(), c.version, layers);
    ASSERT_TRUE(w->Close());
  }
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "binary");
    // Drops what the binary pass put into the engine, so that "lives" has to come from the file
    // read in this pass.
    engine.Clear();
    // The cast gives both branches a common type; the two stream classes are unrelated pointers to
    // the conditional operator otherwise.
    std::unique_ptr<ReadStream> s(text ? static_cast<ReadStream*>(ReadStreamOSText::Open(text_path))
                                       : WriteFile(c.version, layers));
    ASSERT_TRUE(s);
    std::unique_ptr<Level> l(Load(s.get()));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->GetLayerData(1).name, c.layer1);
    // Layer i is written with the scale 0.5 * (i + 1), which makes 1.0 for layer 1.
    EXPECT_EQ(l->GetLayerData(1).disp_scale, 1.0f);
    EXPECT_EQ(l->GetGrid().step, c.grid_step);
    // Version 6 keeps the default period 5, the others store 4. The byte that follows the period
    // sets frame_shown; the grid itself stays hidden in each version.
    EXPECT_EQ(l->GetGrid().period, c.version == 6 ? 5 : 4);
    EXPECT_EQ(l->GetGrid().frame_shown, c.version != 6);
    EXPECT_FALSE(l->GetGrid().shown);
    EXPECT_EQ(l->GetCameraInfo().pixel_snap, c.pixel_snap);
    EXPECT_EQ(l->GetInitialCamera().size, 30.0f);
    EXPECT_EQ(l->GetCameraInfo().z_near, 5.0f);
    EXPECT_TRUE(l->GetCameraInfo().perspective);
    EXPECT_EQ(l->GetLevelInfo(), "info text");
    EXPECT_EQ(engine.GetVariableI("lives"), 3);
    Probe* first = static_cast<Probe*>(l->GetNamedObject("first"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 7);
    EXPECT_TRUE(first->IsStatic());
    // This object has no name to look it up by, so it is reached through its layer.
    ASSERT_EQ(l->GetLayerObjects(1)->GetObjects().size(), 1u);
    EXPECT_EQ(static_cast<Probe*>(l->GetLayerObjects(1)->GetObjects().front())->z, 2.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LevelVersionTest,
                         ::testing::Values(VersionCase{6, "Layer 1", 0.5f, false},
                                           VersionCase{7, "Layer 1", 1.0f, false},
                                           VersionCase{8, "L1", 1.0f, false},
                                           VersionCase{9, "L1", 1.0f, false},
                                           VersionCase{10, "L1", 1.0f, true}));

// Each stream holds a version number and nothing more, so the message tells which check refused
// it: version 10 is fine but comes with level type 1, version 5 comes with the accepted type 2.
TEST_F(LevelFileTest, RefusedTypesAndVersions) {
  MemoryStream s;
  s.WriteU32(10);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Level::Create(&engine, &s, 1, nullptr, nullptr), nullptr);
  MemoryStream old;
  old.WriteU32(5);
  EXPECT_EQ(Load(&old), nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unsupported level type: 1\n"), std::string::npos);
  EXPECT_NE(err.find("Version < 6 is not supported\n"), std::string::npos);
}

TEST_F(LevelFileTest, UnknownAndBrokenObjectsAreSkippedAlone) {
  ::testing::internal::CaptureStderr();
  // Of the five records two survive. The first loads; 4242 belongs to no factory; the third is
  // made but its load fails; the fourth takes the name "dup" that the third gave up; the last
  // one's JSON ends too early.
  std::unique_ptr<Level> l = LoadVersion(
      10, {{{9001, "", "{\"value\":1}"},
            {4242, "", "{}"},
            {9001, "dup", "{\"fail\":true}"},
            {9001, "dup", "{\"value\":3}"},
            {9001, "", "{\"value\":"}}});
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(l);
  EXPECT_NE(err.find("Cannot create object with id=4242\n"), std::string::npos);
  EXPECT_NE(err.find("Cannot load data for id=9001, data={\"name\":\"dup\",\"fail\":true}\n"),
            std::string::npos);
  EXPECT_NE(err.find("data={\"value\":\n"), std::string::npos);
  // The failed object's name was freed, so the next holder of it registered.
  Probe* dup = static_cast<Probe*>(l->GetNamedObject("dup"));
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->value, 3);
  EXPECT_EQ(l->GetLayerObjects(0)->GetObjects().size(), 2u);
  // The broken objects were deleted, not just left out of the layer.
  EXPECT_EQ(Probe::alive, 2);
}

TEST_F(LevelFileTest, SaveThenCreateKeepsStaticObjectsAndTheInitialCamera) {
  std::unique_ptr<Level> l = LoadVersion(
      8, {{{9001, "keep", "{\"value\":5,\"z\":1.25}"}}, {}, {{9001, "", "{}"}}});
  ASSERT_TRUE(l);
  // Moves the current camera away from the file's x of 3. Save has to write the initial camera, so
  // the 99 must not come back.
  CameraInfo moved = l->GetCameraInfo();
  moved.x = 99;
  l->SetCameraInfo(moved);
  Probe* runtime = new Probe();
  runtime->value = 77;
  l->AddObject(runtime, 1, -1);
  // An added object waits in a queue until this call. With the probe really in layer 1, the empty
  // layer after reloading shows that Save skips objects that are not static.
  l->ProcessAddedList();

  MemoryStream saved;
  l->Save(&saved);
  saved.ResetReader();
  // Takes the level type off the front, which leaves the reader at the version number, where Load
  // starts.
  ASSERT_EQ(saved.ReadU32(), 2u);
  std::unique_ptr<Level> back(Load(&saved));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetCameraInfo().x, 3.0f);
  EXPECT_EQ(back->GetCameraInfo().fov, 60.0f);
  EXPECT_EQ(back->GetLayerData(1).name, "L1");
  EXPECT_EQ(back->GetLayerData(2).disp_scale, 1.5f);
  EXPECT_EQ(back->GetGrid().origin.y, -2.0f);
  EXPECT_EQ(back->GetInitVars().GetVariableI("lives"), 3);
  Probe* keep = static_cast<Probe*>(back->GetNamedObject("keep"));
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->value, 5);
  EXPECT_EQ(keep->z, 1.25f);
  EXPECT_TRUE(back->GetLayerObjects(1)->GetObjects().empty());
  EXPECT_EQ(back->GetLayerObjects(2)->GetObjects().size(), 1u);
}

// A file that did not come through the compiler: a camera, grid, number variable or scale that
// is no number keeps its default instead of spreading into every view or script reading it.
TEST_F(LevelFileTest, NumbersThatAreNotFiniteKeepTheirDefaults) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Only these fields are spoiled; camera y is a good 7 between bad neighbours, to show that one
  // bad number does not reset the whole camera.
  LevelHeader h;
  h.camera.x = nan;
  h.camera.y = 7;
  h.camera.z_far = -inf;
  h.grid.step = inf;
  MemoryStream s;
  s.WriteU32(10);
  s.WriteU32(2);
  WriteLevelHeader(&s, h);
  MapDictionary vars;
  vars.SetVariable("speed", nan);
  vars.SetVariable("far", -inf);
  vars.SetVariable("line\nforged", inf);
  // A name of 100 bytes, to be cut at 64 in the message, as the newline in the name before it has
  // to be escaped to keep one problem on one line.
  vars.SetVariable(std::string(100, 'n').c_str(), nan);
  vars.SetVariable("fine", 2.5f);
  vars.SetVariable("count", 4);
  vars.SetVariable("text", std::string("nan"));
  vars.ToStream(&s);
  // Two layers without objects: -1 ends a layer's object list. Layer 0 falls back to scale 1,
  // layer 1 keeps its 2.
  for (float scale : {nan, 2.0f}) {
    s.WriteF32(scale);
    s.WriteStr("L");
    s.WriteI32(-1);
  }
  ::testing::internal::CaptureStderr();
  std::unique_ptr<Level> l(Load(&s));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->GetCameraInfo().x, 0.0f);
  EXPECT_EQ(l->GetCameraInfo().y, 7.0f);
  EXPECT_EQ(l->GetInitialCamera().z_far, CameraInfo().z_far);
  EXPECT_EQ(l->GetGrid().step, 1.0f);
  EXPECT_EQ(l->GetLayerData(0).disp_scale, 1.0f);
  EXPECT_EQ(l->GetLayerData(1).disp_scale, 2.0f);
  // A variable with a bad number is still defined, with the value 0, so a script that asks for it
  // finds it.
  for (const char* name : {"speed", "far", "line\nforged"}) {
    EXPECT_TRUE(engine.IsDefined(name)) << name;
    EXPECT_EQ(engine.GetVariableF(name), 0.0f) << name;
  }
  EXPECT_EQ(engine.GetVariableF("fine"), 2.5f);
  EXPECT_EQ(engine.GetVariableI("count"), 4);
  EXPECT_EQ(engine.GetVariableS("text"), "nan");
  // Compares the whole log, so "fine", "count" and the string "nan" must cause no line. The
  // variables come out sorted by name, not in the order they were set.
  EXPECT_EQ(err,
            "Level file: camera x is not finite (nan); it keeps its default\n"
            "Level file: camera z_far is not finite (-inf); it keeps its default\n"
            "Level file: grid step is not finite (inf); it keeps its default\n"
            "Level file: variable \"far\" is not finite (-inf); it keeps its default\n"
            "Level file: variable \"line\\nforged\" is not finite (inf); it keeps its default\n"
            "Level file: variable \"" + std::string(64, 'n') + "...[cut at byte 64]\" is not finite (nan); it keeps its default\n"
            "Level file: variable \"speed\" is not finite (nan); it keeps its default\n"
            "Level file: layer 0 scale is not finite (nan); it keeps its default\n");
}

// A level holds at most kMaxLayers layers and kMaxObjects objects: a file that has more is
// refused whole, the layer count before anything after it is read, and leaves nothing behind.
TEST_F(LevelFileTest, AFileHoldingMoreThanALevelHoldsIsRefused) {
  struct Case {
    const char* what;
    uint32_t layers;      // empty ones, after those holding the objects
    size_t objects;       // over two layers
    const char* refusal;  // "" to load
  } cases[] = {
      {"the most layers", kMaxLayers, 0, ""},
      {"a layer more", kMaxLayers + 1, 0, "257 layers, more than a level holds (256)"},
      {"a count that is no count", 0xFFFFFFFFu, 0, "4294967295 layers, more than a level holds (256)"},
      {"the most objects", 2, kMaxObjects, ""},
      {"an object more", 2, kMaxObjects + 1, "more than 65536 objects, the most a level holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream s;
    s.WriteU32(kLevelVersion);
    s.WriteU32(c.layers);
    WriteLevelHeader(&s, LevelHeader());
    MapDictionary().ToStream(&s);
    // The objects' layers in full; of a count beyond what the level holds, a few layers only.
    for (uint32_t i = 0; i < std::min<uint32_t>(c.layers, kMaxLayers + 1); ++i) {
      s.WriteF32(1);
      s.WriteStr("L");
      // Deals the objects out alternately: layer 0 takes the even k, layer 1 the odd ones. For
      // 65537 objects that is 32769 and 32768, so neither layer alone passes the limit and only a
      // count over the whole level can refuse the file. From layer 2 on, k starts at the end and
      // nothing is written.
      for (size_t k = i < 2 ? i : c.objects; k < c.objects; k += 2) {
        s.WriteI32(9001);
        s.WriteStr("{}");
      }
      s.WriteI32(-1);
    }
    std::string failure;
    // The last argument receives the reason for a refusal, which is compared below in full.
    std::unique_ptr<Level> l(Level::Create(&engine, &s, 2, nullptr, nullptr, &failure));
    if (*c.refusal) {
      EXPECT_EQ(l, nullptr);
      EXPECT_EQ(failure, std::string("damaged file: ") + c.refusal);
      EXPECT_EQ(Probe::alive, 0);
      continue;
    }
    ASSERT_NE(l, nullptr) << failure;
    EXPECT_EQ(l->GetLayerCount(), c.layers);
    // The level dies at the end of each turn, so the next case counts its probes from 0 again.
    EXPECT_EQ(size_t(Probe::alive), c.objects);
  }
}

TEST_F(LevelFileTest, DamagedFilesFailCleanly) {
  // Claims 2147483647 layers and then ends.
  MemoryStream absurd;
  absurd.WriteU32(10);
  absurd.WriteU32(0x7FFFFFFF);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Load(&absurd), nullptr);

  std::unique_ptr<MemoryStream> whole(
      WriteFile(10, {{{9001, "a", "{\"value\":1}"}, {9001, "", "{}"}}, {}}));
  // A reference into the stream's own buffer, so "whole" has to outlive the loop.
  const std::vector<uint8_t>& bytes = whole->Data();
  // Every cut after the layer count: a clean refusal, and no object left behind.
  for (uint32_t n = 8; n < bytes.size(); ++n) {
    std::unique_ptr<MemoryStream> cut(MemoryStream::FromBuffer(bytes.data(), n));
    EXPECT_EQ(Load(cut.get()), nullptr) << n;
    EXPECT_EQ(Probe::alive, 0) << n;
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Damaged level file: layer 0 is missing\n"), std::string::npos);
  EXPECT_NE(err.find("Damaged level file: layer 1 is cut short\n"), std::string::npos);
  EXPECT_FALSE(engine.IsDefined("lives"));  // nothing of a damaged file reaches the engine
}

}  // namespace
}  // namespace Zarnith

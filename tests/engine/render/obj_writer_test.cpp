/*
 * Checks the OBJ export from triangles in memory to files on disk. Triangles go into an ObjWriter,
 * whose vertices and faces are inspected directly or saved as an .obj and .mtl pair. Saved files
 * are compared as text and also parsed by a separate Python script, so an error in the writer's
 * idea of the format cannot confirm itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/filesystem.h"
#include "engine/render/obj_writer.h"

namespace Zarnith {
namespace {

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The summary line of the independent reader in obj_check.py.
std::string CheckWithReader(const std::string& obj_path) {
  // Error output is merged into the result, so a script failure appears in the failed comparison.
  std::string cmd = std::string("python3 " ZN_RENDER_TEST_DIR "/obj_check.py ") + obj_path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[1024] = {};
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

TEST(ObjWriter, NumbersCornersThirdFirstAndMergesCloseOnes) {
  ObjWriter w;
  w.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, ColorRed);
  w.AddTriangle({1.0005f, 0, 0}, {1, 1, 0}, {0, 1.0009f, 0}, ColorRed);
  ASSERT_EQ(w.Vertices().size(), 4u);
  const auto& f = w.Faces();
  EXPECT_EQ((std::vector<uint32_t>{f[0].v1, f[0].v2, f[0].v3}), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ((std::vector<uint32_t>{f[1].v1, f[1].v2, f[1].v3}), (std::vector<uint32_t>{2, 4, 1}));
}

TEST(ObjWriter, SavesGroupedFacesAndMaterialsAnIndependentReaderAccepts) {
  ObjWriter w;
  const VIColor half_blue{0, 0, 255, 128};
  // Alternating colours force faces to be regrouped by material. Shared corners leave 5 + 4 = 9
  // vertices for 4 faces.
  for (int i = 0; i < 4; ++i) {
    float x = float(i);
    w.AddTriangle({x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, i % 2 ? half_blue : ColorRed);
  }
  FileSystemOS fs;
  ASSERT_TRUE(w.Save("level", &fs));

  std::string obj = ReadFile("level.obj");
  // Finding the text at position 0 makes this a prefix check.
  EXPECT_EQ(obj.rfind("# Generated with Zarnith Welmod\nmtllib level.mtl\nv ", 0), 0u) << obj;
  EXPECT_NE(obj.find("v 1.000000 0.000000 0.000000\n"), std::string::npos);
  EXPECT_EQ(ReadFile("level.mtl"),
            "newmtl m2\nKd 0.000 0.000 1.000\nd 0.502\n"
            "newmtl m1\nKd 1.000 0.000 0.000\nd 1.000\n");
  EXPECT_EQ(CheckWithReader("level.obj"), "9 4 m1,m2 level.mtl m2:0.000,0.000,1.000:0.502 m1:1.000,0.000,0.000:1.000 0\n");
}

TEST(ObjWriter, ReportsAnUnwritableTarget) {
  ObjWriter w;
  w.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, ColorRed);
  FileSystemOS fs;
  // Saving must report failure when the directory does not exist.
  EXPECT_FALSE(w.Save("no/such/dir/level", &fs));
}

}  // namespace
}  // namespace Zarnith

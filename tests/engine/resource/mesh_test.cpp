/*
 * Checks the text formats of meshes, animated meshes and wires together with the functions that
 * draw them. Parse turns a short text into an object, a draw function sends it to a
 * RecordingRenderer, and the recorded corners are compared with values worked out by hand. The
 * last test feeds broken texts to the same readers and expects no object, then shows that similar
 * correct ones load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/draw.h"
#include "engine/resource/mesh.h"
#include "engine/resource/tokens.h"
#include "tests/engine/resource/resource_fakes.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

template <class T>
std::unique_ptr<T> Parse(const std::string& text) {
  // The reader works on the bytes of text itself, so the object must be built while text exists.
  // An empty pointer means that Create refused the input.
  TokenReader in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return std::unique_ptr<T>(T::Create(in));
}

// Four vertices, two uvs, two texture groups.
const char* const kTwoGroups =
    "4  0 0 0  1 0 0  0 1 0  1 1 0\n"
    "2  0 0  1 1\n"
    "2  \"a.png\" 1  0 0 1 1 2 0\n"
    "   \"b.png\" 1  1 1 3 1 2 0\n";

// One vertex at the origin on a triangle, for skinning tests.
const char* const kPointBody = "1 0 0 0  1 0 0  1 \"a.png\" 1  0 0 0 0 0 0\n";

// A matrix that translates by (x, y, 0).
std::string Move(float x, float y) {
  // A matrix in these files is twelve numbers: nine for the 3 by 3 part, here the identity, then
  // the shift.
  return "1 0 0 0 1 0 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
}
const std::string kIdentity = Move(0, 0);

TEST_F(ResourceTest, MeshDrawsTransformedVerticesTexturePerGroup) {
  InitManager();
  auto mesh = Parse<ZNMesh>(kTwoGroups);
  ASSERT_TRUE(mesh);
  RecordingRenderer r;
  const VIColor colour(10, 20, 30, 40);
  // The left factor acts first, so a vertex is scaled and then moved: vertex 3 goes from (1, 1, 0)
  // to (2, 3, 0) and on to (7, 3, -1). In the other order the shift of 5 would be doubled too.
  RenderMesh(&r, mesh.get(), znMatrix44::Scale({2, 3, 1}) * znMatrix44::Translate({5, 0, -1}), colour);
  ASSERT_EQ(r.calls.size(), 4u);
  const uint32_t a = mgr().GetResId("a.png", ZNRESCLASS_TEXTURE), b = mgr().GetResId("b.png", ZNRESCLASS_TEXTURE);
  EXPECT_EQ(r.calls[0].kind, Kind::kSetTexture);
  EXPECT_EQ(r.calls[0].id, a);
  EXPECT_EQ(r.calls[2].kind, Kind::kSetTexture);
  EXPECT_EQ(r.calls[2].id, b);
  const RecordingRenderer::Call& second = r.calls[3];
  ASSERT_EQ(second.kind, Kind::kTriangleTex);
  // Corners of the second triangle: vertices 1, 3, 2 with uvs 1, 1, 0.
  const float expect[3][5] = {{7, 0, -1, 1, 1}, {7, 3, -1, 1, 1}, {5, 3, -1, 0, 0}};
  for (int k = 0; k < 3; ++k) {
    const VertexCT& v = second.v[size_t(k)];
    EXPECT_FLOAT_EQ(v.x, expect[k][0]);
    EXPECT_FLOAT_EQ(v.y, expect[k][1]);
    EXPECT_FLOAT_EQ(v.z, expect[k][2]);
    EXPECT_FLOAT_EQ(v.u, expect[k][3]);
    EXPECT_FLOAT_EQ(v.v, expect[k][4]);
    EXPECT_EQ(v.color, colour);
  }
}

TEST_F(ResourceTest, AnimatedMeshPicksTheFrameOfTheTime) {
  InitManager();
  // Action 0: four frames moving the vertex to x = frame; action 1: one frame at x = 100.
  std::string text = std::string(kPointBody) + "1  1 1 0 1\n" + kIdentity + "2  4 " + Move(0, 0) + Move(1, 0) +
                     Move(2, 0) + Move(3, 0) + "1 " + Move(100, 0);
  // After the bone and its matrix the text gives the action count, 2, and then for each action its
  // frame count and one matrix per frame.
  auto mesh = Parse<ZNAnimMesh>(text);
  ASSERT_TRUE(mesh);
  // The frame is the time rounded down and wrapped into the frame count: with four frames, -0.5
  // goes to -1 and so to frame 3, and -4.5 goes to -5 and also to 3. With a single frame the time
  // does not matter. Action numbers out of range, 7 and -1 here, play action 0.
  struct Case {
    int action;
    float time;
    float x;
  } cases[] = {
      {0, 2.9f, 2}, {0, -0.5f, 3}, {0, 4.0f, 0}, {0, -4.5f, 3}, {1, 7.3f, 100}, {7, 1.0f, 1}, {-1, 3.0f, 3},
  };
  for (const Case& c : cases) {
    RecordingRenderer r;
    RenderAMesh(&r, mesh.get(), znMatrix44(), c.action, c.time);
    auto tris = r.Of(Kind::kTriangleTex);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_FLOAT_EQ(tris[0].v[0].x, c.x) << "action " << c.action << " time " << c.time;
    EXPECT_EQ(tris[0].v[0].color, VIColor(255, 255, 255));
  }
}

TEST_F(ResourceTest, VertexWeightedByTwoBonesLandsHalfway) {
  InitManager();
  // Bone 0 moves the vertex to (2, 0), bone 1 to (0, 4); each weighs 0.5. The model matrix
  // then moves everything by (10, 0).
  std::string text = std::string(kPointBody) + "2  1 1 0 0.5  0 1 1 0 0.5\n" + kIdentity + kIdentity + "1 1 " +
                     Move(2, 0) + Move(0, 4);
  // 0.5 * (2, 0) + 0.5 * (0, 4) is (1, 2), and the model matrix makes it (11, 2). Bone 1 has bone
  // 0 as its parent, yet its frame matrix is used as it stands; chained to the parent's, it would
  // bring x to 12.
  auto mesh = Parse<ZNAnimMesh>(text);
  ASSERT_TRUE(mesh);
  RecordingRenderer r;
  RenderAMesh(&r, mesh.get(), znMatrix44::Translate({10, 0, 0}), 0, 0);
  auto tris = r.Of(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_FLOAT_EQ(tris[0].v[0].x, 11);
  EXPECT_FLOAT_EQ(tris[0].v[0].y, 2);
}

// Four sides, each drawn base to side and side to tip, in the bone's own frame scaled by its
// length and then moved by the matrix.
TEST_F(ResourceTest, BoneDrawsFourSidesFromBaseToTip) {
  RecordingRenderer r;
  RenderBone(&r, znMatrix44::Translate({10, 0, 0}), 2);
  auto lines = r.Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 8u);
  const VIColor base(127, 127, 255), side(0, 0, 255), tip(0, 0, 150);
  // These are the x and z offsets of the side points. Length 2 puts them 0.2 * 2 = 0.4 off the
  // axis and 0.4 above the base, with the tip at height 2.
  const float sides[4][2] = {{0.4f, 0.4f}, {0.4f, -0.4f}, {-0.4f, -0.4f}, {-0.4f, 0.4f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RecordingRenderer::Call &up = lines[size_t(2 * i)], &down = lines[size_t(2 * i + 1)];
    const float expect[4][3] = {{10, 0, 0}, {10 + sides[i][0], 0.4f, sides[i][1]}, {10 + sides[i][0], 0.4f, sides[i][1]},
                                {10, 2, 0}};
    const VertexCT* got[4] = {&up.v[0], &up.v[1], &down.v[0], &down.v[1]};
    const VIColor colours[4] = {base, side, side, tip};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(got[k]->x, expect[k][0]);
      EXPECT_FLOAT_EQ(got[k]->y, expect[k][1]);
      EXPECT_FLOAT_EQ(got[k]->z, expect[k][2]);
      EXPECT_EQ(got[k]->color, colours[k]);
    }
  }
}

TEST_F(ResourceTest, WireDrawsEachEdgeOffset) {
  InitManager();
  // The leading number marks the format, and a different one is refused in the test below. Then
  // come 3 vertices and 2 edges, 0 to 1 and 2 to 1.
  auto wire = Parse<ZNWire>("2050818048 3  0 0 0  1 0 0  0 2 0  2  0 1  2 1");
  ASSERT_TRUE(wire);
  RecordingRenderer r;
  const VIColor colour(1, 2, 3);
  RenderWire(&r, wire.get(), {10, 20, 30}, colour);
  auto lines = r.Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 2u);
  // The second edge runs from (0, 2, 0) to (1, 0, 0), so with the offset it goes from (10, 22, 30)
  // to (11, 20, 30).
  EXPECT_FLOAT_EQ(lines[1].v[0].y, 22);
  EXPECT_FLOAT_EQ(lines[1].v[1].x, 11);
  EXPECT_FLOAT_EQ(lines[1].v[1].z, 30);
  EXPECT_EQ(lines[1].v[0].color, colour);
}

// Malformed files fail the load instead of stopping the program or allocating wildly.
TEST_F(ResourceTest, MalformedGeometryIsRefused) {
  InitManager();
  const std::string body = kPointBody;
  // One bone without weights, complete up to its actions, so the cases built on it go wrong only
  // in the part they add.
  const std::string skin = body + "1 1 0 " + kIdentity;
  // In the parent case, bone 1 names itself as its parent, but a parent must have a smaller index
  // than its bone. Counts are held against the data that follows, so a huge one is refused even
  // though it is a valid number.
  struct Case {
    const char* what;
    int kind;  // 0 mesh, 1 animated mesh, 2 wire
    std::string text;
  } cases[] = {
      {"empty", 0, ""},
      {"negative vertex count", 0, "-1 0 0"},
      {"vertex count beyond the data", 0, "1000000000 0 0 0"},
      {"truncated vertex", 0, "1 0 0"},
      {"bad float", 0, "1 0 0 1,5 0 0"},
      {"negative texture count", 0, "0 0 -1"},
      {"group without triangles", 0, "1 0 0 0 1 0 0 1 \"a.png\" 0"},
      {"vertex index out of range", 0, "1 0 0 0 1 0 0 1 \"a.png\" 1 0 0 1 0 0 0"},
      {"uv index negative", 0, "1 0 0 0 1 0 0 1 \"a.png\" 1 0 0 0 -1 0 0"},
      {"unterminated name", 0, "1 0 0 0 1 0 0 1 \"a.png 1 0 0 0 0 0 0"},
      {"negative bone count", 1, body + "-1"},
      {"bone count beyond the data", 1, body + "2000"},
      {"parent not before the bone", 1, body + "2 1 0 1 1 0 " + kIdentity + kIdentity + "1 1 " + kIdentity + kIdentity},
      {"weight on a missing vertex", 1, body + "1 1 1 1 0.5 " + kIdentity + "1 1 " + kIdentity},
      {"no actions", 1, skin + "0"},
      {"action without frames", 1, skin + "1 0"},
      {"frames beyond the data", 1, skin + "1 100000 " + kIdentity},
      {"truncated pose", 1, skin + "1 1 1 0 0"},
      // Frames without bones hold no numbers: only a cap keeps them from filling memory.
      {"boneless frames beyond any use", 1, body + "0 1 30000000"},
      {"boneless frames of all actions beyond any use", 1, body + "0 3 600000 600000 1"},
      {"wrong magic", 2, "2050818049 0 0"},
      {"edge beyond the vertices", 2, "2050818048 1 0 0 0 1 0 1"},
      {"edge count beyond the data", 2, "2050818048 0 4000000000"},
      {"negative vertex count", 2, "2050818048 -1 0"},
  };
  for (const Case& c : cases) {
    // The parsed object is a temporary that is freed at once; only whether there was one is kept.
    bool loaded = c.kind == 0 ? bool(Parse<ZNMesh>(c.text)) : c.kind == 1 ? bool(Parse<ZNAnimMesh>(c.text))
                                                                         : bool(Parse<ZNWire>(c.text));
    EXPECT_FALSE(loaded) << c.what;
  }
  // The well-formed neighbours of those files load.
  EXPECT_TRUE(Parse<ZNMesh>("0 0 0"));
  EXPECT_TRUE(Parse<ZNAnimMesh>(skin + "1 1 " + kIdentity));
  // Without bones the frames carry no matrices, so the text ends after the frame counts 3 and 1.
  // Their small total is within the cap that refuses 600000 + 600000 + 1 above.
  EXPECT_TRUE(Parse<ZNAnimMesh>(body + "0 2 3 1"));
  EXPECT_TRUE(Parse<ZNWire>("2050818048 1 0 0 0 1 0 0"));
}

}  // namespace
}  // namespace Zarnith

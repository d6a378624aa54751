/*
 * Checks the camera limit volume without a level: fields go in through Load as JSON, and the
 * rectangles, mask, camera type and corner nodes are read back. GetRect is the trigger rectangle
 * and GetLimitsRect is that rectangle with each side moved by its offset, so tests that reshape or
 * move the first also check that the second follows. The last test covers how this class and the
 * camera controller refuse numbers that are not finite.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testbed/basicgameobjects/camera.h"

namespace Zarnith {
namespace {

std::unique_ptr<GOCameraLimits> Limits(const std::string& json) {
  auto limits = std::make_unique<GOCameraLimits>();
  // A failed load is reported but does not end the test; the object is returned either way.
  EXPECT_TRUE(limits->Load(json.c_str(), false)) << json;
  return limits;
}

void ExpectBox(const AABB2& box, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(box.min.x, x0);
  EXPECT_FLOAT_EQ(box.min.y, y0);
  EXPECT_FLOAT_EQ(box.max.x, x1);
  EXPECT_FLOAT_EQ(box.max.y, y1);
}

TEST(CameraLimits, ReversedExtentsAreStoredSwappedAndOffsetsKeepTheirFields) {
  auto limits = Limits(R"({"xmin": 5, "xmax": -5, "ymin": 3, "ymax": -1,
                           "xmin_offset": 1, "xmax_offset": -2, "ymin_offset": 0.5, "ymax_offset": 4})");
  ExpectBox(limits->GetRect(), -5, -1, 5, 3);
  // "xmin_offset" now moves the new left edge.
  ExpectBox(limits->GetLimitsRect(), -4, -0.5f, 3, 7);
  // The bounds enclose both rectangles: 5 and not 3 on the right, 7 and not 3 at the top.
  ExpectBox(limits->GetAABB(), -5, -1, 5, 7);
}

TEST(CameraLimits, MaskHasABitPerFlaggedSide) {
  // Flagged sides add up, left 1 and up 8 giving 9, while the type stays out of the mask.
  struct Case {
    const char* json;
    uint32_t mask;
  } cases[] = {
      {"{}", 0},
      {R"({"left": true})", 1},
      {R"({"right": true})", 2},
      {R"({"down": true})", 4},
      {R"({"up": true})", 8},
      {R"({"left": true, "up": true, "type": 2})", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(Limits(c.json)->GetMask(), c.mask) << c.json;
  EXPECT_EQ(Limits(R"({"type": 2})")->GetCamType(), 2u);
}

// A move with four nodes takes the bounds of them all, selected or not: in the first case x1 is 6
// from the unselected second node. A corner dragged past its opposite therefore still gives an
// ordered rectangle. The other node counts change nothing. A delete goes by the selection: with
// one corner left out it does nothing.
TEST(CameraLimits, CornerNodesReshapeAnUprightRectangle) {
  struct Case {
    const char* name;
    std::vector<ObjNode> nodes;
    std::vector<bool> selection;
    NodeOperation op;
    uint32_t result;
    float x0, y0, x1, y1;  // the trigger rectangle afterwards
  } cases[] = {
      {"move one corner", {{0, 0}, {6, 0}, {0, 4}, {5, 5}}, {false, false, false, true}, kNodeMove,
       kNodesMoved, 0, 0, 6, 5},
      {"drag a corner past the opposite one", {{9, 7}, {4, 0}, {0, 4}, {4, 4}}, {true, false, false, false},
       kNodeMove, kNodesMoved, 0, 0, 9, 7},
      {"three nodes", {{1, 1}, {2, 2}, {3, 3}}, {true, true, true, true}, kNodeMove, kNodesUnchanged, 0, 0, 4, 4},
      {"five nodes", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {true, true, true, true}, kNodeMove,
       kNodesUnchanged, 0, 0, 4, 4},
      {"no nodes", {}, {}, kNodeMove, kNodesUnchanged, 0, 0, 4, 4},
      {"delete every node", {}, {true, true, true, true}, kNodeDelete, kNodesDeleteObject, 0, 0, 4, 4},
      {"delete some nodes", {}, {true, false, true, true}, kNodeDelete, kNodesUnchanged, 0, 0, 4, 4},
      {"split", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {true, true, true, true}, kNodeSplit, kNodesUnchanged, 0, 0, 4,
       4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto limits = Limits(R"({"xmin": 0, "xmax": 4, "ymin": 0, "ymax": 4, "xmax_offset": 1})");
    EXPECT_EQ(limits->SetObjNodes(c.nodes, c.selection, c.op), c.result);
    ExpectBox(limits->GetRect(), c.x0, c.y0, c.x1, c.y1);
    // The offset of 1 stays relative to the right side, wherever that side now is.
    EXPECT_FLOAT_EQ(limits->GetLimitsRect().max.x, c.x1 + 1);
  }
}

TEST(CameraLimits, NodesAreTheCornersAndMovingCarriesTheLimits) {
  auto limits = Limits(R"({"xmin": -1, "xmax": 3, "ymin": 2, "ymax": 5, "ymin_offset": -1})");
  std::vector<ObjNode> nodes = limits->GetObjNodes();
  ASSERT_EQ(nodes.size(), 4u);
  // x runs fastest: lower left, lower right, upper left, upper right.
  const float expected[4][2] = {{-1, 2}, {3, 2}, {-1, 5}, {3, 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(nodes[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(nodes[i].y, expected[i][1]);
  }
  limits->Translate({10, -2});
  ExpectBox(limits->GetRect(), 9, 0, 13, 3);
  // The lower side moves to 2 - 2 = 0, and its offset of -1 puts the limit at -1.
  ExpectBox(limits->GetLimitsRect(), 9, -1, 13, 3);
}

// NaN or an infinity in level data would reach the camera and the engine's "cam": the field
// keeps its default.
TEST(CameraObjects, RefuseFieldsThatAreNoFiniteNumber) {
  struct Case {
    bool limits;
    const char* json;
    const char* line;
  } cases[] = {
      {true, R"({"xmax": NaN})", "GOCameraLimits: field xmax is not finite (NaN); it keeps its default\n"},
      {true, R"({"ymin_offset": -Infinity})",
       "GOCameraLimits: field ymin_offset is not finite (-Infinity); it keeps its default\n"},
      {false, R"({"dampX": Infinity})",
       "GOCameraController: field dampX is not finite (Infinity); it keeps its default\n"},
      {false, R"({"velY": NaN})", "GOCameraController: field velY is not finite (NaN); it keeps its default\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GameObject> go;
    if (c.limits)
      go = std::make_unique<GOCameraLimits>();
    else
      go = std::make_unique<GOCameraController>();
    testing::internal::CaptureStderr();
    // A refused field does not fail the load; the message on stderr is what tells of it.
    EXPECT_TRUE(go->Load(c.json, false)) << c.json;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.line), std::string::npos) << c.json;
  }
  // Size is no reason to refuse: 1e30 is large but finite.
  EXPECT_TRUE(GOCameraController().Load(R"({"dampX": 1e30})", false));
}

}  // namespace
}  // namespace Zarnith

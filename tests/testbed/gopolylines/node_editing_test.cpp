// An editing host's node operations on a polyline that lies in a running level, with an
// editor that takes the pieces of a split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/records.h"
#include "engine/object/factory.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"
#include "tests/testbed/gopolylines/polyline_fixture.h"

namespace Zarnith {
namespace {

using Nodes = std::vector<gePolylineNode>;

// Refuses to load with fewer than three nodes, so the short pieces of its splits fail.
class StubbornPolyline : public GOPolyline {
 public:
  // The table names this id for the case of a piece that fails, and the same id must come back
  // from the pieces' GetId, so it has to stay clear of the ids that GOFactoryWelmio serves.
  static constexpr int kTypeId = 5199;
  int GetId() override { return kTypeId; }
  // The polyline's own check runs first, then the count. Splitting kLine5 at nodes 2 and 3 gives
  // pieces of 3, 2 and 2 nodes, so the first one loads and the second is refused. That is the
  // order in which a half-finished split would show up as a piece already handed over.
  bool InitStatic() override { return GOPolylineBase::InitStatic() && nodes.size() >= 3; }
};

// Answers null for ids other than its own, which lets it stand beside the regular factory in one
// level.
class StubbornFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override {
    return id == StubbornPolyline::kTypeId ? new StubbornPolyline : nullptr;
  }
  std::vector<int> GetIds() override { return {StubbornPolyline::kTypeId}; }
};

// The list is a function-local static because TakePiece is a plain function with no context
// argument: it and the test body need a place they can both reach. It outlives a case, so Editor
// has to empty it.
std::vector<GameObject*>& Handed() {
  static std::vector<GameObject*> handed;
  return handed;
}
void TakePiece(GameObject* go) { Handed().push_back(go); }

// The editor's callback, for one case.
struct Editor {
  // Emptying the list keeps the pieces of an earlier case out of this one's count. With `on` false
  // the callback stays null, which is how the table asks for a split that nobody takes.
  explicit Editor(bool on) {
    Handed().clear();
    Level::obj_adder_callback = on ? TakePiece : nullptr;
  }
  // The callback is static to Level, so it would stay set for later cases and tests. A destructor
  // also covers the early return of a failed ASSERT.
  ~Editor() { Level::obj_adder_callback = nullptr; }
};

// A node whose third member carries a size to copy.
ObjNode Sized(float x, float y, float r) {
  ObjNode n{x, y, 0};
  // The bits of the float are copied, not its value converted: Sized(10, 0, 8) leaves the bit
  // pattern of 8.0f in flags, not the integer 8. memcpy does this without breaking the aliasing
  // rules.
  std::memcpy(&n.flags, &r, sizeof r);
  return n;
}

// Takes the corner points and ignores the rounding. That agrees with the polyline's own box as
// long as no rounded corner is the sole point at an extreme. Size 8 at (10, 0) on the square still
// leaves (2, 0) on the lower edge and (10, 8) on the right one.
AABB2 BoxOf(const Nodes& nodes) {
  AABB2 box = AABB2::Empty();
  for (const gePolylineNode& n : nodes) box.Add(GOPolylineBase::NodePos(n));
  return box;
}

// The size check is an ASSERT because the loop indexes both lists. It returns from this helper and
// not from the caller, which goes on with its other checks.
void ExpectNodes(const Nodes& got, const Nodes& want, bool sizes) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "node " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "node " << i;
    if (sizes) {
      EXPECT_NEAR(got[i].r, want[i].r, 1e-4f) << "node " << i;
    }
  }
}

const Nodes kLine3 = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
// A staircase: a selection index maps to one step of it, and a slanted line can cross three of its
// four edges.
const Nodes kLine5 = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 20, 0}};
// Closed by repeating the first node, so four corners take five entries, and a selection needs
// five flags too.
const Nodes kSquareNodes = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
// A loop whose nodes 1 and 4 nearly meet.
const Nodes kPinched = {{0, 0, 0},  {10, 0, 0},          {20, 0, 0}, {15, 10, 0},
                        {10.004f, 0.003f, 0}, {5, -10, 0}, {0, 0, 0}};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each case gets its own level, applies one operation through SetObjNodes, and then checks the
// result code, the nodes, the selection, the rebuilt outline and the pieces handed to the editor.
TEST(NodeEditing, OperationsOnAPolylineInALevel) {
  struct Case {
    const char* what;
    Nodes start;
    // One flag per node. In the copy case node 1 alone is selected: it takes size 8, and the zero
    // given for node 2 is not applied. Node 2 still drops from 5 to 2, because the edge between
    // them is 10 long and 8 + 2 uses it up.
    std::vector<bool> sel;
    NodeOperation op;
    // What this holds depends on the operation: a position per node for a move, two end points for
    // a cut, one point for an insertion, a size per node for a copy, nothing for deleting and
    // splitting. The cut from (5, 5) to (25, 15) climbs 1 for every 2 across, so it meets x = 10
    // at 7.5, y = 10 at 15 and x = 20 at 12.5.
    std::vector<ObjNode> given;
    uint32_t result;
    Nodes after;  // empty: the polyline is unchanged
    // Compared when `after` is filled in; otherwise the selection must equal the one passed in.
    std::vector<bool> sel_after;
    // In the order in which they are handed over. A closed shape cut at two nodes gives two loops,
    // both of which get the chord: the square cut at 0 and 2 becomes 0-1-2-0 and 0-2-3-0. Left
    // empty, it demands that no piece was handed over at all.
    std::vector<Nodes> pieces;
    int id = GOPolyline::kTypeId;
    bool editor = true;
  } cases[] = {
      {"moving a node onto its neighbour merges them and keeps the selection", kLine3,
       {false, false, true}, kNodeMove, {{0, 0}, {5, 0}, {5.005f, 0}}, kNodesMoved,
       {{0, 0, 0}, {5, 0, 0}}, {false, true}, {}},
      {"a move that leaves one node", {{0, 0, 0}, {5, 0, 0}}, {false, true}, kNodeMove,
       {{0, 0}, {0.005f, 0}}, kNodesDeleteObject, {}, {}, {}},
      {"deleting a node", kLine5, {false, false, true, false, false}, kNodeDelete, {},
       kNodesMoved, {{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {20, 20, 0}},
       {false, false, false, false}, {}},
      {"deleting all but one node", kLine3, {true, true, false}, kNodeDelete, {},
       kNodesDeleteObject, {}, {}, {}},
      {"a cut puts a selected sharp node on every edge it crosses", kLine5,
       {false, false, false, false, false}, kNodeCut, {{5, 5}, {25, 15}}, kNodesMoved,
       {{0, 0, 0}, {10, 0, 0}, {10, 7.5f, 0}, {10, 10, 0}, {15, 10, 0}, {20, 10, 0},
        {20, 12.5f, 0}, {20, 20, 0}},
       {false, false, true, false, true, false, true, false}, {}},
      {"a cut through a node inserts nothing", kLine5, {false, false, false, false, false},
       kNodeCut, {{5, -5}, {15, 5}}, kNodesUnchanged, {}, {}, {}},
      {"inserting puts the point's foot on its edge", kLine3, {true, false, false}, kNodeInsert,
       {{2.5f, 0.0005f}}, kNodesMoved, {{0, 0, 0}, {2.5f, 0, 0}, {5, 0, 0}, {10, 0, 0}},
       {true, true, false, false}, {}},
      {"a copied size wins over its neighbour's", {{0, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 0}},
       {false, true, false, false}, kNodeCopyRadii,
       {Sized(0, 0, 0), Sized(10, 0, 8), Sized(10, 10, 0), Sized(0, 10, 0)}, kNodesMoved,
       {{0, 0, 0}, {10, 0, 8}, {10, 10, 2}, {0, 10, 0}}, {false, true, false, false}, {}},
      {"splitting an open line at nodes 1 and 3", kLine5, {false, true, false, true, false},
       kNodeSplit, {}, kNodesReplaced, {}, {},
       {{{0, 0, 0}, {10, 0, 0}},
        {{10, 0, 0}, {10, 10, 0}, {20, 10, 0}},
        {{20, 10, 0}, {20, 20, 0}}}},
      {"splitting an open line at its ends", kLine5, {true, false, false, false, true},
       kNodeSplit, {}, kNodesUnchanged, {}, {}, {}},
      {"splitting a closed square at nodes 0 and 2", kSquareNodes, {true, false, true, false, false},
       kNodeSplit, {}, kNodesReplaced, {}, {},
       {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}},
        {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}}},
      {"splitting a closed square at neighbours", kSquareNodes, {false, true, true, false, false},
       kNodeSplit, {}, kNodesUnchanged, {}, {}, {}},
      // Mends.
      {"nodes 0 and 3 of a square are neighbours across its closing node", kSquareNodes,
       {true, false, false, true, false}, kNodeSplit, {}, kNodesUnchanged, {}, {}, {}},
      {"pieces whose ends meet within 0.01 are closed exactly", kPinched,
       {false, true, false, false, true, false, false}, kNodeSplit, {}, kNodesReplaced, {}, {},
       {{{10, 0, 0}, {20, 0, 0}, {15, 10, 0}, {10, 0, 0}},
        {{0, 0, 0}, {10.004f, 0.003f, 0}, {5, -10, 0}, {0, 0, 0}}}},
      {"splitting fewer than two nodes", {{1, 1, 0}}, {true}, kNodeSplit, {}, kNodesUnchanged,
       {}, {}, {}},
      {"a piece that does not load leaves the polyline whole", kLine5,
       {false, false, true, true, false}, kNodeSplit, {}, kNodesUnchanged, {}, {}, {},
       StubbornPolyline::kTypeId},
      {"no editor to take the pieces", kLine5, {false, true, false, true, false}, kNodeSplit, {},
       kNodesUnchanged, {}, {}, {}, GOPolyline::kTypeId, false},
      {"a move with fewer nodes than the polyline's", kLine3, {false, false, false}, kNodeMove,
       {{0, 0}, {5, 1}}, kNodesUnchanged, {}, {}, {}},
      {"a selection of another length", kLine3, {true, false}, kNodeDelete, {}, kNodesUnchanged,
       {}, {}, {}},
      {"a cut given by three points", kLine5, {false, false, false, false, false}, kNodeCut,
       {{5, 5}, {25, 15}, {0, 0}}, kNodesUnchanged, {}, {}, {}},
      {"a point that is no number", kLine3, {false, false, false}, kNodeMove,
       {{0, 0}, {kNaN, 0}, {10, 0}}, kNodesUnchanged, {}, {}, {}},
  };
  // Not const, since SetObjNodes rewrites the selection it is passed.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    FamilyFixture fx;
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new StubbornFactory);
    Level* level = fx.LoadLevel(FamilyFixture::LevelSource(1));
    ASSERT_TRUE(level);
    const bool loadable = c.start.size() >= 2;
    // One node does not load as a polyline, so such a case places kLine3 and swaps in its own
    // nodes afterwards.
    const Nodes& placed = loadable ? c.start : kLine3;
    auto* pl = dynamic_cast<GOPolyline*>(
        fx.Place(level, c.id, JsonToText(PolylineJson(placed, R"({"mask": 1})"))));
    ASSERT_TRUE(pl);
    // Written past the loader, so outline and shapes still belong to kLine3; the checks on them
    // are skipped below for this reason.
    if (!loadable) pl->nodes = c.start;
    const std::vector<bool> sel_before = c.sel;
    Editor editor(c.editor);

    EXPECT_EQ(pl->SetObjNodes(c.given, c.sel, c.op), c.result);

    // kNodesDeleteObject counts as unchanged here too: the nodes stay as they were and the result
    // code alone tells the host to remove the object.
    const Nodes& want = c.after.empty() ? c.start : c.after;
    ExpectNodes(pl->nodes, want, true);
    EXPECT_EQ(c.sel, c.after.empty() ? sel_before : c.sel_after);
    if (loadable) {
      // Rebuilt after the change: outline and shapes follow the nodes.
      const AABB2 box = pl->GetAABB(), nodes_box = BoxOf(want);
      for (const auto& corner : {std::make_pair(box.min, nodes_box.min),
                                 std::make_pair(box.max, nodes_box.max)}) {
        EXPECT_NEAR(corner.first.x, corner.second.x, 1e-4f);
        EXPECT_NEAR(corner.first.y, corner.second.y, 1e-4f);
      }
      // Holds because the polyline was placed with a mask; without one it would have segments and
      // arcs but no shapes.
      EXPECT_EQ(pl->shapes.size(), pl->segments.size() + pl->arcs.size());
    }
    // Also checks that a refused split handed over nothing, not even the pieces that had loaded
    // before the failure.
    ASSERT_EQ(Handed().size(), c.pieces.size());
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      auto* piece = dynamic_cast<GOPolyline*>(Handed()[i]);
      ASSERT_TRUE(piece);
      // A piece keeps the type of the polyline it came from, along with its mask, level and layer.
      EXPECT_EQ(piece->GetId(), c.id);
      EXPECT_EQ(piece->mask, 1u);
      EXPECT_TRUE(piece->IsStatic());
      EXPECT_EQ(piece->GetLevel(), level);
      EXPECT_EQ(piece->GetLayer(), pl->GetLayer());
      ExpectNodes(piece->nodes, c.pieces[i], false);
      const Nodes& p = c.pieces[i];
      // An exact comparison on purpose. The ends of the pinched loop's pieces start out 0.005
      // apart, from (0.004, 0.003), and must have become equal for the piece to count as closed.
      EXPECT_EQ(piece->IsClosed(), p.front().x == p.back().x && p.front().y == p.back().y);
    }
  }
}

}  // namespace
}  // namespace Zarnith

// What an editing host does to a polyline's nodes. Node lists, selections and points come
// from outside the program: anything that does not fit the polyline changes nothing and
// answers kNodesUnchanged.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/math/geometry.h"
#include "engine/object/fieldtypes.h"
#include "testbed/gopolylines/polylinebase.h"
#include "testbed/gopolylines/polylinemath.h"

namespace Zarnith {

namespace {

using NodeList = std::vector<gePolylineNode>;

// Nodes closer than this are one node.
constexpr float kMergeDistance = 0.01f;
// An inserted point must lie this near an edge, and at least kMergeDistance from its ends.
constexpr float kInsertDistance = 0.001f;

gePolylineNode At(const znVector2& p, float r) { return {p.x, p.y, r}; }
znVector2 Pos(const ObjNode& n) { return {n.x, n.y}; }

// Copying sizes carries each node's size in the bits of its third member.
float SizeOf(const ObjNode& n) {
  float r;
  std::memcpy(&r, &n.flags, sizeof r);
  return r;
}

using polylinemath::Finite;

bool AllFinite(const std::vector<ObjNode>& given) {
  for (const ObjNode& n : given)
    if (!Finite(Pos(n))) return false;
  return true;
}

bool AllFinite(const NodeList& list) {
  for (const gePolylineNode& n : list)
    if (!Finite(GOPolylineBase::NodePos(n)) || !std::isfinite(n.r)) return false;
  return true;
}

// Puts a new point into an edge of the list wherever `hit` finds one (k is the edge's first
// node); the new nodes are sharp and selected.
template <class Hit>
bool InsertOnEdges(const NodeList& nodes, const std::vector<bool>& sel, NodeList& out,
                   std::vector<bool>& out_sel, Hit hit) {
  bool any = false;
  for (size_t k = 0; k < nodes.size(); ++k) {
    out.push_back(nodes[k]);
    out_sel.push_back(sel[k]);
    znVector2 p;
    if (k + 1 == nodes.size() || !hit(k, p)) continue;
    out.push_back(At(p, 0));
    out_sel.push_back(true);
    any = true;
  }
  return any;
}

// Every closed piece ends exactly on its first node, or IsClosed would take it for open.
void CloseExactly(NodeList& piece) {
  piece.back().x = piece.front().x;
  piece.back().y = piece.front().y;
}

// Makes every piece before handing any over: when one cannot be made, or could not be handed
// to a level, the object and its level stay as they were.
uint32_t ReplaceByPieces(GOPolylineBase& self, const std::vector<NodeList>& pieces) {
  if (!dynamic_cast<Level*>(self.GetLevel()) || !Level::obj_adder_callback) {
    EngineMessage("Split: no editor takes the pieces; the polyline stays whole\n");
    return kNodesUnchanged;
  }
  std::vector<std::unique_ptr<GOPolylineBase>> made;
  for (const NodeList& p : pieces) {
    made.emplace_back(self.Clone(static_cast<unsigned int>(p.size()), p.data()));
    if (!made.back()) return kNodesUnchanged;
  }
  for (auto& piece : made) self.ProcessChain(piece.release());
  return kNodesReplaced;
}

}  // namespace

std::vector<ObjNode> GOPolylineBase::GetObjNodes() {
  std::vector<ObjNode> out;
  out.reserve(nodes.size());
  for (const gePolylineNode& n : nodes) out.push_back({n.x, n.y, 0});
  return out;
}

uint32_t GOPolylineBase::GetObjNodesOptions() { return 3; }

uint32_t GOPolylineBase::SetObjNodes(const std::vector<ObjNode>& given, std::vector<bool>& sel,
                                     NodeOperation op) {
  const size_t n = nodes.size();
  if (sel.size() != n || !AllFinite(given)) return kNodesUnchanged;
  NodeList out;
  std::vector<bool> out_sel;
  switch (op) {
    case kNodeMove:
      if (given.size() != n) return kNodesUnchanged;
      for (size_t k = 0; k < n; ++k) {
        if (!out.empty() && (Pos(given[k]) - NodePos(out.back())).Length() <= kMergeDistance) {
          out_sel.back() = out_sel.back() || sel[k];
          continue;
        }
        out.push_back(At(Pos(given[k]), nodes[k].r));
        out_sel.push_back(sel[k]);
      }
      if (out.size() < 2) return kNodesDeleteObject;
      break;
    case kNodeCut: {
      if (given.size() != 2) return kNodesUnchanged;
      auto crossing = [&](size_t k, znVector2& p) {
        return zngISectStrictSegSeg(NodePos(nodes[k]), NodePos(nodes[k + 1]), Pos(given[0]),
                                    Pos(given[1]), p);
      };
      if (!InsertOnEdges(nodes, sel, out, out_sel, crossing)) return kNodesUnchanged;
      break;
    }
    case kNodeCopyRadii:
      if (given.size() != n) return kNodesUnchanged;
      for (size_t k = 0; k < n; ++k)
        if (sel[k] && !std::isfinite(SizeOf(given[k]))) return kNodesUnchanged;
      for (size_t k = 0; k < n; ++k)
        if (sel[k]) nodes[k].r = std::fmax(SizeOf(given[k]), 0.0f);
      AdjustBasic(&sel);
      Adjust();
      return kNodesMoved;
    case kNodeDelete:
      for (size_t k = 0; k < n; ++k) {
        if (sel[k]) continue;
        if (!out.empty() && (NodePos(nodes[k]) - NodePos(out.back())).Length() <= kMergeDistance)
          continue;
        out.push_back(nodes[k]);
      }
      if (out.size() < 2) return kNodesDeleteObject;
      out_sel.assign(out.size(), false);
      break;
    case kNodeSplit:
      return IsClosed() ? SplitClosed(sel) : SplitNonClosed(sel);
    case kNodeInsert: {
      if (given.size() != 1) return kNodesUnchanged;
      auto on_edge = [&](size_t k, znVector2& p) {
        p = Pos(given[0]);
        return zngLiesOnSegmentStrict(NodePos(nodes[k]), NodePos(nodes[k + 1]), Pos(given[0]), p,
                                      kInsertDistance, kMergeDistance);
      };
      if (!InsertOnEdges(nodes, sel, out, out_sel, on_edge)) return kNodesUnchanged;
      break;
    }
    default:
      return kNodesUnchanged;
  }
  // Far-out points can still make a crossing that is no number.
  if (!AllFinite(out)) return kNodesUnchanged;
  nodes.swap(out);
  sel.swap(out_sel);
  Adjust();
  return kNodesMoved;
}

GOPolylineBase* GOPolylineBase::Clone(unsigned int count, const gePolylineNode* list) {
  auto* services = dynamic_cast<IEngineServices*>(engine);
  std::unique_ptr<GameObject> go(services ? services->CreateObject(GetId()) : nullptr);
  auto* pl = dynamic_cast<GOPolylineBase*>(go.get());
  if (!pl) {
    EngineMessage("Clone: no polyline of id %d can be made\n", GetId());
    return nullptr;
  }
  Json::Value json = SaveJV(true, false);
  json["nodes"] = FieldType<NodeList>::Get(NodeList(list, list + count));
  if (!pl->LoadJV(json, true)) {
    EngineMessage("Clone: a piece of polyline id %d does not load\n", GetId());
    return nullptr;
  }
  go.release();
  return pl;
}

void GOPolylineBase::SetPolylineData(GOPolylineBase* obj, unsigned int m,
                                     const gePolylineNode* list) {
  ZN_CHECK_MSG(m > 1, "m > 1");
  obj->nodes.assign(list, list + m);
  obj->segments.clear();
  obj->arcs.clear();
  obj->Adjust();
}

void GOPolylineBase::ProcessChain(GOPolylineBase* piece) {
  if (auto* lev = dynamic_cast<Level*>(level))
    lev->AddEditorObject(piece, static_cast<uint32_t>(layer));
  else
    delete piece;
}

uint32_t GOPolylineBase::SplitNonClosed(std::vector<bool>& sel) {
  const size_t n = nodes.size();
  if (n < 2 || sel.size() != n) return kNodesUnchanged;
  std::vector<NodeList> pieces;
  size_t first = 0;
  for (size_t k = 1; k + 1 < n; ++k) {
    if (!sel[k]) continue;
    pieces.emplace_back(nodes.begin() + first, nodes.begin() + k + 1);
    first = k;
  }
  if (pieces.empty()) return kNodesUnchanged;
  pieces.emplace_back(nodes.begin() + first, nodes.end());
  return ReplaceByPieces(*this, pieces);
}

uint32_t GOPolylineBase::SplitClosed(std::vector<bool>& sel) {
  const size_t n = nodes.size();
  if (n < 2 || sel.size() != n) return kNodesUnchanged;
  std::vector<size_t> cut;
  for (size_t k = 0; k + 1 < n; ++k)
    if (sel[k]) cut.push_back(k);
  if (cut.size() != 2) return kNodesUnchanged;
  const size_t i = cut[0], j = cut[1];
  // Neighbours along the loop, the closing edge included: their chord is an edge.
  if (j == i + 1 || (i == 0 && j + 2 == n)) return kNodesUnchanged;
  const bool close = (NodePos(nodes[j]) - NodePos(nodes[i])).Length() < kMergeDistance;
  NodeList one(nodes.begin() + i, nodes.begin() + j + 1);
  if (!close) one.push_back(nodes[i]);
  NodeList two(nodes.begin(), nodes.begin() + (close ? i : i + 1));
  two.insert(two.end(), nodes.begin() + j, nodes.end());
  CloseExactly(one);
  CloseExactly(two);
  return ReplaceByPieces(*this, {one, two});
}

}  // namespace Zarnith

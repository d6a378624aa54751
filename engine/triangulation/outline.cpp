// The only file that sees CGAL: its headers are slow to compile.
#include "engine/triangulation/outline.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>

namespace Zarnith {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
struct FaceInfo {
  int nesting = -1;
  bool Inside() const { return nesting % 2 == 1; }
};
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, Kernel>;
using FaceBaseInfo = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseInfo>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Any crossing, overlap or touching of two outline edges throws: such an outline has no
// well-defined inside.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::No_constraint_intersection_tag>;
using Face = CDT::Face_handle;

// Every face reachable from `start` without crossing a constraint gets `level`; faces behind
// a constraint are queued in `border` for the next level.
void FloodLevel(CDT& cdt, Face start, int level, std::deque<CDT::Edge>& border) {
  if (start->info().nesting != -1) return;
  std::deque<Face> queue{start};
  start->info().nesting = level;
  while (!queue.empty()) {
    Face f = queue.front();
    queue.pop_front();
    for (int i = 0; i < 3; ++i) {
      Face n = f->neighbor(i);
      if (n->info().nesting != -1) continue;
      if (cdt.is_constrained(CDT::Edge(f, i))) {
        border.push_back(CDT::Edge(f, i));
      } else {
        n->info().nesting = level;
        queue.push_back(n);
      }
    }
  }
}

// Odd nesting levels lie inside the outline.
void MarkNesting(CDT& cdt) {
  std::deque<CDT::Edge> border;
  FloodLevel(cdt, cdt.infinite_face(), 0, border);
  while (!border.empty()) {
    CDT::Edge e = border.front();
    border.pop_front();
    Face n = e.first->neighbor(e.second);
    if (n->info().nesting == -1) FloodLevel(cdt, n, e.first->info().nesting + 1, border);
  }
}

bool AllFinite(const std::vector<znVector2>& outline) {
  for (const znVector2& p : outline)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Inserts the outline as a closed constraint polygon. False when the outline touches or
// folds over itself: a vertex on another edge splits that edge, an edge met twice overlaps.
bool Build(CDT& cdt, const std::vector<znVector2>& outline) {
  std::vector<CDT::Vertex_handle> vertices;
  vertices.reserve(outline.size());
  for (uint32_t i = 0; i < outline.size(); ++i) {
    size_t before = cdt.number_of_vertices();
    CDT::Vertex_handle v = cdt.insert(CDT::Point(outline[i].x, outline[i].y));
    // Coinciding points share the vertex of the first.
    if (cdt.number_of_vertices() != before) v->info() = i;
    vertices.push_back(v);
  }
  std::vector<std::pair<CDT::Vertex_handle, CDT::Vertex_handle>> edges;
  for (size_t i = 0; i < vertices.size(); ++i) {
    CDT::Vertex_handle a = vertices[i], b = vertices[(i + 1) % vertices.size()];
    if (a == b) continue;
    cdt.insert_constraint(a, b);
    edges.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(edges.begin(), edges.end());
  if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) return false;
  for (const auto& e : edges)
    if (!cdt.is_edge(e.first, e.second)) return false;
  return true;
}

}  // namespace

bool TriangulateOutline(const std::vector<znVector2>& outline,
                        std::vector<std::array<uint32_t, 3>>& tris) {
  tris.clear();
  if (outline.size() < 3 || !AllFinite(outline)) return false;
  try {
    CDT cdt;
    if (!Build(cdt, outline) || cdt.dimension() != 2) return false;
    MarkNesting(cdt);
    for (Face f : cdt.finite_face_handles()) {
      if (!f->info().Inside()) continue;
      tris.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    }
  } catch (const std::exception&) {
    tris.clear();
    return false;
  }
  return !tris.empty();
}

}  // namespace Zarnith

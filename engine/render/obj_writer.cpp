/*
 * Builds a mesh in memory and writes it out as a pair of text files. AddTriangle turns corners and
 * colour into numbers through GetVertexId and GetMatId, and stores only those numbers in faces_.
 * Nothing reaches the file system until Save, which leaves the collected data as it was.
 */
#include "engine/render/obj_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/io/filesystem.h"
#include "engine/io/stream.h"

namespace Zarnith {

namespace {

void Printf(RawTextWriter* w, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Printf(RawTextWriter* w, const char* fmt, ...) {
  // The formatted text must fit in 255 characters, because vsnprintf cuts off the rest.
  char buf[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  w->Write(buf);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint32_t ObjWriter::GetVertexId(const znVector3& p) {
  // The first stored vertex within the tolerance wins. This scans the whole list, so the cost of a
  // corner grows with the number of vertices.
  for (size_t i = 0; i < vertices_.size(); ++i)
    if ((vertices_[i] - p).Length() < 0.001f) return uint32_t(i + 1);
  vertices_.push_back(p);
  return uint32_t(vertices_.size());
}

uint32_t ObjWriter::GetMatId(VIColor color) {
  auto it = materials_.find(color);
  if (it != materials_.end()) return it->second;
  // The size is read before the insertion, so the first colour gets 1 and the numbers follow first
  // use.
  uint32_t id = uint32_t(materials_.size() + 1);
  materials_.emplace(color, id);
  return id;
}

void ObjWriter::AddTriangle(const znVector3& a, const znVector3& b, const znVector3& c, VIColor color) {
  uint32_t m = GetMatId(color);
  // Corners are numbered from c to a, so a first triangle with three distinct corners is stored as
  // 3 2 1.
  uint32_t vc = GetVertexId(c);
  uint32_t vb = GetVertexId(b);
  uint32_t va = GetVertexId(a);
  faces_.push_back(Face{va, vb, vc, m});
}

bool ObjWriter::Save(const char* name, FileSystem* fs) {
  std::string obj_name = std::string(name) + ".obj";
  std::string mtl_name = std::string(name) + ".mtl";
  std::unique_ptr<RawTextWriter> obj(fs->WriteRawText(obj_name.c_str()));
  std::unique_ptr<RawTextWriter> mtl(fs->WriteRawText(mtl_name.c_str()));
  if (!obj || !mtl) return false;

  std::vector<Face> sorted = faces_;
  // Grouping by material keeps usemtl lines few: materials 1, 2, 1 become 1, 1, 2 and need two.
  // The stable sort keeps insertion order within a material.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Face& x, const Face& y) { return x.material < y.material; });

  obj->Write("# Generated with Zarnith Welmod\n");
  Printf(obj.get(), "mtllib %s\n", BaseName(mtl_name).c_str());
  for (const znVector3& v : vertices_) Printf(obj.get(), "v %.6f %.6f %.6f\n", v.x, v.y, v.z);
  uint32_t current = 0;  // material numbers start at 1
  for (const Face& f : sorted) {
    if (f.material != current) Printf(obj.get(), "usemtl m%u\n", f.material);
    current = f.material;
    Printf(obj.get(), "f %u %u %u\n", f.v1, f.v2, f.v3);
  }
  for (const auto& [color, id] : materials_)
    Printf(mtl.get(), "newmtl m%u\nKd %.3f %.3f %.3f\nd %.3f\n", id, color.r / 255.0, color.g / 255.0,
           color.b / 255.0, color.a / 255.0);
  // Both must be closed whatever the first one answers.
  bool obj_ok = obj->Close();
  bool mtl_ok = mtl->Close();
  return obj_ok && mtl_ok;
}

}  // namespace Zarnith

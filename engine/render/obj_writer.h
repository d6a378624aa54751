#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/color.h"

namespace Zarnith {

class FileSystem;

// Collects coloured triangles and writes them as a Wavefront OBJ with an MTL of one material
// per colour. Corners closer than 0.001 share a vertex.
class ObjWriter {
 public:
  struct Face {
    uint32_t v1, v2, v3;
    uint32_t material;
  };

  ObjWriter() = default;
  void AddTriangle(const znVector3& a, const znVector3& b, const znVector3& c, VIColor color);
  // 1-based OBJ numbers.
  uint32_t GetVertexId(const znVector3& p);
  uint32_t GetMatId(VIColor color);
  // Writes name + ".obj" and name + ".mtl"; false when either cannot be written.
  bool Save(const char* name, FileSystem* fs);

  const std::vector<znVector3>& Vertices() const { return vertices_; }
  const std::vector<Face>& Faces() const { return faces_; }

 private:
  std::vector<znVector3> vertices_;
  std::map<VIColor, uint32_t> materials_;
  std::vector<Face> faces_;
};

}  // namespace Zarnith

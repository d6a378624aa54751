#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/resource/resource.h"

namespace Zarnith {

class TokenReader;

// A static textured triangle mesh (".znm"): vertices, texture coordinates and per texture a
// group of triangles. Placing reuses a work vector, so one caller draws a mesh at a time
// (RenderMesh in engine/render/draw.h).
class ZNMesh : public ZNResource {
 public:
  struct Tri {
    int32_t v[3];
    int32_t uv[3];
  };

  // Reads a ".znm" file (the whole stream, in the text encoding); null when the data is
  // malformed or truncated.
  static ZNMesh* Create(ReadStream* s);
  static ZNMesh* Create(TokenReader& in);
  ~ZNMesh() override;

  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_MESH; }
  // The vertices moved by m, in the work vector.
  const std::vector<znVector3>& Place(const znMatrix44& m);

  const std::vector<znVector3>& GetVertices() const { return vertices_; }
  const std::vector<znVector2>& GetUVs() const { return uvs_; }
  const std::vector<uint32_t>& GetTextureIds() const { return textures_; }
  // One group of triangles per texture id.
  const std::vector<std::vector<Tri>>& GetGroups() const { return groups_; }

 protected:
  ZNMesh() = default;
  bool ReadBody(TokenReader& in);

  std::vector<znVector3> vertices_;
  std::vector<znVector3> work_;
  std::vector<znVector2> uvs_;
  std::vector<uint32_t> textures_;  // one user of each is held
  std::vector<std::vector<Tri>> groups_;
};

// A skinned mesh (".zna"): a ".znm" body, a bone hierarchy with vertex weights, a rest pose and
// actions made of frames of one matrix per bone.
class ZNAnimMesh : public ZNMesh {
 public:
  struct Bone {
    int32_t parent = -1;
    float length = 0;
    std::vector<std::pair<int32_t, float>> weights;
  };
  using Pose = std::vector<znMatrix44>;

  static ZNAnimMesh* Create(ReadStream* s);
  static ZNAnimMesh* Create(TokenReader& in);

  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_ANIMMESH; }
  // The vertices of frame floor(time) of the action (wrapped into the action; a bad action
  // plays action 0) moved by m, in the work vector.
  const std::vector<znVector3>& Skin(const znMatrix44& m, int action, float time);
  // Appends one matrix per bone; false when the data runs out or is malformed.
  bool ReadPose(TokenReader& in, Pose& out) const;

  size_t GetActionCount() const { return actions_.size(); }
  // Frames of the action; 0 for an action the mesh does not have.
  size_t GetFrameCount(size_t action) const { return action < actions_.size() ? actions_[action].size() : 0; }
  const std::vector<Bone>& GetBones() const { return bones_; }

 private:
  ZNAnimMesh() = default;
  bool ReadSkeleton(TokenReader& in);

  std::vector<Bone> bones_;
  std::vector<std::vector<Pose>> actions_;
  Pose rest_;
};

// A line drawing (".znw"): vertices and edges between them.
class ZNWire : public ZNResource {
 public:
  struct Edge {
    uint32_t a, b;
  };

  static ZNWire* Create(ReadStream* s);
  static ZNWire* Create(TokenReader& in);

  ZNResourceClass GetResourceType() const override { return ZNRESCLASS_WIRE; }

  const std::vector<znVector3>& GetVertices() const { return vertices_; }
  const std::vector<Edge>& GetEdges() const { return edges_; }

 private:
  ZNWire() = default;
  bool Read(TokenReader& in);

  std::vector<znVector3> vertices_;
  std::vector<Edge> edges_;
};

}  // namespace Zarnith

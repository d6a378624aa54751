/*
 * Parses static meshes, skinned meshes and line drawings from text tokens, and moves mesh vertices
 * into place for drawing. A stream is read whole, then a Create over its tokens fills a new
 * object, which is dropped at the first malformed value. Counts are checked against the data left
 * before storage is sized, and indices against the arrays already read, so the order of the reads
 * matters. Place and Skin write the same work vector, so a result lasts only until the next such
 * call on that mesh.
 */
#include "engine/resource/mesh.h"

#include <cmath>
#include <memory>

#include "engine/core/check.h"
#include "engine/io/stream.h"
#include "engine/resource/tokens.h"

namespace Zarnith {

namespace {

// Geometry files are small; anything bigger is taken as hostile rather than read.
constexpr uint32_t kMaxFileBytes = 64u << 20;
constexpr int32_t kMaxTextures = 4096;
constexpr int32_t kMaxBones = 4096;
// Frames of all actions together. Frames of a mesh without bones hold no numbers, so the data
// left cannot bound them.
constexpr uint32_t kMaxFrames = 1u << 20;

// A count of items of `tokens_each` tokens that must lie in [min, max] and fit in the data left.
bool ReadCount(TokenReader& in, int32_t& n, int32_t min, int32_t max, uint64_t tokens_each) {
  // Callers pass a min of 0 or more, so a negative n is turned away before the cast to uint64_t
  // could make it huge.
  return in.ReadI32(n) && n >= min && n <= max && in.CanHold(uint64_t(n), tokens_each);
}

bool ReadIndex(TokenReader& in, int32_t& v, size_t limit) {
  return in.ReadI32(v) && v >= 0 && size_t(v) < limit;
}

bool ReadVec3(TokenReader& in, znVector3& v) { return in.ReadF32(v.x) && in.ReadF32(v.y) && in.ReadF32(v.z); }
bool ReadVec2(TokenReader& in, znVector2& v) { return in.ReadF32(v.x) && in.ReadF32(v.y); }

// Four rows r0..r3 of a row-vector transform; r3 is the translation.
bool ReadMatrix(TokenReader& in, znMatrix44& m) {
  // Only 12 numbers are in the data; the fourth column keeps what znMatrix44 was constructed with.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col)
      if (!in.ReadF32(m(row, col))) return false;
  return true;
}

template <class T>
bool ReadArray(TokenReader& in, std::vector<T>& out, int32_t min, int32_t max, uint64_t tokens_each,
               bool (*read)(TokenReader&, T&)) {
  int32_t n;
  if (!ReadCount(in, n, min, max, tokens_each)) return false;
  out.resize(size_t(n));
  for (T& item : out)
    if (!read(in, item)) return false;
  return true;
}

constexpr int32_t kMaxItems = int32_t(kMaxFileBytes / 2);

// The whole stream as text tokens, handed to T::Create(TokenReader&).
template <class T>
T* CreateFromStream(ReadStream* s) {
  std::vector<uint8_t> bytes;
  if (!s || !ReadWholeStream(s, bytes, kMaxFileBytes)) return nullptr;
  TokenReader in(bytes.data(), bytes.size());
  return T::Create(in);
}

// Keeps the object only when its reader succeeded.
template <class T>
T* Keep(std::unique_ptr<T> obj, bool ok) {
  // On failure obj is deleted on the way out, so a half-read mesh gives back the textures it
  // already took.
  return ok ? obj.release() : nullptr;
}

}  // namespace

// ---- ZNMesh

ZNMesh* ZNMesh::Create(ReadStream* s) { return CreateFromStream<ZNMesh>(s); }

ZNMesh* ZNMesh::Create(TokenReader& in) {
  std::unique_ptr<ZNMesh> mesh(new ZNMesh());
  // Read in a statement of its own: inside the call to Keep, the pointer might be moved from
  // before ReadBody used it.
  bool ok = mesh->ReadBody(in);
  return Keep(std::move(mesh), ok);
}

ZNMesh::~ZNMesh() {
  ResourceManager& mgr = ResourceManager::GetInstance();
  for (uint32_t id : textures_) mgr.RemoveUser(id);
}

bool ZNMesh::ReadBody(TokenReader& in) {
  if (!ReadArray<znVector3>(in, vertices_, 0, kMaxItems, 3, ReadVec3)) return false;
  if (!ReadArray<znVector2>(in, uvs_, 0, kMaxItems, 2, ReadVec2)) return false;
  // Sized once here, so Place and Skin can write by vertex index without resizing.
  work_.resize(vertices_.size());
  int32_t n_tex;
  // Eight tokens is the least a group takes: its name, its triangle count and the six indices of
  // one triangle.
  if (!ReadCount(in, n_tex, 0, kMaxTextures, 8)) return false;
  ResourceManager& mgr = ResourceManager::GetInstance();
  for (int32_t g = 0; g < n_tex; ++g) {
    std::string name;
    int32_t n_tris;
    if (!in.ReadStr(name) || !ReadCount(in, n_tris, 1, kMaxItems, 6)) return false;
    std::vector<Tri> tris(static_cast<size_t>(n_tris));
    for (Tri& t : tris)
      for (int k = 0; k < 3; ++k)
        if (!ReadIndex(in, t.v[k], vertices_.size()) || !ReadIndex(in, t.uv[k], uvs_.size())) return false;
    // The texture is loaded only after its group has parsed, so bad triangles cost no load.
    // AddUser returns true even if loading fails.
    uint32_t id = mgr.GetResId(name.c_str(), ZNRESCLASS_TEXTURE);
    ZN_CHECK(mgr.AddUser(id));
    textures_.push_back(id);  // held from here on; the destructor gives it back
    groups_.push_back(std::move(tris));
  }
  return true;
}

const std::vector<znVector3>& ZNMesh::Place(const znMatrix44& m) {
  // Starts from the untouched vertices each time, so repeated placing does not accumulate.
  for (size_t i = 0; i < vertices_.size(); ++i) work_[i] = m.TransformPoint(vertices_[i]);
  return work_;
}

// ---- ZNAnimMesh

ZNAnimMesh* ZNAnimMesh::Create(ReadStream* s) { return CreateFromStream<ZNAnimMesh>(s); }

ZNAnimMesh* ZNAnimMesh::Create(TokenReader& in) {
  std::unique_ptr<ZNAnimMesh> mesh(new ZNAnimMesh());
  bool ok = mesh->ReadBody(in) && mesh->ReadSkeleton(in);
  return Keep(std::move(mesh), ok);
}

bool ZNAnimMesh::ReadSkeleton(TokenReader& in) {
  int32_t n_bones;
  // Bone 0 has just two tokens, but asking for three per bone rejects no valid data, as twelve
  // rest pose numbers per bone must follow.
  if (!ReadCount(in, n_bones, 0, kMaxBones, 3)) return false;
  bones_.resize(size_t(n_bones));
  for (int32_t i = 0; i < n_bones; ++i) {
    Bone& b = bones_[size_t(i)];
    // Bone 0 has no parent in the data and keeps -1. A later bone must name an earlier one (bone 3
    // may name 0, 1 or 2), so the hierarchy has no cycles.
    if (i > 0 && !ReadIndex(in, b.parent, size_t(i))) return false;
    int32_t n_w;
    if (!in.ReadF32(b.length) || !ReadCount(in, n_w, 0, kMaxItems, 2)) return false;
    b.weights.resize(size_t(n_w));
    for (auto& [v, w] : b.weights)
      if (!ReadIndex(in, v, vertices_.size()) || !in.ReadF32(w)) return false;
  }
  if (!ReadPose(in, rest_)) return false;
  int32_t n_actions;
  // Each action holds at least one frame of 12 numbers per bone (and its frame count).
  uint64_t action_tokens = 1 + 12 * uint64_t(n_bones);
  // With 2 bones an action needs at least 25 tokens, and each frame below 24.
  if (!ReadCount(in, n_actions, 1, kMaxItems, action_tokens)) return false;
  actions_.resize(size_t(n_actions));
  uint32_t frames_left = kMaxFrames;
  for (auto& frames : actions_) {
    int32_t n_frames;
    // The frame budget is shared by all actions; once it is spent, the max of 0 lies below the min
    // of 1 and a further action fails the load.
    if (!ReadCount(in, n_frames, 1, int32_t(frames_left), action_tokens - 1)) return false;
    frames_left -= uint32_t(n_frames);
    frames.resize(size_t(n_frames));
    for (Pose& pose : frames)
      if (!ReadPose(in, pose)) return false;
  }
  return true;
}

bool ZNAnimMesh::ReadPose(TokenReader& in, Pose& out) const {
  if (!in.CanHold(bones_.size(), 12)) return false;
  for (size_t i = 0; i < bones_.size(); ++i) {
    znMatrix44 m;
    if (!ReadMatrix(in, m)) return false;
    out.push_back(m);
  }
  return true;
}

const std::vector<znVector3>& ZNAnimMesh::Skin(const znMatrix44& m, int action, float time) {
  // ReadSkeleton demands at least one action and one frame in each, so action 0 exists and n is
  // never 0 below.
  if (action < 0 || size_t(action) >= actions_.size()) action = 0;
  const std::vector<Pose>& frames = actions_[size_t(action)];
  int64_t n = int64_t(frames.size());
  // Times far outside the int range still wrap; a non-finite time shows the first frame.
  double t = std::isfinite(time) ? std::floor(double(time)) : 0.0;
  // Reduced as a double first, because a large float time would not fit in int64_t.
  int64_t frame = int64_t(std::fmod(t, double(n)));
  // fmod keeps the sign of t: with 4 frames, time -1.5 floors to -2, stays -2 and becomes frame 2
  // here.
  frame = ((frame % n) + n) % n;
  const Pose& pose = frames[size_t(frame)];
  // The bones add into this vector, so the last call's result must be cleared; a vertex without
  // weights stays at this value.
  std::fill(work_.begin(), work_.end(), znVector3());
  for (size_t b = 0; b < bones_.size(); ++b) {
    if (bones_[b].weights.empty()) continue;
    // Vectors are rows, so the rest matrix applies first, then the frame's, then m. Parents are
    // not consulted: each pose matrix is used as read.
    znMatrix44 bm = rest_[b] * pose[b] * m;
    // Weights are used as read, not normalised: 0.25 and 0.75 from two bones blend their two
    // positions.
    for (const auto& [v, w] : bones_[b].weights) work_[size_t(v)] += bm.TransformPoint(vertices_[size_t(v)]) * w;
  }
  return work_;
}

// ---- ZNWire

namespace {
constexpr uint32_t kWireMagic = 0x7a3d0000;
}

ZNWire* ZNWire::Create(ReadStream* s) { return CreateFromStream<ZNWire>(s); }

ZNWire* ZNWire::Create(TokenReader& in) {
  std::unique_ptr<ZNWire> wire(new ZNWire());
  bool ok = wire->Read(in);
  return Keep(std::move(wire), ok);
}

bool ZNWire::Read(TokenReader& in) {
  uint32_t magic, n_verts, n_edges;
  if (!in.ReadU32(magic) || magic != kWireMagic) return false;
  // The count has no fixed maximum; the data left is what bounds it before the resize.
  if (!in.ReadU32(n_verts) || !in.CanHold(n_verts, 3)) return false;
  vertices_.resize(n_verts);
  for (znVector3& v : vertices_)
    if (!ReadVec3(in, v)) return false;
  if (!in.ReadU32(n_edges) || !in.CanHold(n_edges, 2)) return false;
  edges_.resize(n_edges);
  // Both ends must name a vertex read above, so a drawing without vertices can only have zero
  // edges.
  for (Edge& e : edges_)
    if (!in.ReadU32(e.a) || !in.ReadU32(e.b) || e.a >= n_verts || e.b >= n_verts) return false;
  return true;
}

}  // namespace Zarnith

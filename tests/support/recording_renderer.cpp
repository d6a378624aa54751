/*
 * Turns drawing calls into entries of one list instead of drawing: Add appends an entry of the
 * given kind and the calling method fills in its fields. Settings and the camera are also kept
 * outside the list, so the getters return the latest value and Clear, which empties the list
 * alone, does not reset them. The getters and LoadResource leave no entry.
 */
#include "tests/support/recording_renderer.h"

#include <algorithm>

namespace Zarnith {

VertexCT ToVertexCT(const VertexC& v) { return VertexCT{v.x, v.y, v.z, v.color, 0, 0}; }

// The reference holds only until the next Add, because a growing vector may move its entries.
RecordingRenderer::Call& RecordingRenderer::Add(Kind kind) {
  calls.emplace_back();
  calls.back().kind = kind;
  return calls.back();
}

// The entries are copies, in call order, and stay valid after Clear or further drawing.
std::vector<RecordingRenderer::Call> RecordingRenderer::Of(Kind kind) const {
  std::vector<Call> out;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
               [kind](const Call& c) { return c.kind == kind; });
  return out;
}

size_t RecordingRenderer::Count(Kind kind) const {
  return std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; });
}

void RecordingRenderer::DebugPrint(const char* text, VIColor color) {
  Call& c = Add(Kind::kDebugPrint);
  c.text = text;
  // The colour goes into id, as Call has no field of its own for it.
  c.id = color.Word();
}

void RecordingRenderer::DebugClear() { Add(Kind::kDebugClear); }

void RecordingRenderer::SetCamera(const CameraInfo& cam) {
  Add(Kind::kSetCamera);
  camera = cam;
}

ZNBOOL RecordingRenderer::BeginFrame() {
  Add(Kind::kBeginFrame);
  // Nonzero, so that a caller testing the result goes on with the frame.
  return 1;
}

ZNBOOL RecordingRenderer::EndFrame() {
  Add(Kind::kEndFrame);
  return 1;
}

void RecordingRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  Add(Kind::kTriangle).v = {ToVertexCT(a), ToVertexCT(b), ToVertexCT(c)};
}

void RecordingRenderer::Line(const VertexC& a, const VertexC& b) {
  Add(Kind::kLine).v = {ToVertexCT(a), ToVertexCT(b)};
}

void RecordingRenderer::DrawMesh(ZNMesh* mesh, const znMatrix44& m) {
  Call& c = Add(Kind::kDrawMesh);
  // The pointer alone is kept, so a test may look into the mesh only while it still exists.
  c.mesh = mesh;
  c.matrix = m;
}

void RecordingRenderer::SetTexture(uint32_t texture_id) { Add(Kind::kSetTexture).id = texture_id; }

void RecordingRenderer::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  Add(Kind::kTriangleTex).v = {a, b, c};
}

void RecordingRenderer::SetParticleTexture(uint32_t texture_id) {
  Add(Kind::kSetParticleTexture).id = texture_id;
}

void RecordingRenderer::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  Add(Kind::kParticleTriangle).v = {a, b, c};
}

void RecordingRenderer::OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  Add(Kind::kOverlayTriangle).v = {ToVertexCT(a), ToVertexCT(b), ToVertexCT(c)};
}

void RecordingRenderer::Flush() { Add(Kind::kFlush); }

void RecordingRenderer::Resize(uint32_t width, uint32_t height) {
  Call& c = Add(Kind::kResize);
  c.id = width;
  c.value = height;
}

void RecordingRenderer::SetU32(uint32_t key, uint32_t value) {
  Call& c = Add(Kind::kSetU32);
  c.id = key;
  c.value = value;
  u32_values[key] = value;
}

void RecordingRenderer::SetF32(uint32_t key, float value) {
  Call& c = Add(Kind::kSetF32);
  c.id = key;
  c.fvalue = value;
  f32_values[key] = value;
}

uint32_t RecordingRenderer::GetU32(uint32_t key) {
  // A lookup with find, unlike operator[], does not add an unset key to the map a test may
  // inspect.
  auto it = u32_values.find(key);
  return it == u32_values.end() ? 0 : it->second;
}

float RecordingRenderer::GetF32(uint32_t key) {
  auto it = f32_values.find(key);
  return it == f32_values.end() ? 0 : it->second;
}

}  // namespace Zarnith

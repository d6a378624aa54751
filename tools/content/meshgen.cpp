// Writes meshes (".znm"), animated meshes (".zna") and wires (".znw") made from simple
// procedural shapes:
//   zn_meshgen quad  <out.znm> <texture>   a unit square, two textured triangles
//   zn_meshgen strip <out.zna> <texture>   a two-segment strip on two bones with an idle
//                                          and a four-frame sway action
//   zn_meshgen box   <out.znw>             the twelve edges of a unit cube
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/content/token_writer.h"

namespace {

using content::TokenWriter;

struct V3 {
  float x, y, z;
};
struct V2 {
  float u, v;
};
struct Tri {
  int v[3];  // vertex and texture-coordinate indices are the same in these shapes
};

// Row-vector transform written as four rows of three; the fourth column is implied.
struct Mat {
  float r[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

// Rotation about z by `angle` around the point (0, pivot_y, 0).
Mat RotateAboutZ(float angle, float pivot_y) {
  float c = std::cos(angle), s = std::sin(angle);
  Mat m;
  m.r[0][0] = c;
  m.r[0][1] = s;
  m.r[1][0] = -s;
  m.r[1][1] = c;
  // p' = (p - pivot) R + pivot
  m.r[3][0] = pivot_y * s;
  m.r[3][1] = pivot_y - pivot_y * c;
  return m;
}

void WriteMat(TokenWriter& w, const Mat& m) {
  for (const auto& row : m.r) w.Vec(row[0], row[1], row[2]);
  w.EndLine();
}

// The ".znm" body: positions, texture coordinates and one texture group.
void WriteBody(TokenWriter& w, const std::vector<V3>& verts, const std::vector<V2>& uvs,
               const std::vector<Tri>& tris, const std::string& texture) {
  w.I32(int32_t(verts.size()));
  w.EndLine();
  for (const V3& p : verts) {
    w.Vec(p.x, p.y, p.z);
    w.EndLine();
  }
  w.I32(int32_t(uvs.size()));
  w.EndLine();
  for (const V2& t : uvs) {
    w.Vec(t.u, t.v);
    w.EndLine();
  }
  w.I32(1);
  w.Str(texture);
  w.I32(int32_t(tris.size()));
  w.EndLine();
  for (const Tri& t : tris) {
    for (int k = 0; k < 3; ++k) {
      w.I32(t.v[k]);
      w.I32(t.v[k]);
    }
    w.EndLine();
  }
}

// A grid of `rows` x 2 vertices, one unit wide and `rows - 1` units tall, centred on x = 0.
void Strip(int rows, std::vector<V3>& verts, std::vector<V2>& uvs, std::vector<Tri>& tris) {
  for (int r = 0; r < rows; ++r) {
    float y = float(r), t = 1.0f - float(r) / float(rows - 1);
    verts.push_back({-0.5f, y, 0});
    verts.push_back({0.5f, y, 0});
    uvs.push_back({0, t});
    uvs.push_back({1, t});
  }
  for (int r = 0; r + 1 < rows; ++r) {
    int a = 2 * r, b = a + 1, c = a + 3, d = a + 2;
    tris.push_back({{a, b, c}});
    tris.push_back({{a, c, d}});
  }
}

void WriteQuad(TokenWriter& w, const std::string& texture) {
  std::vector<V3> verts;
  std::vector<V2> uvs;
  std::vector<Tri> tris;
  Strip(2, verts, uvs, tris);
  WriteBody(w, verts, uvs, tris, texture);
}

void WriteStrip(TokenWriter& w, const std::string& texture) {
  std::vector<V3> verts;
  std::vector<V2> uvs;
  std::vector<Tri> tris;
  Strip(3, verts, uvs, tris);
  WriteBody(w, verts, uvs, tris, texture);
  // Bone 0 carries the bottom row fully and the middle row half; bone 1 the rest.
  w.I32(2);
  w.EndLine();
  w.F32(1);
  w.I32(4);
  for (int v : {0, 1}) { w.I32(v); w.F32(1); }
  for (int v : {2, 3}) { w.I32(v); w.F32(0.5f); }
  w.EndLine();
  w.I32(0);
  w.F32(1);
  w.I32(4);
  for (int v : {2, 3}) { w.I32(v); w.F32(0.5f); }
  for (int v : {4, 5}) { w.I32(v); w.F32(1); }
  w.EndLine();
  Mat identity;
  WriteMat(w, identity);  // rest pose
  WriteMat(w, identity);
  w.I32(2);  // actions: idle, sway
  w.I32(1);
  w.EndLine();
  WriteMat(w, identity);
  WriteMat(w, identity);
  const float sway[4] = {0, 0.3f, 0, -0.3f};
  w.I32(4);
  w.EndLine();
  for (float a : sway) {
    WriteMat(w, identity);
    WriteMat(w, RotateAboutZ(a, 1));
  }
}

void WriteBox(TokenWriter& w) {
  w.U32(0x7a3d0000);
  w.U32(8);
  w.EndLine();
  for (int i = 0; i < 8; ++i) {
    w.Vec(float(i & 1) - 0.5f, float((i >> 1) & 1) - 0.5f, float((i >> 2) & 1) - 0.5f);
    w.EndLine();
  }
  w.U32(12);
  w.EndLine();
  // Corners differing in exactly one coordinate bit.
  for (uint32_t a = 0; a < 8; ++a)
    for (uint32_t bit = 1; bit < 8; bit <<= 1)
      if (!(a & bit)) {
        w.U32(a);
        w.U32(a | bit);
        w.EndLine();
      }
}

int Usage() {
  fprintf(stderr, "usage: zn_meshgen quad|strip <out> <texture> | zn_meshgen box <out>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string shape = argv[1];
  bool textured = shape == "quad" || shape == "strip";
  if ((textured && argc != 4) || (!textured && (shape != "box" || argc != 3))) return Usage();
  FILE* f = fopen(argv[2], "wb");
  if (!f) {
    perror(argv[2]);
    return 1;
  }
  TokenWriter w(f);
  if (shape == "quad")
    WriteQuad(w, argv[3]);
  else if (shape == "strip")
    WriteStrip(w, argv[3]);
  else
    WriteBox(w);
  w.EndLine();
  if (fclose(f) != 0) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}

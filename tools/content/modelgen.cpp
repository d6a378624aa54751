// Builds a mesh (".znm") or an animated mesh (".zna") from a model description, together with
// the shading texture its triangles are coloured from:
//   zn_modelgen <in.model> <out.znm|out.zna> <out.png> <texture name in the package>
// A model is made of simple solids (ellipsoids, capsules, cones, lathe shapes, puffy extruded
// figures) on a small bone hierarchy; actions are keyed poses interpolated into frames. The
// format is described in data/src/models/README.md.
//
// The engine draws meshes unlit, so the lighting is baked: each material is one row of the
// texture, a ramp from shadow through the colour to a highlight, and each vertex takes the
// point of that ramp that its normal gets from a fixed light.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/content/image_out.h"
#include "tools/content/source_lines.h"
#include "tools/content/token_writer.h"

namespace {

using content::SourceLine;

constexpr double kPi = 3.14159265358979323846;

struct V3 {
  double x = 0, y = 0, z = 0;
  V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(double k) const { return {x * k, y * k, z * k}; }
};
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(const V3& a) { return std::sqrt(Dot(a, a)); }
V3 Norm(const V3& a) {
  double l = Len(a);
  return l > 0 ? a * (1 / l) : V3{0, 0, 1};
}

// Row-vector affine transform: p' = p * M; rows 0-2 the linear part, row 3 the translation.
struct Mat {
  double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  V3 Point(const V3& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
  }
  V3 Dir(const V3& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
  }
};
// a then b.
Mat Mul(const Mat& a, const Mat& b) {
  Mat r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (i == 3 ? b.m[3][j] : 0);
  return r;
}
Mat Translate(const V3& t) {
  Mat r;
  r.m[3][0] = t.x, r.m[3][1] = t.y, r.m[3][2] = t.z;
  return r;
}
Mat Scale(const V3& s) {
  Mat r;
  r.m[0][0] = s.x, r.m[1][1] = s.y, r.m[2][2] = s.z;
  return r;
}
// Rotations in degrees about x, then y, then z.
Mat Rotate(const V3& deg) {
  auto axis = [](int a, double d) {
    double c = std::cos(d * kPi / 180), s = std::sin(d * kPi / 180);
    Mat r;
    int i = (a + 1) % 3, j = (a + 2) % 3;
    r.m[i][i] = c, r.m[i][j] = s, r.m[j][i] = -s, r.m[j][j] = c;
    return r;
  };
  return Mul(Mul(axis(0, deg.x), axis(1, deg.y)), axis(2, deg.z));
}

struct Material {
  double r, g, b;
  double shine = 0.5;
};

struct Vertex {
  V3 p, n;
  int bone = 0;
  int material = 0;
};

struct Mesh {
  std::vector<Vertex> verts;
  std::vector<int> tris;
};

// ---- solids; each is built around the origin and then placed

// A surface of revolution about z: profile points (radius, height) from bottom to top. A
// radius of 0 closes the end in one point. Repeating a profile point makes a sharp edge.
void Lathe(Mesh& out, const std::vector<std::pair<double, double>>& profile, int sides, int bone, int material) {
  const int base = int(out.verts.size());
  std::vector<int> ring_start;
  for (const auto& [r, h] : profile) {
    ring_start.push_back(int(out.verts.size()));
    int n = r <= 1e-9 ? 1 : sides;
    for (int s = 0; s < n; ++s) {
      double a = 2 * kPi * s / sides;
      out.verts.push_back({{r * std::cos(a), r * std::sin(a), h}, {}, bone, material});
    }
  }
  ring_start.push_back(int(out.verts.size()));
  (void)base;
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    int a0 = ring_start[i], b0 = ring_start[i + 1];
    int na = ring_start[i + 1] - a0, nb = ring_start[i + 2] - b0;
    for (int s = 0; s < sides; ++s) {
      int s1 = (s + 1) % sides;
      if (na == 1 && nb == 1) continue;
      if (na == 1) {
        out.tris.insert(out.tris.end(), {a0, b0 + s1, b0 + s});
      } else if (nb == 1) {
        out.tris.insert(out.tris.end(), {a0 + s, a0 + s1, b0});
      } else {
        out.tris.insert(out.tris.end(), {a0 + s, a0 + s1, b0 + s1});
        out.tris.insert(out.tris.end(), {a0 + s, b0 + s1, b0 + s});
      }
    }
  }
}

// A flat figure (points in x, y, counter-clockwise around the origin) puffed out in z to
// `depth` at the middle, both faces.
void Puff(Mesh& out, const std::vector<std::pair<double, double>>& outline, double depth, int bone, int material) {
  const int rings = 5;
  for (int side : {1, -1}) {
    int centre = int(out.verts.size());
    out.verts.push_back({{0, 0, side * depth}, {}, bone, material});
    std::vector<int> prev;
    for (int k = 1; k <= rings; ++k) {
      double t = double(k) / rings;
      double z = side * depth * std::sqrt(std::max(0.0, 1 - t * t)) ;
      if (k == rings) z = side * depth * 0.08;
      std::vector<int> ring;
      for (const auto& [x, y] : outline) {
        ring.push_back(int(out.verts.size()));
        out.verts.push_back({{x * t, y * t, z}, {}, bone, material});
      }
      size_t n = outline.size();
      for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        if (prev.empty()) {
          if (side > 0) out.tris.insert(out.tris.end(), {centre, ring[i], ring[j]});
          else out.tris.insert(out.tris.end(), {centre, ring[j], ring[i]});
        } else if (side > 0) {
          out.tris.insert(out.tris.end(), {prev[i], ring[i], ring[j]});
          out.tris.insert(out.tris.end(), {prev[i], ring[j], prev[j]});
        } else {
          out.tris.insert(out.tris.end(), {prev[i], ring[j], ring[i]});
          out.tris.insert(out.tris.end(), {prev[i], prev[j], ring[j]});
        }
      }
      prev = ring;
    }
  }
}

std::vector<std::pair<double, double>> StarOutline(int points, double r_out, double r_in) {
  std::vector<std::pair<double, double>> p;
  for (int i = 0; i < 2 * points; ++i) {
    double a = kPi / 2 + i * kPi / points;
    double r = i % 2 ? r_in : r_out;
    // Three points per edge keep the puffed faces smooth.
    double a1 = kPi / 2 + (i + 1) * kPi / points, r1 = (i + 1) % 2 ? r_in : r_out;
    for (int k = 0; k < 3; ++k) {
      double t = k / 3.0;
      p.push_back({(1 - t) * r * std::cos(a) + t * r1 * std::cos(a1), (1 - t) * r * std::sin(a) + t * r1 * std::sin(a1)});
    }
  }
  return p;
}

std::vector<std::pair<double, double>> HeartOutline(double size) {
  std::vector<std::pair<double, double>> p;
  for (int i = 0; i < 48; ++i) {
    double t = 2 * kPi * i / 48;
    double x = 16 * std::pow(std::sin(t), 3);
    double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    p.push_back({-x / 34 * size, (y + 2.5) / 34 * size});
  }
  return p;
}

// ---- the description

struct Bone {
  std::string name;
  int parent = -1;
  V3 joint;
};

struct Key {
  int frame;
  V3 rot, move;
  double scale = 1;
};

struct Action {
  std::string name;
  int frames = 1;
  bool loop = true;
  bool linear = false;  // straight between keys instead of a smooth curve
  std::map<int, std::vector<Key>> keys;  // by bone
};

struct Model {
  bool up_z = true;
  std::vector<std::pair<std::string, Material>> materials;
  std::vector<Bone> bones;
  std::vector<Action> actions;
  Mesh mesh;
};

int Find(const SourceLine& l, const std::string& what, const std::string& name,
         const std::vector<std::string>& names) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) l.Fail("unknown " + what + " '" + name + "'");
  return int(it - names.begin());
}

void AddPart(Model& m, const SourceLine& l, const std::vector<std::string>& bone_names,
             const std::vector<std::string>& material_names) {
  const std::string& shape = l.At(1);
  int bone = Find(l, "bone", l.At(2), bone_names);
  int material = Find(l, "material", l.At(3), material_names);
  auto N = [&](size_t i) { return l.Number(i); };
  auto V = [&](size_t i) { return V3{N(i), N(i + 1), N(i + 2)}; };
  Mesh part;
  Mat place;  // from the solid's own frame into the model
  size_t i = 4;
  int sides = 16;
  bool flat = false;
  if (shape == "ellipsoid") {
    // centre, radii
    V3 c = V(4), r = V(7);
    std::vector<std::pair<double, double>> prof;
    const int rings = 10;
    for (int k = 0; k <= rings; ++k) {
      double a = -kPi / 2 + kPi * k / rings;
      prof.push_back({k == 0 || k == rings ? 0 : std::cos(a), std::sin(a)});
    }
    Lathe(part, prof, sides, bone, material);
    place = Mul(Scale(r), Translate(c));
    i = 10;
  } else if (shape == "capsule" || shape == "cone") {
    // from, to, and the radius at each end (a cone: its base radius; it ends in a point)
    V3 a = V(4), b = V(7);
    double r0 = N(10), r1 = shape == "cone" ? 0 : N(11);
    i = shape == "cone" ? 11 : 12;
    double len = Len(b - a);
    std::vector<std::pair<double, double>> prof;
    if (shape == "cone") {
      prof = {{0, 0}, {r0, 0}, {r0, 0}, {r0 * 0.5, len * 0.5}, {0, len}};
    } else {
      const int cap = 5;
      for (int k = 0; k <= cap; ++k) {
        double t = -kPi / 2 + kPi / 2 * k / cap;
        prof.push_back({k == 0 ? 0 : r0 * std::cos(t), r0 * std::sin(t)});
      }
      for (int k = 0; k <= cap; ++k) {
        double t = kPi / 2 * k / cap;
        prof.push_back({k == cap ? 0 : r1 * std::cos(t), len + r1 * std::sin(t)});
      }
    }
    Lathe(part, prof, sides, bone, material);
    // Turn z onto the direction a -> b.
    V3 z = Norm(b - a);
    V3 x = Norm(Cross(std::fabs(z.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0}, z));
    V3 y = Cross(z, x);
    Mat frame;
    frame.m[0][0] = x.x, frame.m[0][1] = x.y, frame.m[0][2] = x.z;
    frame.m[1][0] = y.x, frame.m[1][1] = y.y, frame.m[1][2] = y.z;
    frame.m[2][0] = z.x, frame.m[2][1] = z.y, frame.m[2][2] = z.z;
    place = Mul(frame, Translate(a));
  } else if (shape == "lathe") {
    // centre, sides, then radius height pairs up to a word that is not a number
    V3 c = V(4);
    sides = l.Int(7);
    if (sides < 3 || sides > 64) l.Fail("a lathe has 3 to 64 sides");
    std::vector<std::pair<double, double>> prof;
    i = 8;
    while (i + 1 < l.words.size() && l.words[i].find_first_not_of("0123456789.-") == std::string::npos) {
      prof.push_back({N(i), N(i + 1)});
      i += 2;
    }
    if (prof.size() < 2) l.Fail("a lathe needs at least two profile points");
    Lathe(part, prof, sides, bone, material);
    place = Translate(c);
  } else if (shape == "star" || shape == "heart") {
    // centre, then star: points r_out r_in depth; heart: size depth
    V3 c = V(4);
    if (shape == "star") {
      int points = l.Int(7);
      if (points < 2 || points > 32) l.Fail("a star has 2 to 32 points");
      Puff(part, StarOutline(points, N(8), N(9)), N(10), bone, material);
      i = 11;
    } else {
      Puff(part, HeartOutline(N(7)), N(8), bone, material);
      i = 9;
    }
    place = Translate(c);
  } else {
    l.Fail("unknown solid '" + shape + "'");
  }
  // Options after the solid's own values.
  Mat turn;
  while (i < l.words.size()) {
    const std::string& k = l.words[i++];
    if (k == "rot") {
      turn = Rotate(V(i));
      i += 3;
    } else if (k == "flat") {
      flat = true;
    } else {
      l.Fail("unknown part option '" + k + "'");
    }
  }
  // The turn applies about the solid's own origin, before it is placed.
  place = Mul(turn, place);
  for (Vertex& v : part.verts) v.p = place.Point(v.p);
  // Normals from the placed faces, area weighted; a flat part gets its own vertex per face.
  if (flat) {
    Mesh split;
    for (size_t t = 0; t < part.tris.size(); t += 3)
      for (int k = 0; k < 3; ++k) {
        split.tris.push_back(int(split.verts.size()));
        split.verts.push_back(part.verts[size_t(part.tris[t + k])]);
      }
    part = split;
  }
  for (size_t t = 0; t < part.tris.size(); t += 3) {
    Vertex &a = part.verts[size_t(part.tris[t])], &b = part.verts[size_t(part.tris[t + 1])],
           &c = part.verts[size_t(part.tris[t + 2])];
    V3 n = Cross(b.p - a.p, c.p - a.p);
    a.n = a.n + n, b.n = b.n + n, c.n = c.n + n;
  }
  const int base = int(m.mesh.verts.size());
  for (Vertex& v : part.verts) {
    v.n = Norm(v.n);
    m.mesh.verts.push_back(v);
  }
  for (int t : part.tris) m.mesh.tris.push_back(base + t);
}

Model Parse(const std::string& path) {
  Model m;
  std::vector<std::string> bone_names, material_names;
  Action* action = nullptr;
  for (const SourceLine& l : content::ReadSourceLines(path)) {
    const std::string& k = l.words[0];
    if (k == "up") {
      if (l.At(1) != "y" && l.At(1) != "z") l.Fail("up is y or z");
      m.up_z = l.At(1) == "z";
    } else if (k == "material") {
      const std::string& c = l.At(2);
      char* end = nullptr;
      unsigned long v = std::strtoul(c.c_str(), &end, 16);
      if (c.size() != 6 || *end != 0) l.Fail("colour '" + c + "' is not RRGGBB");
      Material mat{double((v >> 16) & 255) / 255, double((v >> 8) & 255) / 255, double(v & 255) / 255};
      if (l.words.size() > 3) mat.shine = std::clamp(l.Number(3), 0.0, 1.0);
      material_names.push_back(l.At(1));
      m.materials.push_back({l.At(1), mat});
      if (m.materials.size() > 32) l.Fail("at most 32 materials");
    } else if (k == "bone") {
      Bone b{l.At(1), -1, {l.Number(3), l.Number(4), l.Number(5)}};
      if (l.At(2) != "-") b.parent = Find(l, "bone", l.At(2), bone_names);
      else if (!m.bones.empty()) l.Fail("only the first bone is the root");
      if (m.bones.empty() && b.parent >= 0) l.Fail("the first bone is the root; its parent is -");
      bone_names.push_back(b.name);
      m.bones.push_back(b);
    } else if (k == "part") {
      if (m.bones.empty()) {
        bone_names.push_back("root");
        m.bones.push_back({"root", -1, {}});
      }
      AddPart(m, l, bone_names, material_names);
    } else if (k == "action") {
      m.actions.push_back({l.At(1), l.Int(2), true, false, {}});
      action = &m.actions.back();
      if (action->frames < 1 || action->frames > 1000) l.Fail("an action has 1 to 1000 frames");
      for (size_t i = 3; i < l.words.size(); ++i) {
        if (l.words[i] == "loop" || l.words[i] == "once") action->loop = l.words[i] == "loop";
        else if (l.words[i] == "linear") action->linear = true;
        else l.Fail("an action loops or plays once, and may be linear");
      }
    } else if (k == "key") {
      if (!action) l.Fail("a key outside an action");
      int frame = l.Int(1);
      if (frame < 0 || frame >= action->frames) l.Fail("the key's frame is outside the action");
      size_t i = 2;
      while (i < l.words.size()) {
        if (l.words[i] == "|") {
          ++i;
          continue;
        }
        int bone = Find(l, "bone", l.At(i), bone_names);
        Key key{frame, {l.Number(i + 1), l.Number(i + 2), l.Number(i + 3)}, {}, 1};
        i += 4;
        while (i < l.words.size() && l.words[i] != "|") {
          if (l.words[i] == "move") {
            key.move = {l.Number(i + 1), l.Number(i + 2), l.Number(i + 3)};
            i += 4;
          } else if (l.words[i] == "scale") {
            key.scale = l.Number(i + 1);
            i += 2;
          } else {
            l.Fail("unknown key setting '" + l.words[i] + "'");
          }
        }
        auto& list = action->keys[bone];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Key& o) { return o.frame == frame; }), list.end());
        list.push_back(key);
      }
    } else {
      l.Fail("unknown line '" + k + "'");
    }
  }
  if (m.materials.empty()) throw std::runtime_error(path + ": no material");
  if (m.mesh.tris.empty()) throw std::runtime_error(path + ": no part");
  for (auto& a : m.actions)
    for (auto& [bone, keys] : a.keys)
      std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) { return x.frame < y.frame; });
  return m;
}

// The key values of a bone at a frame: Catmull-Rom through the keys, wrapping in a looping
// action and holding the ends in one that plays once.
Key Sample(const Action& a, const std::vector<Key>& keys, double f) {
  const size_t n = keys.size();
  if (n == 1) return keys[0];
  auto value = [](const Key& k, int c) {
    const double v[7] = {k.rot.x, k.rot.y, k.rot.z, k.move.x, k.move.y, k.move.z, k.scale};
    return v[c];
  };
  // Key i at its frame; in a loop, keys repeat every a.frames.
  auto at = [&](long i, double& frame) -> const Key& {
    long w = ((i % long(n)) + long(n)) % long(n);
    long wraps = (i - w) / long(n);
    frame = keys[size_t(w)].frame + double(wraps) * a.frames;
    return keys[size_t(w)];
  };
  long i1;
  if (a.loop) {
    i1 = -1;
    for (size_t i = 0; i < n; ++i)
      if (keys[i].frame <= f) i1 = long(i);
  } else {
    if (f <= keys[0].frame) return keys[0];
    if (f >= keys[n - 1].frame) return keys[n - 1];
    i1 = 0;
    while (i1 + 1 < long(n) && keys[size_t(i1 + 1)].frame <= f) ++i1;
  }
  double f0, f1, f2, f3;
  auto clamp_i = [&](long i) { return a.loop ? i : std::clamp(i, 0L, long(n) - 1); };
  const Key& k0 = at(clamp_i(i1 - 1), f0);
  const Key& k1 = at(i1, f1);
  const Key& k2 = at(clamp_i(i1 + 1), f2);
  const Key& k3 = at(clamp_i(i1 + 2), f3);
  double t = f2 > f1 ? (f - f1) / (f2 - f1) : 0;
  Key out{int(f), {}, {}, 1};
  double r[7];
  for (int c = 0; c < 7; ++c) {
    double p0 = value(k0, c), p1 = value(k1, c), p2 = value(k2, c), p3 = value(k3, c);
    double m1 = f2 > f0 ? (p2 - p0) / (f2 - f0) * (f2 - f1) : 0;
    double m2 = f3 > f1 ? (p3 - p1) / (f3 - f1) * (f2 - f1) : 0;
    double t2 = t * t, t3 = t2 * t;
    if (a.linear) {
      r[c] = p1 + (p2 - p1) * t;
      continue;
    }
    r[c] = (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2;
  }
  out.rot = {r[0], r[1], r[2]};
  out.move = {r[3], r[4], r[5]};
  out.scale = r[6];
  return out;
}

void WriteMat(content::TokenWriter& w, const Mat& m) {
  for (const auto& row : m.m) w.Vec(float(row[0]), float(row[1]), float(row[2]));
  w.EndLine();
}

// How much light a normal gets, 0 (dark) to 1 (highlight). Characters (z up) are seen from
// either side as they turn, so their light falls from above onto both sides alike; items
// (y up) face the viewer and are lit from the upper left front.
double Shade(const Model& m, const V3& n) {
  double diffuse, highlight;
  if (m.up_z) {
    V3 l = Norm({0.55, -0.25, 0.8});
    V3 nn{std::fabs(n.x), n.y, n.z};
    diffuse = std::max(0.0, Dot(nn, l));
    V3 h = Norm(l + V3{1, 0, 0});
    highlight = std::pow(std::max(0.0, Dot(nn, h)), 24);
  } else {
    V3 l = Norm({-0.45, 0.65, 0.6});
    diffuse = std::max(0.0, Dot(n, l));
    V3 h = Norm(l + V3{0, 0, 1});
    highlight = std::pow(std::max(0.0, Dot(n, h)), 24);
  }
  return std::clamp(0.12 + 0.62 * diffuse + 0.3 * highlight, 0.0, 1.0);
}

constexpr int kRamp = 128, kRow = 8;

void WriteTexture(const Model& m, const std::string& png) {
  const int rows = int(m.materials.size());
  SDL_Surface* s = content::NewRgbaSurface(kRamp, kRow * rows);
  if (!s) throw std::runtime_error(SDL_GetError());
  for (int r = 0; r < rows; ++r) {
    const Material& mat = m.materials[size_t(r)].second;
    for (int x = 0; x < kRamp; ++x) {
      double t = (x + 0.5) / kRamp, cr, cg, cb;
      // Shadow: darker and bluer; 0.7 the material's own colour; above it a highlight.
      const double sr = mat.r * 0.3 + 0.03, sg = mat.g * 0.3 + 0.04, sb = mat.b * 0.38 + 0.09;
      if (t < 0.7) {
        double k = t / 0.7;
        k = k * k * (3 - 2 * k);
        cr = sr + (mat.r - sr) * k, cg = sg + (mat.g - sg) * k, cb = sb + (mat.b - sb) * k;
      } else {
        double k = (t - 0.7) / 0.3 * mat.shine;
        cr = mat.r + (1 - mat.r) * k, cg = mat.g + (1 - mat.g) * k, cb = mat.b + (1 - mat.b) * k;
      }
      for (int y = 0; y < kRow; ++y) {
        uint8_t* p = static_cast<uint8_t*>(s->pixels) + (r * kRow + y) * s->pitch + 4 * x;
        p[0] = uint8_t(std::lround(std::clamp(cr, 0.0, 1.0) * 255));
        p[1] = uint8_t(std::lround(std::clamp(cg, 0.0, 1.0) * 255));
        p[2] = uint8_t(std::lround(std::clamp(cb, 0.0, 1.0) * 255));
        p[3] = 255;
      }
    }
  }
  bool ok = content::SavePngWithDescription(s, png, {{"filter", "1"}, {"wrapx", "1"}, {"wrapy", "1"}});
  SDL_FreeSurface(s);
  if (!ok) throw std::runtime_error(png + ": cannot be written");
}

int Run(const std::string& in, const std::string& out, const std::string& png, const std::string& texture) {
  Model m = Parse(in);
  const bool animated = out.size() > 4 && out.compare(out.size() - 4, 4, ".zna") == 0;
  if (animated && m.actions.empty()) throw std::runtime_error(in + ": an animated mesh needs an action");
  if (!animated && m.bones.size() > 1) throw std::runtime_error(in + ": bones need an animated mesh (.zna)");
  WriteTexture(m, png);
  FILE* f = fopen(out.c_str(), "wb");
  if (!f) throw std::runtime_error(out + ": cannot be written");
  content::TokenWriter w(f);
  const int rows = int(m.materials.size());
  w.I32(int32_t(m.mesh.verts.size()));
  w.EndLine();
  for (const Vertex& v : m.mesh.verts) {
    w.Vec(float(v.p.x), float(v.p.y), float(v.p.z));
    w.EndLine();
  }
  // One texture coordinate per vertex: along the ramp by light, down to the material's row.
  w.I32(int32_t(m.mesh.verts.size()));
  w.EndLine();
  for (const Vertex& v : m.mesh.verts) {
    double u = (0.5 + Shade(m, v.n) * (kRamp - 1)) / kRamp;
    double t = (v.material + 0.5) / rows;
    w.Vec(float(u), float(t));
    w.EndLine();
  }
  w.I32(1);
  w.Str(texture);
  w.I32(int32_t(m.mesh.tris.size() / 3));
  w.EndLine();
  for (size_t t = 0; t < m.mesh.tris.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      w.I32(m.mesh.tris[t + size_t(k)]);
      w.I32(m.mesh.tris[t + size_t(k)]);
    }
    w.EndLine();
  }
  if (animated) {
    const size_t nb = m.bones.size();
    w.I32(int32_t(nb));
    w.EndLine();
    for (size_t b = 0; b < nb; ++b) {
      if (b > 0) w.I32(m.bones[b].parent);
      double length = 0.2;
      for (size_t c = b + 1; c < nb; ++c)
        if (m.bones[c].parent == int(b)) {
          length = std::max(0.05, Len(m.bones[c].joint - m.bones[b].joint));
          break;
        }
      w.F32(float(length));
      std::vector<int> mine;
      for (size_t v = 0; v < m.mesh.verts.size(); ++v)
        if (m.mesh.verts[v].bone == int(b)) mine.push_back(int(v));
      w.I32(int32_t(mine.size()));
      for (int v : mine) {
        w.I32(v);
        w.F32(1);
      }
      w.EndLine();
    }
    // Rest pose: from the model into each bone's frame at its joint.
    for (const Bone& b : m.bones) WriteMat(w, Translate(b.joint * -1));
    w.I32(int32_t(m.actions.size()));
    w.EndLine();
    for (const Action& a : m.actions) {
      w.I32(a.frames);
      w.EndLine();
      for (int fr = 0; fr < a.frames; ++fr) {
        std::vector<Mat> global(nb);
        for (size_t b = 0; b < nb; ++b) {
          const Bone& bone = m.bones[b];
          Key k{fr, {}, {}, 1};
          auto it = a.keys.find(int(b));
          if (it != a.keys.end()) k = Sample(a, it->second, fr);
          V3 offset = bone.parent >= 0 ? bone.joint - m.bones[size_t(bone.parent)].joint : bone.joint;
          Mat local = Mul(Mul(Scale({k.scale, k.scale, k.scale}), Rotate(k.rot)), Translate(offset + k.move));
          global[b] = bone.parent >= 0 ? Mul(local, global[size_t(bone.parent)]) : local;
          WriteMat(w, global[b]);
        }
      }
    }
  }
  w.EndLine();
  if (fclose(f) != 0) throw std::runtime_error(out + ": cannot be written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zn_modelgen <in.model> <out.znm|out.zna> <out.png> <texture name>\n");
    return 2;
  }
  return content::RunTool("zn_modelgen", [&] { return Run(argv[1], argv[2], argv[3], argv[4]); });
}

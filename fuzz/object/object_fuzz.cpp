// Loads arbitrary text as the JSON of a game object with a field of every kind, then saves,
// moves and fills it. A malformed text must fail the load, never crash; a failed reload of a
// live object must leave it usable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"
#include "engine/triangulation/triangulation.h"

namespace {

using namespace Zarnith;

enum class Mode { kOff = 0, kOn = 1 };

class Everything : public GameObject {
 public:
  int GetId() override { return 77001; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("i", &Everything::i, false, 1);
    AddField("f", &Everything::f, false, 0.5f);
    AddField("u", &Everything::u, false, 2u);
    AddField("pos", &Everything::pos, false, znVector2(1, 2), kFieldTranslatable);
    AddField("tint", &Everything::tint, false, ColorWhite);
    AddField("flag", &Everything::flag, false, true);
    AddField("tex", &Everything::tex, false, Json::Value(""), 2);
    AddField("text", &Everything::text, false, Json::Value("x"));
    AddField("nodes", &Everything::nodes, false, Json::Value(Json::arrayValue), kFieldTranslatable);
    AddField("mode", &Everything::mode, false, Mode::kOff);
    AddField("small", &Everything::small, false, 0);
    AddField("ball", &Everything::ball, false, PHSphere());
    AddFieldF("rail", &Everything::rail, kFieldTranslatable, false);
    AddField("path", &Everything::path, false, std::vector<znVector2>{}, kFieldTranslatable);
    AddField("hp", &Everything::hp, true, 3);
    return true;
  }

  int i = 0;
  float f = 0;
  uint32_t u = 0;
  znVector2 pos;
  VIColor tint;
  bool flag = false;
  GOResource tex;
  std::string text;
  std::vector<gePolylineNode> nodes;
  Mode mode = Mode::kOff;
  int8_t small = 0;
  PHSphere ball;
  LinearSpline rail;
  std::vector<znVector2> path;
  int hp = 0;
};

// Keeps the triangulator's work per input small.
constexpr size_t kMaxCorners = 64;

void Exercise(Everything& go) {
  go.Save(true, true);
  go.GetObjNodes();
  go.Translate({1.5f, -2});
  if (go.nodes.size() >= 3 && go.nodes.size() <= kMaxCorners) {
    std::vector<gePolylineNode> ring = go.nodes;
    ring.push_back(ring.front());
    DecomposePolyline(ring.data(), int(go.nodes.size()));
  }
  Physical ground(nullptr, 1, 0, {0, 0});
  CSSegment floor(&ground, {-5, 0}, {5, 0}, 0.1f);
  CSArc bump(&ground, {1, 0}, {0, 1}, {0, 0}, 2, true, 0.1f);
  Collision c;
  CheckCollision(&go.ball, &floor, c);
  CheckCollision(&go.ball, &bump, c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Resource names stay unresolved: the fuzzer has no resource catalogue.
  GOResource::catalog = nullptr;
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    Everything fresh;
    if (fresh.Load(text.c_str(), true)) Exercise(fresh);
  }
  {
    Everything live;
    if (!live.Load("{}", false)) __builtin_trap();
    std::string before = live.Save(true, false);
    if (!live.Load(text.c_str(), true) && live.Save(true, false) != before) __builtin_trap();
    Exercise(live);
  }
  return 0;
}

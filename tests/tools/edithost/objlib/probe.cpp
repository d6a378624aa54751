// A tiny object library for the editing host's tests. Built several times over:
//   PROBE_IDS            the ids offered, out of 9801 (probe) and 9802 (mark)
//   PROBE_NO_CREATE      leaves "CreateObject" out
// A probe is a named point that draws a coloured triangle and offers its point for snapping;
// a mark has nothing but its name.
#include "engine/object/gameobject.h"
#include "engine/render/renderer.h"

using namespace Zarnith;

namespace {

class Probe : public GameObject {
 public:
  static constexpr int kTypeId = 9801;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    SetName("probe");
    AddField("pos", &Probe::pos, false, znVector2(0, 0), kFieldTranslatable);
    AddField("size", &Probe::size, false, 1.0f);
    return true;
  }
  void Render(Renderer* r) override {
    VertexC a, b, c;
    a.x = pos.x;
    a.y = pos.y;
    b.x = pos.x + size;
    b.y = pos.y;
    c.x = pos.x;
    c.y = pos.y + size;
    a.color = b.color = c.color = VIColor(255, 0, 0, 255);
    r->Triangle(a, b, c);
  }
  void Snap(SnapProcessor* snap) override { snap->Point(this, kSnapObjectPoints, pos); }

  znVector2 pos;
  float size = 1.0f;
};

class Mark : public GameObject {
 public:
  static constexpr int kTypeId = 9802;
  int GetId() override { return kTypeId; }
};

const int kIds[] = {PROBE_IDS};

}  // namespace

extern "C" int GetId(int index) {
  const int count = static_cast<int>(sizeof kIds / sizeof kIds[0]);
  if (index == -1) return kIds[0] == 0 ? 0 : count;
  return index >= 0 && index < count ? kIds[index] : -1;
}

#ifndef PROBE_NO_CREATE
extern "C" GameObject* CreateObject(int id) {
  for (int offered : kIds) {
    if (offered != id) continue;
    if (id == Probe::kTypeId) return new Probe;
    if (id == Mark::kTypeId) return new Mark;
  }
  return nullptr;
}
#endif

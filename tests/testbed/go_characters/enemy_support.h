#pragma once
// Enemies on the family fixture: the platformer factory, level sources built from a few
// objects, and a stand-in carrier that holds caught enemies where it is told.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testbed/go_characters/enemies.h"
#include "testbed/go_characters/explosion.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {

inline std::string Point(float x, float y) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}";
}

// A polyline through the points, with that collision mask.
inline std::pair<int, std::string> Polyline(uint32_t mask, const std::vector<znVector2>& points) {
  std::string nodes;
  for (const znVector2& p : points)
    nodes += (nodes.empty() ? "" : ", ") + std::string("{\"p\": ") + Point(p.x, p.y) + ", \"r\": 0}";
  return {GOPolyline::kTypeId, "{\"mask\": " + std::to_string(mask) + ", \"nodes\": [" + nodes + "]}"};
}

inline std::pair<int, std::string> Walker(float x, float y, const std::string& more = "") {
  return {GOWalkingMoo::kTypeId, "{\"base_point_\": " + Point(x, y) + more + "}"};
}

// Holds what it caught at a pivot it is given, and remembers what it lost.
class OwnerDouble : public IMooOwner {
 public:
  void MooLost(IMoo* moo) override { lost.push_back(moo); }
  std::pair<znVector2, znVector2> GetPivotData(IMoo*) override { return {pivot, centre}; }

  znVector2 pivot;
  znVector2 centre;
  std::vector<IMoo*> lost;
};

class EnemyGame : public ::testing::Test {
 protected:
  EnemyGame() { fx.AddFactory(new GOFactoryWelmio); }

  void Start(const std::vector<std::pair<int, std::string>>& objects) {
    level = fx.LoadObjects(objects);
    ASSERT_NE(level, nullptr);
  }
  template <class T>
  T* Nth(size_t i) {
    return fx.Objects<T>(level).at(i);
  }
  // Caught by the owner and thrown at once with that velocity.
  void Throw(GOInflableThrowableMoo* moo, OwnerDouble& owner, const znVector2& velocity) {
    ASSERT_TRUE(moo->HitWB(&owner, znVector2(1, 0)));
    moo->Throw(velocity);
  }
  size_t Explosions() { return fx.Objects<GOExplosion>(level).size(); }

  FamilyFixture fx;
  Level* level = nullptr;
};

}  // namespace Zarnith

/*
 * Tests how a LevelCollection orders, suspends and releases its levels. Levels made through the
 * fixture stay with the collection; only one taken out with Exclude is deleted by hand.
 */
#include "tests/engine/level/level_fixture.h"

namespace Zarnith {
namespace {

class LevelCollectionTest : public LevelTest {
 protected:
  Level* Make(uint32_t order) {
    Level* l = new Level(&engine, 1, nullptr, nullptr);
    l->SetOrderNumber(order);
    coll.Add(l);
    return l;
  }
  LevelCollection coll;
};

TEST_F(LevelCollectionTest, SortIsStable) {
  Level* a = Make(2);
  Level* b = Make(1);
  Level* c = Make(2);
  Level* d = Make(0);
  coll.Sort();
  // Orders were 2, 1, 2, 0: d and b come first, and a stays ahead of c because it was added
  // earlier.
  EXPECT_EQ(coll.GetLevels(), (std::list<Level*>{d, b, a, c}));
}

TEST_F(LevelCollectionTest, SuspendAllKeepsEachLevelsOwnSuspension) {
  Level* own = Make(0);
  Level* other = Make(0);
  own->SetSuspended(true);
  coll.SuspendAll(true);
  EXPECT_TRUE(other->IsSuspended());
  Level* late = Make(0);
  EXPECT_FALSE(late->IsSuspended());
  coll.Update(1);
  EXPECT_EQ(late->GetTime(), 1.0f);
  EXPECT_EQ(other->GetTime(), 0.0f);
  // Suspended after SuspendAll(true), so unlike own it isn't remembered as suspended by itself,
  // and SuspendAll(false) wakes it.
  late->SetSuspended(true);
  coll.SuspendAll(false);
  EXPECT_TRUE(own->IsSuspended());
  EXPECT_FALSE(other->IsSuspended());
  EXPECT_FALSE(late->IsSuspended());
}

TEST_F(LevelCollectionTest, ExcludeLeavesTheLevelAlive) {
  Level* a = Make(0);
  LevelCollection::Position pos = coll.Add(new Level(&engine, 1, nullptr, nullptr));
  Level* b = *pos;
  coll.Exclude(pos);
  EXPECT_EQ(coll.GetLevels(), (std::list<Level*>{a}));
  b->Update(1);
  EXPECT_EQ(b->GetTime(), 1.0f);
  delete b;
}

}  // namespace
}  // namespace Zarnith

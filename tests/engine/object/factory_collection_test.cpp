/*
 * Tests how objects are created by id and how a collection keeps, orders and enumerates them. A
 * creator table maps ids to types; the collection hands out a position for each added object, and
 * that position is later used to take the object out. Taking out does not free the object, so a
 * test that does it must delete the object itself, while those left in are freed by the
 * collection. The randomised test checks enumeration by id against a plain filter of the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/object/collection.h"
#include "engine/object/factory.h"

namespace Zarnith {
namespace {

// An object whose id and z order the test chooses.
class Piece : public GameObject {
 public:
  explicit Piece(int id_ = 1, float z_ = 0) : id(id_), z(z_) {}
  int GetId() override { return id; }
  float GetZOrder() override { return z; }
  void Update(float dt) override { updates.push_back(dt); }
  int id;
  float z;
  std::vector<float> updates;
};

// One type for each number, so that a table can be filled with distinct ids.
template <int Id>
class Kind : public GameObject {
 public:
  static constexpr int kTypeId = Id;
  int GetId() override { return Id; }
};

// Registered under 77 but answers 78, to trigger the check made on creation.
class Liar : public GameObject {
 public:
  static constexpr int kTypeId = 77;
  int GetId() override { return 78; }
};

TEST(ObjectFactory, CreatesByIdAndListsIdsInOrder) {
  ObjectCreatorTable table({MakeObjectCreator<Kind<30>>(), MakeObjectCreator<Kind<10>>(),
                            MakeObjectCreator<Kind<20>>()});
  // The creators were given as 30, 10, 20, so the table must have sorted them.
  EXPECT_EQ(table.ids, (std::vector<int>{10, 20, 30}));
  for (int id : table.ids) {
    // Create returns a raw pointer that the caller owns.
    std::unique_ptr<GameObject> go(table.Create(id));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetId(), id);
  }
  EXPECT_EQ(table.Create(15), nullptr);
  EXPECT_EQ(table.creators.size(), 3u);
  EXPECT_TRUE(_CheckUniqueIds({}));

  GameObjectFactory base;
  EXPECT_EQ(base.CreateObject(10), nullptr);
  EXPECT_TRUE(base.GetIds().empty());
}

TEST(ObjectFactoryDeathTest, DuplicatedIdsStop) {
  // Both ids occur twice, and each is reported once before the check fails.
  EXPECT_DEATH(_CheckUniqueIds({MakeObjectCreator<Kind<5>>(), MakeObjectCreator<Kind<6>>(),
                                MakeObjectCreator<Kind<5>>(), MakeObjectCreator<Kind<6>>()}),
               "Duplicated id: 5\nDuplicated id: 6\n.*result");
  // Building the table does not notice the mismatch, because it shows only when an object exists
  // to be asked.
  ObjectCreatorTable table({MakeObjectCreator<Liar>()});
  EXPECT_DEATH(table.Create(77), "answers the id");
}

class CollectionTest : public testing::Test {
 protected:
  // Pieces live in the collection, which deletes them.
  std::vector<Piece*> AddPieces(std::vector<std::pair<int, float>> ids_and_z) {
    std::vector<Piece*> out;
    for (auto s : ids_and_z) {
      out.push_back(new Piece(s.first, s.second));
      positions.push_back(coll.Add(out.back()));
    }
    return out;
  }
  // Continues from where the enumerator stands, so a test calls InitEnumerator first unless it
  // wants just the rest.
  std::vector<GameObject*> Enumerate() {
    std::vector<GameObject*> seen;
    GameObject* go;
    while (coll.GetNext(&go)) seen.push_back(go);
    return seen;
  }
  std::vector<GameObject*> OfId(int id) {
    std::vector<GameObject*> seen;
    coll.EnumerateById(id, [&](GameObject* go) { seen.push_back(go); });
    return seen;
  }
  GameObjectCollection coll;
  std::vector<GameObjectCollection::Position> positions;
};

TEST_F(CollectionTest, EnumeratorFollowsAddingOrderAndRestarts) {
  auto p = AddPieces({{1, 0}, {2, 0}, {1, 0}});
  coll.InitEnumerator();
  EXPECT_EQ(Enumerate(), (std::vector<GameObject*>{p[0], p[1], p[2]}));
  GameObject* go;
  // An exhausted enumerator keeps answering false until it is started again.
  EXPECT_FALSE(coll.GetNext(&go));
  coll.InitEnumerator();
  EXPECT_EQ(Enumerate().size(), 3u);
  coll.Update(0.5f, nullptr);
  EXPECT_EQ(p[2]->updates, std::vector<float>{0.5f});
}

TEST_F(CollectionTest, DeletingTheCurrentElementAdvancesTheEnumerator) {
  auto p = AddPieces({{1, 0}, {1, 0}, {1, 0}});
  coll.InitEnumerator();
  GameObject* go;
  ASSERT_TRUE(coll.GetNext(&go));
  // GetNext has returned p[0] and already moved on to p[1]. Deleting that element must step to
  // p[2], or the next call would use a removed entry.
  coll.Delete(positions[1]);  // the enumerator stands on it
  EXPECT_EQ(Enumerate(), (std::vector<GameObject*>{p[2]}));
  delete p[1];
}

TEST_F(CollectionTest, ZSortIsStable) {
  auto p = AddPieces({{1, 2}, {1, 1}, {1, 2}, {1, 0}});
  coll.ZSort();
  // The z values 2, 1, 2, 0 sort to p[3], p[1], p[0], p[2]; the two objects at 2 keep the order in
  // which they were added.
  EXPECT_EQ(std::vector<GameObject*>(coll.GetObjects().begin(), coll.GetObjects().end()),
            (std::vector<GameObject*>{p[3], p[1], p[0], p[2]}));
  coll.Delete(positions[0]);  // positions stay valid across the sort
  EXPECT_EQ(coll.GetObjects().size(), 3u);
  delete p[0];
}

TEST_F(CollectionTest, ZSortPlacesAZThatIsNoNumberAtZero) {
  // NaN compares false with everything, which would break the ordering a sort relies on. Treated
  // as 0 it ties with p[3], and stability keeps p[1] ahead of it.
  auto p = AddPieces({{1, 2}, {1, std::nanf("")}, {1, -1}, {1, 0}});
  coll.ZSort();
  EXPECT_EQ(std::vector<GameObject*>(coll.GetObjects().begin(), coll.GetObjects().end()),
            (std::vector<GameObject*>{p[2], p[1], p[3], p[0]}));
}

TEST_F(CollectionTest, EnumerateByIdInCollectionOrder) {
  auto p = AddPieces({{7, 3}, {8, 0}, {7, 1}, {7, 2}});
  coll.ZSort();
  // Sorting by z also has to reorder the objects within an id: p[2] at 1, p[3] at 2, p[0] at 3.
  EXPECT_EQ(OfId(7), (std::vector<GameObject*>{p[2], p[3], p[0]}));
  EXPECT_TRUE(OfId(9).empty());
  coll.Delete(positions[1]);
  delete p[1];
  EXPECT_TRUE(OfId(8).empty());
}

// The plain way: the layer's objects of the id, in collection order, filtered from the list.
TEST_F(CollectionTest, EnumerateByIdGivesWhatFilteringTheListGives) {
  // The fixed seed lets a failing step be reproduced.
  std::mt19937 rng(11);
  std::vector<Piece*> live;
  // Runs parallel to live: at[k] is the position of live[k], so both must grow and shrink
  // together.
  std::vector<GameObjectCollection::Position> at;
  auto plain = [&](int id) {
    std::vector<GameObject*> out;
    for (GameObject* go : coll.GetObjects())
      if (go->GetId() == id) out.push_back(go);
    return out;
  };
  auto remove = [&](size_t k) {
    // The object leaves the collection while it is still alive, and is freed only then.
    coll.Delete(at[k]);
    delete live[k];
    live.erase(live.begin() + long(k));
    at.erase(at.begin() + long(k));
  };
  for (int step = 0; step < 3000; ++step) {
    // Of ten draws five add, three remove, one sorts and one changes the collection during an
    // enumeration. An empty collection turns any draw into an addition.
    const uint32_t op = rng() % 10;
    if (op < 5 || live.empty()) {
      // Few ids and few z values make shared ids and equal z common, which is where the order
      // could go wrong.
      live.push_back(new Piece(int(rng() % 4), float(rng() % 5)));
      at.push_back(coll.Add(live.back()));
    } else if (op < 8) {
      remove(rng() % live.size());
    } else if (op < 9) {
      coll.ZSort();
    } else {
      // Objects taken out while the enumeration runs are not visited; ones added are.
      const int id = int(rng() % 4);
      std::vector<GameObject*> expected, seen;
      for (GameObject* go : plain(id)) expected.push_back(go);
      bool added = false;
      coll.EnumerateById(id, [&](GameObject* go) {
        seen.push_back(go);
        // Removes at most one object that has not been visited yet. The current one is already in
        // seen and so is never freed under the enumeration, and the loop must break because remove
        // changes live.
        for (size_t k = 0; k < live.size(); ++k)
          if (live[k]->GetId() == id && std::find(seen.begin(), seen.end(), live[k]) == seen.end() &&
              rng() % 4 == 0) {
            expected.erase(std::remove(expected.begin(), expected.end(), live[k]), expected.end());
            remove(k);
            break;
          }
        // One addition for each enumeration; adding on every visit would keep it from ending.
        if (!added) {
          added = true;
          live.push_back(new Piece(id, 0));
          at.push_back(coll.Add(live.back()));
          // Expected last despite its z of 0, since adding appends and only ZSort reorders.
          expected.push_back(live.back());
        }
      });
      // With nothing visited the callback never ran and so changed nothing; the comparison after
      // the step still covers that id.
      if (!seen.empty()) {
        ASSERT_EQ(seen, expected) << "step " << step;
      }
    }
    for (int id = 0; id < 4; ++id) ASSERT_EQ(OfId(id), plain(id)) << "step " << step;
  }
}

TEST_F(CollectionTest, EnumerateByIdChecksTheId) {
  auto p = AddPieces({{7, 0}});
  // The id changes after the object was filed under 7, so the enumeration meets an object that no
  // longer matches.
  p[0]->id = 6;
  EXPECT_DEATH(OfId(7), "go->GetId\\(\\) == id");
  // The death happened in a child process, so the id is restored here before the collection is
  // torn down.
  p[0]->id = 7;
}

}  // namespace
}  // namespace Zarnith

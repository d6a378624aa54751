/*
 * Checks that the gyro factory lists its ids in order without repeats, makes an object that
 * reports the id asked for, and returns null for ids outside its family. It ends with the corner
 * order of the shared unit quad.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/object/gameobject.h"
#include "testbed/gyrogameobjects/factory.h"

namespace Zarnith {
namespace {

TEST(GyroFactory, MakesItsOwnIdsOnlyAndListsThemInOrder) {
  GOFactoryGyro factory;
  const std::vector<int> ids = factory.GetIds();
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // adjacent_find sees only neighbouring duplicates, so it rules out repeats because the list is
  // sorted.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // The whole family: the wheel's group and the rails, scenery and gauges.
  EXPECT_EQ(ids, (std::vector<int>{13, 39, 52, 214, 750, 751, 752, 753, 755, 756, 757, 758, 759, 800, 1215, 1216}));
  for (int id : {214, 750, 751, 752, 753, 755, 756, 757, 758, 759, 1215, 1216}) {
    SCOPED_TRACE(id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
    std::unique_ptr<GameObject> go(factory.CreateObject(id));
    // Stops here on null, since the next line dereferences the object.
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetId(), id);
  }
  // The camera limits come from the platformer family.
  for (int id : {754, 0, -1, 5110}) EXPECT_EQ(factory.CreateObject(id), nullptr) << id;
  EXPECT_EQ(quad_all.p[0], znVector2(0, 0));
  EXPECT_EQ(quad_all.p[1], znVector2(1, 0));
  EXPECT_EQ(quad_all.p[2], znVector2(1, 1));
  EXPECT_EQ(quad_all.p[3], znVector2(0, 1));
}

}  // namespace
}  // namespace Zarnith

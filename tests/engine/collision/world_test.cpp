/*
 * Tests what happens around a collision record: how mass decides whether a body is static, how
 * ResolveCollision separates two bodies and changes their velocities, and how World collects,
 * filters and updates collidable objects. The resolve rows run two spheres through CheckCollision
 * and then ResolveCollision, and compare positions and velocities afterwards. The world tests
 * share a fixture of five objects added in a fixed order; its Query helper turns the pointers in
 * the returned records into object and shape indexes, so that whole result lists can be compared.
 */
#include "engine/collision/world.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zarnith;

namespace {

// A mass of zero or less means immovable: inverse mass 0, which takes no share of a correction.
// Mass 2 gives exactly 0.5, so an exact comparison is fine. The constructor must also start
// prev_pos at the given position.
TEST(Physical, MassGivesInverseMass) {
  struct Case { float mass, inv; bool is_static; };
  for (Case c : {Case{0, 0, true}, Case{-3, 0, true}, Case{2, 0.5f, false}}) {
    Physical body(nullptr, 1, c.mass, {1, 2});
    EXPECT_EQ(body.inv_mass, c.inv) << c.mass;
    EXPECT_EQ(body.IsStatic(), c.is_static) << c.mass;
    EXPECT_EQ(body.prev_pos, znVector2(1, 2));
  }
}

// Two unit spheres; a is static when its mass is 0.
struct ResolveCase {
  const char* name;
  float mass_a, mass_b;
  znVector2 pos_b, vel_a, vel_b;
  // Asks for exact contact even when the spheres are apart but within the margin.
  bool force;
  znVector2 want_pos_a, want_vel_a, want_pos_b, want_vel_b;
  friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, SettlesContact) {
  const ResolveCase& p = GetParam();
  Physical a(nullptr, 1, p.mass_a, {0, 0}), b(nullptr, 1, p.mass_b, p.pos_b);
  a.vel = p.vel_a;
  b.vel = p.vel_b;
  // The margin on sb makes CheckCollision report gaps of up to 0.1, which the rows with the
  // centres 2.05 apart depend on.
  CSSphere sa(&a, 1), sb(&b, 1, 0.1f);
  Collision c;
  ASSERT_TRUE(CheckCollision(&sa, &sb, c));
  ResolveCollision(c, p.force);
  EXPECT_NEAR(a.pos.x, p.want_pos_a.x, 1e-5);
  EXPECT_NEAR(a.pos.y, p.want_pos_a.y, 1e-5);
  EXPECT_NEAR(b.pos.x, p.want_pos_b.x, 1e-5);
  EXPECT_NEAR(b.pos.y, p.want_pos_b.y, 1e-5);
  EXPECT_NEAR(a.vel.x, p.want_vel_a.x, 1e-5);
  EXPECT_NEAR(a.vel.y, p.want_vel_a.y, 1e-5);
  EXPECT_NEAR(b.vel.x, p.want_vel_b.x, 1e-5);
  EXPECT_NEAR(b.vel.y, p.want_vel_b.y, 1e-5);
  // Read after resolving. A forced contact must end at depth zero; an unforced one may keep its
  // gap, such as 0.05, but may overlap by no more than rounding.
  if (p.force || c.Depth() < 0) {
    EXPECT_NEAR(c.Depth(), 0, 1e-5);
  }
}

// OutOfStatic: the centres are 1.9 apart and the radii add up to 2, so b moves up by 0.1 to y = 2,
// loses its downward speed of 2 and keeps 3 sideways. In MassesOneToThree the inverse masses are 1
// and 1/3, so the bodies take 3/4 and 1/4 of the overlap.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Resolve,
    ::testing::Values(
        // Resting on a static body: pushed out, normal velocity removed, tangential kept.
        ResolveCase{"OutOfStatic", 0, 1, {0, 1.9f}, {}, {3, -2}, false, {}, {}, {0, 2}, {3, 0}},
        // Separating already: nothing changes.
        ResolveCase{"LeavingStatic", 0, 1, {0, 1.9f}, {}, {3, 2}, false, {}, {}, {0, 2}, {3, 2}},
        // Within the margin but apart: left alone unless forced into contact.
        ResolveCase{"ApartStatic", 0, 1, {0, 2.05f}, {}, {0, 0}, false, {}, {}, {0, 2.05f}, {}},
        ResolveCase{"ForcedIntoContact", 0, 1, {0, 2.05f}, {}, {0, 1}, true, {}, {}, {0, 2}, {0, 1}},
        // Static b: the dynamic a moves instead.
        ResolveCase{"DynamicAgainstStatic", 1, 0, {1.9f, 0}, {2, 5}, {}, false, {-0.1f, 0}, {0, 5}, {1.9f, 0}, {}},
        // Masses 1 and 3 overlapping by 0.4: the lighter moves 0.3, the heavier 0.1; both
        // leave with the common normal speed (1 - 3) / 4.
        ResolveCase{"MassesOneToThree", 1, 3, {1.6f, 0}, {1, 2}, {-1, 0}, false, {-0.3f, 0}, {-0.5f, 2}, {1.7f, 0}, {-0.5f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With both inverse masses zero there is nobody to move and the shares would be divided by zero.
// Detection itself accepts the pair; the resolve step has to abort.
TEST(ResolveDeath, TwoStaticBodies) {
  Physical a(nullptr, 1, 0, {0, 0}), b(nullptr, 1, 0, {1, 0});
  CSSphere sa(&a, 1), sb(&b, 1);
  Collision c;
  ASSERT_TRUE(CheckCollision(&sa, &sb, c));
  EXPECT_DEATH(ResolveCollision(c, false), "a collision of two static bodies");
}

// Something else comes first in the object, so the collidable part sits at an offset.
struct Payload {
  virtual ~Payload() = default;
  double data[3] = {};
};

// A collidable whose shapes hold the address of its own body, so a Thing must stay where it was
// built. Its ICollidable part starts after Payload, which shows up any code that treats the two
// pointers as the same address.
struct Thing : Payload, ICollidable {
  Physical body;
  std::vector<std::unique_ptr<CollisionShape>> shapes;
  int updates = 0;

  Thing(uint32_t mask, float mass, znVector2 pos) : body(nullptr, mask, mass, pos) {}
  // Returns the object itself so that calls can be chained; the order of the calls fixes the shape
  // indexes the tests expect.
  Thing& Seg(znVector2 a, znVector2 b) {
    shapes.push_back(std::make_unique<CSSegment>(&body, a, b));
    return *this;
  }
  Thing& Ball(float r) {
    shapes.push_back(std::make_unique<CSSphere>(&body, r));
    return *this;
  }
  int GetShapesCount() override { return int(shapes.size()); }
  // Null tells the caller that the object has no shape.
  CollisionShape* GetCollisionShape() override { return shapes.empty() ? nullptr : shapes[0].get(); }
  // Does no range check: i must be below GetShapesCount().
  CollisionShape* GetCollisionShape(int i) override { return shapes[i].get(); }
  bool UpdateCollisionShape() override { return ++updates, true; }
};

class WorldTest : public ::testing::Test {
 protected:
  // Terrain with two floor pieces, a ghost, ghostly terrain, an empty object, the player.
  Thing floor{1, 0, {0, 0}}, ghost{4, 0, {1, 1}}, both{5, 0, {0, 0}}, empty{0xFFFFFFFF, 0, {}};
  // At (1, 0.5) the player is over the right floor piece only, and inside the ghost's radius.
  Thing player{4, 1, {1, 0.5f}};
  // Declared after the objects it links to, so it is destroyed before them.
  World world;

  void SetUp() override {
    floor.Seg({-5, 0}, {0, 0}).Seg({0, 0}, {5, 0});
    ghost.Ball(1);
    both.Seg({-5, 0}, {5, 0});
    player.Ball(1).Ball(0.1f);
    // The order matters, since results are expected in the order of adding. The player stands in
    // the middle to show that a query skips its own object.
    for (Thing* t : {&floor, &ghost, &player, &empty, &both}) world.Add(t);
  }

  // Which object and shapes each record came from, as (other, its shape, player's shape).
  struct Hit {
    Thing* other;
    int other_shape, own_shape;
    bool operator==(const Hit& h) const {
      return other == h.other && other_shape == h.other_shape && own_shape == h.own_shape;
    }
  };
  // Translates each record's shape addresses into indexes. A shape found in none of the three
  // searched objects leaves nullptr or -1, which matches no expected entry.
  std::vector<Hit> Query(uint32_t mask) {
    std::vector<Hit> hits;
    for (const Collision& c : world.DetectCollisions(&player, mask)) {
      Hit h{nullptr, -1, -1};
      for (Thing* t : {&floor, &ghost, &both})
        for (int i = 0; i < t->GetShapesCount(); ++i)
          if (t->shapes[i].get() == c.a) h.other = t, h.other_shape = i;
      for (int j = 0; j < player.GetShapesCount(); ++j)
        if (player.shapes[j].get() == c.b) h.own_shape = j;
      hits.push_back(h);
    }
    return hits;
  }
};

TEST_F(WorldTest, RecordsGroupedByObjectInWorldOrder) {
  // The big ball touches the right floor piece and both of the others; the small ball only
  // the ghost. The player itself never shows up.
  EXPECT_EQ(Query(0xFFFFFFFF), (std::vector<Hit>{{&floor, 1, 0}, {&ghost, 0, 0}, {&ghost, 0, 1}, {&both, 0, 0}}));
}

// An object is tested when its mask shares a bit with the query's: 1 finds masks 1 and 5, 4 finds
// masks 4 and 5. Mask 2 meets only the empty object, which has every bit but no shape.
TEST_F(WorldTest, MaskFiltersOnFirstBody) {
  EXPECT_EQ(Query(1), (std::vector<Hit>{{&floor, 1, 0}, {&both, 0, 0}}));
  EXPECT_EQ(Query(4), (std::vector<Hit>{{&ghost, 0, 0}, {&ghost, 0, 1}, {&both, 0, 0}}));
  EXPECT_TRUE(Query(2).empty());
}

TEST_F(WorldTest, NormalPointsFromOtherTowardQuery) {
  for (const Collision& c : world.DetectCollisions(&player, 1)) {
    EXPECT_EQ(c.normal, znVector2(0, 1));
    EXPECT_EQ(c.b->body, &player.body);
  }
}

TEST_F(WorldTest, QueryWithoutShapeFindsNothing) {
  EXPECT_TRUE(world.DetectCollisions(&empty, 0xFFFFFFFF).empty());
}

// Add returns a position that must stay usable after later additions: here the middle entry is
// removed once a third has followed it.
TEST_F(WorldTest, DeleteUnlinksOnlyThatEntry) {
  World w;
  w.Add(&floor);
  World::Position pos = w.Add(&ghost);
  w.Add(&both);
  w.Delete(pos);
  std::vector<ICollidable*> left(w.GetCollidables().begin(), w.GetCollidables().end());
  EXPECT_EQ(left, (std::vector<ICollidable*>{&floor, &both}));
}

// One call per object, not per shape: the floor and the player have two shapes, the empty object
// has none, and each still counts 1.
TEST_F(WorldTest, UpdateRebuildsEveryShapeOnce) {
  world.Update(1.0f / 60);
  for (Thing* t : {&floor, &ghost, &player, &empty, &both}) EXPECT_EQ(t->updates, 1);
}

// The time is absolute: the floor lands at its starting point (0, 0) plus (2, 0) * 0.5 = (1, 0),
// and the position (7, 7) set just before plays no part. The dynamic player keeps its place
// despite having a velocity.
TEST_F(WorldTest, SetTimeMovesOnlyStaticBodies) {
  floor.body.vel = {2, 0};
  floor.body.pos = {7, 7};
  player.body.vel = {2, 0};
  world.SetTime(0.5f);
  EXPECT_EQ(floor.body.pos, znVector2(1, 0));
  EXPECT_EQ(player.body.pos, znVector2(1, 0.5f));
}

// CSWrapper lets a bare shape act as a collidable, both inside the world and as the query. The
// query need not be added to the world, and its own mask of 0 doesn't matter because the filter
// looks at the other body.
TEST(CSWrapper, ProbesTheWorld) {
  Physical ground(nullptr, 1, 0, {0, 0}), probe_body(nullptr, 0, 0, {0, 0.5f});
  CSSegment floor(&ground, {-1, 0}, {1, 0});
  CSSphere probe(&probe_body, 1);
  CSWrapper wall(&floor), query(&probe);
  World w;
  w.Add(&wall);
  EXPECT_FALSE(query.UpdateCollisionShape());
  ASSERT_EQ(w.DetectCollisions(&query, 1).size(), 1u);
}

}  // namespace

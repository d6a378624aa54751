// The world's boxes against its plain walk: random worlds of every kind of shape, changed
// between queries in every way the world is told about, must give the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/collision/boxgrid.h"
#include "engine/collision/world.h"
#include "tests/support/collidable_item.h"

using namespace Zarnith;

namespace {

using Item = CollidableItem;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSame(const std::vector<Collision>& got, const std::vector<Collision>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].a, want[k].a) << what << " record " << k;
    EXPECT_EQ(got[k].b, want[k].b) << what << " record " << k;
    EXPECT_TRUE(SameBits(got[k].normal.x, want[k].normal.x) && SameBits(got[k].normal.y, want[k].normal.y) &&
                SameBits(got[k].rest, want[k].rest))
        << what << " record " << k;
  }
}

class RandomWorld {
 public:
  explicit RandomWorld(uint32_t seed) : rng_(seed) {}

  float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  int I(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  znVector2 P(float r) { return {U(-r, r), U(-r, r)}; }
  znVector2 Dir() {
    const float a = U(0, 6.2831853f);
    return {std::cos(a), std::sin(a)};
  }
  znVector2 OddDir() {
    const znVector2 d = Dir();
    return {Odd(d.x), d.y};
  }
  // Now and then a value that no box can hold.
  float Odd(float v) {
    if (!Chance(0.01)) return v;
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f, 3e9f};
    return odd[I(0, 3)];
  }

  std::unique_ptr<CollisionShape> Shape(Physical* body, bool terrain) {
    const float margin = Chance(0.5) ? 0.05f : U(-0.1f, 0.5f);
    const int kind = terrain ? I(0, 3) : (Chance(0.8) ? kShapeSphere : kShapeQuad);
    switch (kind) {
      case kShapeSegment:
        return std::make_unique<CSSegment>(body, P(20), znVector2(U(-20, 20), Odd(U(-20, 20))), margin);
      case kShapeArc:
        return std::make_unique<CSArc>(body, Dir(), OddDir(), P(20), Odd(U(0, 4)), Chance(0.5), margin);
      case kShapeQuad: {
        const znVector2 c(Odd(U(-20, 20)), U(-20, 20));
        const float w = U(0.1f, 3), h = U(0.1f, 3);
        return std::make_unique<CSQuad>(
            body, std::array<znVector2, 4>{c + znVector2(-w, -h), c + znVector2(w, -h), c + znVector2(w, h), c + znVector2(-w, h)},
            margin);
      }
      default:
        return std::make_unique<CSSphere>(body, Odd(Chance(0.05) ? -U(0, 1) : U(0.1f, 3)), margin);
    }
  }

  Physical* NewBody(Item& it, bool dynamic) {
    it.bodies.push_back(std::make_unique<Physical>(nullptr, uint32_t(I(1, 7)), dynamic ? U(0.5f, 3) : 0,
                                                   znVector2(Odd(U(-60, 60)), U(-30, 30))));
    it.bodies.back()->vel = Chance(0.3) ? P(5) : znVector2();
    return it.bodies.back().get();
  }

  // A ball or a quad that moves; terrain (a chain of segments and arcs, sometimes long, on a
  // static body); sometimes shapes on two bodies, or none.
  std::unique_ptr<Item> NewItem() {
    auto it = std::make_unique<Item>();
    const int kind = I(0, 9);
    if (kind == 0) return it;  // no shapes
    if (kind <= 5) {
      Physical* body = NewBody(*it, Chance(0.6));
      const int n = Chance(0.8) ? 1 : 2;
      for (int i = 0; i < n; ++i) it->shapes.push_back(Shape(body, false));
      if (Chance(0.1)) it->shapes.push_back(Shape(NewBody(*it, Chance(0.5)), false));
    } else {
      Physical* body = NewBody(*it, false);
      const int n = Chance(0.2) ? I(50, 300) : I(1, 20);
      // A chain along x: consecutive segments with arcs at the joints.
      znVector2 at = P(10);
      for (int i = 0; i < n; ++i) {
        if (Chance(0.1)) {
          it->shapes.push_back(Shape(body, true));
          continue;
        }
        const znVector2 next = at + znVector2(U(0.2f, 3), U(-1, 1));
        if (Chance(0.7))
          it->shapes.push_back(std::make_unique<CSSegment>(body, at, next, 0.05f));
        else
          it->shapes.push_back(std::make_unique<CSArc>(body, Dir(), Dir(), at, U(0, 1), Chance(0.5), 0.05f));
        at = next;
      }
      if (Chance(0.05)) it->shapes.push_back(Shape(NewBody(*it, false), true));
    }
    it->toggle_on_update = Chance(0.05);
    return it;
  }

  std::mt19937 rng_;
};

struct Placed {
  std::unique_ptr<Item> item;
  World::Position pos;
};

// Queries of every item that may ask, in both ways.
void CompareAll(World& world, std::vector<Placed>& placed, RandomWorld& r, const char* what) {
  for (Placed& p : placed) {
    if (!p.item || !p.item->CanAsk()) continue;
    const uint32_t mask = r.Chance(0.5) ? 0xFFFFFFFFu : uint32_t(r.I(0, 7));
    ExpectSame(world.DetectCollisions(p.item.get(), mask), world.DetectCollisionsPlain(p.item.get(), mask), what);
  }
}

class BroadPhase : public ::testing::Test {
 protected:
  void SetUp() override { World::SetBroadPhaseMinimum(0); }
  void TearDown() override { World::SetBroadPhaseMinimum(48); }
};

TEST_F(BroadPhase, RandomWorldsGiveThePlainRecords) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    RandomWorld r(seed);
    World world;
    std::vector<Placed> placed;
    const int n = r.I(1, 80);
    for (int i = 0; i < n; ++i) {
      placed.push_back({r.NewItem(), {}});
      placed.back().pos = world.Add(placed.back().item.get());
      // The same collidable twice is walked twice.
      if (r.Chance(0.03)) placed.push_back({nullptr, world.Add(placed.back().item.get())});
    }
    auto live = [&]() {
      std::vector<Placed*> v;
      for (Placed& p : placed)
        if (p.item) v.push_back(&p);
      return v;
    };
    CompareAll(world, placed, r, "as built");
    for (int round = 0; round < 12 && !HasFailure(); ++round) {
      std::vector<Placed*> items = live();
      Placed& p = *items[size_t(r.I(0, int(items.size()) - 1))];
      switch (r.I(0, 8)) {
        case 0:  // moved, and said so
          for (auto& b : p.item->bodies) b->pos += r.P(4);
          world.Touch(p.item.get());
          break;
        case 1:  // shapes rebuilt in place, and said so
          for (auto& s : p.item->shapes)
            if (s->GetType() == kShapeSegment) static_cast<CSSegment&>(*s).b += r.P(1);
            else if (s->GetType() == kShapeSphere) static_cast<CSSphere&>(*s).radius = r.U(0.1f, 4);
          world.Touch(p.item.get(), true);
          break;
        case 2:  // switched off or on, and said so
          p.item->active = !p.item->active;
          world.Touch(p.item.get(), true);
          break;
        case 3:  // static bodies placed by time
          world.SetTime(r.U(0, 1));
          break;
        case 4: {  // contacts settled
          if (!p.item->CanAsk()) break;
          for (Collision& c : world.DetectCollisions(p.item.get(), 0xFFFFFFFFu))
            if (!(c.a->body->IsStatic() && c.b->body->IsStatic()) && std::isfinite(c.Depth())) ResolveCollision(c, r.Chance(0.5));
          break;
        }
        case 5: {  // one more
          placed.push_back({r.NewItem(), {}});
          placed.back().pos = world.Add(placed.back().item.get());
          break;
        }
        case 6: {  // one fewer: its entry, and any second entry of it
          Item* gone = p.item.get();
          std::vector<Placed> kept;
          for (Placed& q : placed) {
            if (q.item.get() == gone || (!q.item && *q.pos == gone))
              world.Delete(q.pos);
            else
              kept.push_back(std::move(q));
          }
          placed.swap(kept);
          if (live().empty()) {
            placed.push_back({r.NewItem(), {}});
            placed.back().pos = world.Add(placed.back().item.get());
          }
          break;
        }
        case 7:  // a step: every shape updated, every box taken again
          for (Placed* q : live())
            for (auto& b : q->item->bodies)
              if (!b->IsStatic()) b->pos += b->vel * (1.0f / 60);
          world.Update(1.0f / 60);
          break;
        default:  // a mask changes: read at the query, nothing to say
          if (!p.item->bodies.empty()) p.item->bodies[0]->mask = uint32_t(r.I(0, 7));
          break;
      }
      CompareAll(world, placed, r, "after a change");
    }
  }
}

// A box that grows on one side only (its low corner stays, to the bit: the padding follows the
// largest coordinate, which stays too) is found where it grew, whether the world is told at
// once or takes every box again at a step.
TEST_F(BroadPhase, GrownBoxIsFoundWhereItGrew) {
  for (const bool step : {false, true}) {
    Physical ground(nullptr, 1, 0, {0, 0}), ball_body(nullptr, 1, 1, {-20, 0});
    Item wall, ball;
    auto* seg = new CSSegment(&ground, {-50, 0}, {-49, 0}, 0.05f);
    wall.shapes.emplace_back(seg);
    ball.shapes.push_back(std::make_unique<CSSphere>(&ball_body, 0.5f, 0.05f));
    World world;
    world.Add(&wall);
    world.Add(&ball);
    EXPECT_TRUE(world.DetectCollisions(&ball, 1).empty());
    seg->b = {-10, 0};
    if (step)
      world.Update(1.0f / 60);
    else
      world.Touch(&wall, true);
    const std::vector<Collision> got = world.DetectCollisions(&ball, 1);
    ExpectSame(got, world.DetectCollisionsPlain(&ball, 1), step ? "after a step" : "touched");
    EXPECT_EQ(got.size(), 1u) << step;
  }
}

// A ball rolling along a long chain meets only the chain's shapes under it, from either end of
// the world and far from the origin.
TEST_F(BroadPhase, LongChainAgreesAlongItsLength) {
  Physical ground(nullptr, 1, 0, {1e5f, 3}), ball_body(nullptr, 1, 1, {0, 0});
  Item chain;
  for (int i = 0; i < 2000; ++i)
    chain.shapes.push_back(std::make_unique<CSSegment>(&ground, znVector2(float(i), (i % 2) * 0.05f),
                                                       znVector2(float(i + 1), ((i + 1) % 2) * 0.05f), 0.05f));
  Item ball;
  ball.shapes.push_back(std::make_unique<CSSphere>(&ball_body, 0.5f, 0.05f));
  World world;
  world.Add(&chain);
  world.Add(&ball);
  size_t hits = 0;
  for (float x = -2; x < 2003; x += 0.37f) {
    ball_body.pos = {1e5f + x, 3.5f};
    world.Touch(&ball);
    std::vector<Collision> got = world.DetectCollisions(&ball, 1);
    ExpectSame(got, world.DetectCollisionsPlain(&ball, 1), "on the chain");
    hits += got.size();
  }
  EXPECT_GT(hits, 5000u);
}

TEST(BoxGrid, FindsEveryBoxThatMeetsTheQuery) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-500, 500), size(0, 1);
  BoxGrid grid;
  std::vector<AABB2> boxes;
  for (uint32_t i = 0; i < 3000; ++i) {
    // Sizes from a hundredth to thousands of cells.
    const float s = std::pow(10.0f, size(rng) * 5 - 2);
    const znVector2 c(pos(rng), pos(rng));
    boxes.push_back(AABB2(c, c + znVector2(s, s * size(rng))));
    grid.Insert(i, boxes.back());
  }
  const float inf = std::numeric_limits<float>::infinity();
  boxes.push_back(AABB2({-inf, 0}, {inf, 1}));
  grid.Insert(3000, boxes.back());
  for (uint32_t i = 0; i < 3000; i += 3) grid.Remove(i, boxes[i]);
  for (int q = 0; q < 300; ++q) {
    const znVector2 c(pos(rng), pos(rng));
    const AABB2 query(c, c + znVector2(size(rng) * 4, size(rng) * 4));
    std::vector<bool> seen(boxes.size());
    ASSERT_TRUE(grid.Query(query, [&](uint32_t id) { seen[id] = true; }));
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      const bool present = i == 3000 || i % 3 != 0;
      if (present && boxes[i].Intersects(query)) {
        EXPECT_TRUE(seen[i]) << i;
      }
      if (!present) {
        EXPECT_FALSE(seen[i]) << i;
      }
    }
  }
  // A query too wide for the cells says so.
  EXPECT_FALSE(grid.Query(AABB2({-1e6f, -1e6f}, {1e6f, 1e6f}), [](uint32_t) {}));
}

}  // namespace

// A collision world built and changed from arbitrary bytes: balls, quads, chains of segments
// and arcs, any coordinates (also not finite), static and moving bodies, masks, entries added
// twice, removed, moved and told about. After every change each query through the world's
// boxes must give the plain walk's records, bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/collision/world.h"
#include "tests/support/collidable_item.h"

using namespace Zarnith;

namespace {

using Item = CollidableItem;

// Mostly small numbers, so that shapes meet; a raw float now and then.
float Num(FuzzedDataProvider& in, float range) {
  // One of the sixteen choices copies 32 bits unconverted, which can give NaN, an infinity or a
  // huge value.
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    float f;
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Maps a byte to [-range, range): for range 20, byte 0 gives -20, 128 gives 0 and 255 gives
  // 19.84375.
  return (in.ConsumeIntegral<uint8_t>() - 128) * range / 128.0f;
}

znVector2 Vec(FuzzedDataProvider& in, float range) {
  const float x = Num(in, range);
  return {x, Num(in, range)};
}

std::unique_ptr<CollisionShape> Shape(FuzzedDataProvider& in, Physical* body, int kind) {
  const float margin = Num(in, 0.5f);
  switch (kind) {
    case kShapeSegment: {
      // Drawn ahead of the call, because two draws among its arguments could run in either order
      // and swap the ends.
      const znVector2 a = Vec(in, 20);
      return std::make_unique<CSSegment>(body, a, Vec(in, 20), margin);
    }
    case kShapeArc: {
      const znVector2 s = Vec(in, 1), e = Vec(in, 1), c = Vec(in, 20);
      return std::make_unique<CSArc>(body, s, e, c, Num(in, 4), in.ConsumeBool(), margin);
    }
    case kShapeQuad: {
      std::array<znVector2, 4> corners;
      for (znVector2& c : corners) c = Vec(in, 20);
      return std::make_unique<CSQuad>(body, corners, margin);
    }
    default:
      return std::make_unique<CSSphere>(body, Num(in, 4), margin);
  }
}

std::unique_ptr<Item> NewItem(FuzzedDataProvider& in) {
  auto it = std::make_unique<Item>();
  const int bodies = in.ConsumeIntegralInRange<int>(0, 2);
  for (int b = 0; b < bodies; ++b) {
    const float mass = in.ConsumeBool() ? 1.0f : 0.0f;
    const uint32_t mask = in.ConsumeIntegralInRange<uint32_t>(0, 7);
    // Each body has its own allocation, so the raw pointers given to shapes stay valid when this
    // vector grows.
    it->bodies.push_back(std::make_unique<Physical>(nullptr, mask, mass, Vec(in, 60)));
    it->bodies.back()->vel = Vec(in, 4);
  }
  // Shapes need a body, and with none the index range used below would run from 0 to -1.
  if (it->bodies.empty()) return it;
  const bool terrain = in.ConsumeBool();
  // Up to a few dozen shapes, so that long chains get boxes per shape.
  const int n = in.ConsumeIntegralInRange<int>(1, terrain ? 40 : 3);
  for (int i = 0; i < n; ++i) {
    Physical* body = it->bodies[size_t(in.ConsumeIntegralInRange<int>(0, bodies - 1))].get();
    // Terrain draws its kind as a number from 0 to 3; one without a case in Shape becomes a
    // sphere. Other items are balls or quads.
    const int kind = terrain ? in.ConsumeIntegralInRange<int>(0, 3) : (in.ConsumeBool() ? kShapeSphere : kShapeQuad);
    it->shapes.push_back(Shape(in, body, kind));
  }
  it->toggle_on_update = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  return it;
}

// The order of the records counts too. Shapes are compared by address and numbers by their bytes,
// since == would call a NaN different from itself and 0 equal to -0.
bool Same(const std::vector<Collision>& a, const std::vector<Collision>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].a != b[k].a || a[k].b != b[k].b) return false;
    if (std::memcmp(&a[k].normal, &b[k].normal, sizeof a[k].normal) != 0) return false;
    if (std::memcmp(&a[k].rest, &b[k].rest, sizeof a[k].rest) != 0) return false;
  }
  return true;
}

// pos is the handle Add returned, which Delete needs. An item added twice has two entries.
struct Entry {
  Item* item;
  World::Position pos;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World::SetBroadPhaseMinimum(0);
  FuzzedDataProvider in(data, size);
  // Declared before the world and so destroyed after it: the world does not outlive the items it
  // was given. Items stay here even when their entries are deleted.
  std::vector<std::unique_ptr<Item>> owned;
  std::vector<Entry> entries;
  World world;
  auto add = [&](Item* item) { entries.push_back({item, world.Add(item)}); };
  auto compare = [&]() {
    for (const auto& it : owned) {
      if (!it->CanAsk()) continue;
      // The low three bits cover the masks 0 to 7 that bodies get; the upper bits are all clear or
      // all set.
      const uint32_t mask = in.ConsumeIntegralInRange<uint32_t>(0, 7) | (in.ConsumeBool() ? 0xFFFFFFF8u : 0);
      // Both queries ask about the same item and mask. A difference traps, which ends the process
      // and makes the fuzzer report the input.
      if (!Same(world.DetectCollisions(it.get(), mask), world.DetectCollisionsPlain(it.get(), mask))) __builtin_trap();
    }
  };
  // At least one item is made and owned never shrinks, so owned.size() - 1 in the rounds below
  // cannot wrap around.
  for (int i = in.ConsumeIntegralInRange<int>(1, 24); i > 0; --i) {
    owned.push_back(NewItem(in));
    add(owned.back().get());
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) add(owned.back().get());
  }
  compare();
  // The cap bounds the running time. Once the bytes run out the provider returns the low end of
  // each range, so further rounds would just repeat case 0 on the first item.
  for (int round = 0; round < 32 && in.remaining_bytes() > 0; ++round) {
    Item* item = owned[in.ConsumeIntegralInRange<size_t>(0, owned.size() - 1)].get();
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        for (auto& b : item->bodies) b->pos = Vec(in, 60);
        // The positions were written straight into the bodies, so the world has to be told.
        world.Touch(item);
        break;
      case 1:
        if (!item->shapes.empty()) {
          const size_t k = in.ConsumeIntegralInRange<size_t>(0, item->shapes.size() - 1);
          // The replacement keeps the kind and body of the old shape but gets new geometry. Its
          // arguments are read before the assignment destroys the old shape.
          item->shapes[k] = Shape(in, item->shapes[k]->body, item->shapes[k]->GetType());
        }
        world.Touch(item, true);
        break;
      case 2:
        world.SetTime(Num(in, 1));
        break;
      case 3:
        if (item->CanAsk())
          for (Collision& c : world.DetectCollisions(item, 0xFFFFFFFFu))
            if (!(c.a->body->IsStatic() && c.b->body->IsStatic())) ResolveCollision(c, in.ConsumeBool());
        break;
      case 4:
        owned.push_back(NewItem(in));
        add(owned.back().get());
        break;
      case 5:
        if (!entries.empty()) {
          const size_t k = in.ConsumeIntegralInRange<size_t>(0, entries.size() - 1);
          // The handle is used before its entry is erased. The item itself stays in owned, so
          // compare goes on asking about it, and a second entry may remain.
          world.Delete(entries[k].pos);
          entries.erase(entries.begin() + long(k));
        }
        break;
      case 6:
        world.Update(1.0f / 60);
        break;
      default:
        // No Touch follows this change of mask, so the comparison below also covers a mask the
        // world was not told about.
        if (!item->bodies.empty()) item->bodies[0]->mask = in.ConsumeIntegralInRange<uint32_t>(0, 7);
        break;
    }
    // Runs after each round, even one that changed nothing. It draws masks from the input, so it
    // uses up bytes as well.
    compare();
  }
  return 0;
}

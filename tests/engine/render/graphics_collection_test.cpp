#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/draw.h"
#include "engine/render/graphics_collection.h"
#include "engine/render/renderable.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

// Draws one white triangle (and one line as its particle pass) and logs both passes.
template <class Base>
struct Drawn : Base {
  Drawn(std::string n, AABB2 b, std::vector<std::string>* l, float z = 0) : tag(std::move(n)), box(b), log(l), zorder(z) {}
  void Render(Renderer* r) override {
    log->push_back(tag);
    FillTriangle(r, {box.min.x, box.min.y, 0}, {box.max.x, box.min.y, 0}, {box.max.x, box.max.y, 0}, ColorWhite);
  }
  void RenderParticles(Renderer*) override { log->push_back(tag + "*"); }
  AABB2 GetAABB() override { return box; }
  std::pair<float, float> GetZRange() override { return {zmin, 1e38f}; }
  float GetZOrder() override { return zorder; }

  std::string tag;
  AABB2 box;
  std::vector<std::string>* log;
  float zorder;
  float zmin = -1e38f;
};

struct PlainItem : IRenderable {};
// An entry that can be hidden and marked, as a level's objects are.
struct MarkableItem : IRenderable {
  bool IsHidden() const override { return hidden; }
  bool IsMarked() const override { return marked; }
  bool hidden = false, marked = false;
};
using Item = Drawn<PlainItem>;
using Object = Drawn<MarkableItem>;

TEST(GraphicsCollection, CullsAgainstTheViewAndDrawsTouchingBoxes) {
  CameraInfo cam;  // 20 high, 4:3: x within +-13.33, y within +-10
  std::vector<std::string> log;
  Item inside("in", AABB2({0, 0}, {1, 1}), &log);
  Item touching("touch", AABB2({-12, 10}, {-11, 11}), &log);
  Item above("above", AABB2({0, 10.01f}, {1, 11}), &log);
  Item left("left", AABB2({-20, 0}, {-13.34f, 1}), &log);
  GraphicsCollection gc;
  for (Item* i : {&inside, &touching, &above, &left}) gc.Add(i);
  RecordingRenderer r;
  gc.Render(&r, cam, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"in", "touch", "in*", "touch*"}));
}

TEST(GraphicsCollection, PerspectiveCullsAtTheNearestDepth) {
  CameraInfo cam;
  cam.perspective = true;
  cam.InitAABB();
  std::vector<std::string> log;
  Item unbounded("far", AABB2({500, 500}, {501, 501}), &log);
  Item near("near", AABB2({6, 0}, {7, 1}), &log);  // the view at depth 12.07 is 6.67 wide
  Item beyond("beyond", AABB2({7, 0}, {8, 1}), &log);
  near.zmin = beyond.zmin = 12.071068f;
  GraphicsCollection gc;
  for (Item* i : {&unbounded, &near, &beyond}) gc.Add(i);
  RecordingRenderer r;
  gc.Render(&r, cam, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"far", "near", "far*", "near*"}));
}

TEST(GraphicsCollection, HighlightAndMarkedObjects) {
  struct Case {
    const char* what;
    bool marked, hidden, highlighted;
    uint32_t mode;
    size_t triangles;
    VIColor overlay;  // alpha 0: no overlay expected
  } cases[] = {
      {"plain", false, false, false, kMarkedHighlighted, 1, {}},
      {"marked, highlighted mode", true, false, false, kMarkedHighlighted, 1, {255, 255, 0, 100}},
      {"marked, plain mode", true, false, false, kMarkedPlain, 1, {}},
      {"marked, skipped mode", true, false, false, kMarkedSkipped, 0, {}},
      {"hidden", false, true, false, kMarkedHighlighted, 0, {}},
      {"hidden but highlighted", false, true, true, kMarkedHighlighted, 1, {255, 0, 0, 100}},
      {"marked and highlighted", true, false, true, kMarkedSkipped, 1, {255, 0, 0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    Object obj("o", AABB2({0, 0}, {1, 1}), &log);
    obj.marked = c.marked;
    obj.hidden = c.hidden;
    GraphicsCollection gc;
    gc.Add(&obj);
    RecordingRenderer r;
    gc.Render(&r, CameraInfo(), c.mode, c.highlighted ? &obj : nullptr);
    EXPECT_EQ(r.Count(Kind::kTriangle), c.triangles);
    auto overlays = r.Of(Kind::kOverlayTriangle);
    ASSERT_EQ(overlays.size(), c.overlay.a ? 1u : 0u);
    if (c.overlay.a) {
      EXPECT_EQ(overlays[0].v[0].color, c.overlay);
      EXPECT_FLOAT_EQ(overlays[0].v[0].z, 0.01f);
    }
  }
}

TEST(GraphicsCollectionDeathTest, UnknownModeForAMarkedObjectStops) {
  std::vector<std::string> log;
  Object obj("o", AABB2({0, 0}, {1, 1}), &log);
  obj.marked = true;
  GraphicsCollection gc;
  gc.Add(&obj);
  RecordingRenderer r;
  EXPECT_DEATH(gc.Render(&r, CameraInfo(), 3, nullptr), "unknown MarkedMode");
}

// The particles pass reuses the geometry pass's culling; an entry that changes the list while
// it draws makes the pass cull again, so no answer lands on the wrong entry.
TEST(GraphicsCollection, ParticlesFollowTheViewWhenTheListChangesWhileDrawing) {
  std::vector<std::string> log;
  GraphicsCollection gc;
  struct Changer : Item {
    using Item::Item;
    void Render(Renderer* r) override {
      Item::Render(r);
      if (change) change();
    }
    std::function<void()> change;
  };
  Changer first("first", AABB2({0, 0}, {1, 1}), &log);
  Item out("out", AABB2({50, 0}, {51, 1}), &log), in("in", AABB2({2, 0}, {3, 1}), &log);
  Item added("added", AABB2({4, 0}, {5, 1}), &log);
  gc.Add(&first);
  const GraphicsCollection::Position out_pos = gc.Add(&out);
  gc.Add(&in);
  for (const char* change : {"none", "delete", "add"}) {
    log.clear();
    first.change = nullptr;
    if (std::string(change) == "delete") first.change = [&] { gc.Delete(out_pos); };
    if (std::string(change) == "add") first.change = [&] { gc.Add(&added); };
    RecordingRenderer r;
    gc.Render(&r, CameraInfo(), 0, nullptr);
    std::vector<std::string> expected{"first", "in", "first*", "in*"};
    if (std::string(change) == "add") expected = {"first", "in", "added", "first*", "in*", "added*"};
    EXPECT_EQ(log, expected) << change;
  }
}

// An entry may take itself out of the list while it draws (an object removed at once, say),
// alone or with its neighbours, before or after another entry changed the list: the walk goes
// on with the entries after it as the list now is.
TEST(GraphicsCollection, AnEntryTakingItselfOutWhileItDrawsLeavesTheRestToBeDrawn) {
  struct Case {
    const char* what;
    const char* acts;  // the entries that act, in the order of `deeds`
    std::vector<std::vector<std::string>> deeds;  // per actor: "-x" takes x out, "+d" adds d
    std::vector<std::string> drawn;
  } cases[] = {
      {"the first", "a", {{"-a"}}, {"a", "b", "c", "b*", "c*"}},
      {"the last", "c", {{"-c"}}, {"a", "b", "c", "a*", "b*"}},
      {"the last, adding one", "c", {{"-c", "+d"}}, {"a", "b", "c", "d", "a*", "b*", "d*"}},
      {"the first with the next", "a", {{"-a", "-b"}}, {"a", "c", "c*"}},
      {"one with the one before", "b", {{"-a", "-b"}}, {"a", "b", "c", "c*"}},
      {"one after another entry added", "ab", {{"+d"}, {"-b"}}, {"a", "b", "c", "d", "a*", "c*", "d*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    GraphicsCollection gc;
    std::map<std::string, GraphicsCollection::Position> pos;
    struct Actor : Item {
      using Item::Item;
      void Render(Renderer* r) override {
        Item::Render(r);
        if (act) std::exchange(act, nullptr)();
      }
      std::function<void()> act;
    };
    std::map<std::string, std::unique_ptr<Actor>> items;
    for (const char* tag : {"a", "b", "c", "d"})
      items[tag] = std::make_unique<Actor>(tag, AABB2({0, 0}, {1, 1}), &log);
    for (const char* tag : {"a", "b", "c"}) pos[tag] = gc.Add(items[tag].get());
    for (size_t i = 0; c.acts[i]; ++i) {
      const std::vector<std::string> deeds = c.deeds[i];
      items[std::string(1, c.acts[i])]->act = [&, deeds] {
        for (const std::string& deed : deeds) {
          const std::string tag = deed.substr(1);
          if (deed[0] == '+') pos[tag] = gc.Add(items[tag].get());
          else gc.Delete(pos[tag]);
        }
      };
    }
    RecordingRenderer r;
    gc.Render(&r, CameraInfo(), 0, nullptr);
    EXPECT_EQ(log, c.drawn);
  }
}

// Frames walk the list from an array taken when it last changed: a list sorted, added to or
// cut between frames is drawn as it now is. Enough entries that the walk reads ahead.
TEST(GraphicsCollection, FramesDrawTheListAsItIsAfterChangesBetweenThem) {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Item>> items;
  GraphicsCollection gc;
  std::vector<GraphicsCollection::Position> pos;
  for (int i = 0; i < 40; ++i) {
    const float x = i % 3 == 0 ? 100.0f : 0.0f;  // every third out of view
    items.push_back(std::make_unique<Item>(std::to_string(i), AABB2({x, 0}, {x + 1, 1}), &log, float(40 - i)));
    pos.push_back(gc.Add(items.back().get()));
  }
  auto frame = [&] {
    log.clear();
    RecordingRenderer r;
    gc.Render(&r, CameraInfo(), 0, nullptr);
    return std::vector<std::string>(log.begin(), log.begin() + log.size() / 2);
  };
  auto expected = [&](bool sorted) {
    std::vector<std::string> e;
    for (int k = 0; k < 40; ++k) {
      const int i = sorted ? 39 - k : k;
      if (i % 3 != 0 && items[size_t(i)]) e.push_back(std::to_string(i));
    }
    return e;
  };
  EXPECT_EQ(frame(), expected(false));
  gc.ZSort();
  EXPECT_EQ(frame(), expected(true));
  for (int i : {38, 20, 1}) {
    gc.Delete(pos[size_t(i)]);
    items[size_t(i)].reset();
  }
  EXPECT_EQ(frame(), expected(true));
  Item late("late", AABB2({0, 0}, {1, 1}), &log);
  gc.Add(&late);
  std::vector<std::string> with_late = expected(true);
  with_late.push_back("late");
  EXPECT_EQ(frame(), with_late);
  // The last entry adds one while it draws: the list walk draws it in the same frame.
  struct Adder : Item {
    using Item::Item;
    void Render(Renderer* r) override {
      Item::Render(r);
      if (add) gc->Add(std::exchange(add, nullptr));
    }
    GraphicsCollection* gc = nullptr;
    Item* add = nullptr;
  };
  Adder adder("adder", AABB2({0, 0}, {1, 1}), &log);
  Item added("added", AABB2({0, 0}, {1, 1}), &log);
  adder.gc = &gc;
  adder.add = &added;
  gc.Add(&adder);
  with_late.insert(with_late.end(), {"adder", "added"});
  EXPECT_EQ(frame(), with_late);
}

TEST(GraphicsCollection, SortIsStableAndEnumerationSurvivesDeletes) {
  std::vector<std::string> log;
  Item a("a", {}, &log, 2), b("b", {}, &log, 1), c("c", {}, &log, 2), d("d", {}, &log, 1);
  GraphicsCollection gc;
  std::vector<GraphicsCollection::Position> pos;
  for (Item* i : {&a, &b, &c, &d}) pos.push_back(gc.Add(i));
  gc.ZSort();
  auto names = [&gc] {
    std::string s;
    IRenderable* it;
    gc.InitEnumerator();
    while (gc.GetNext(&it)) s += static_cast<Item*>(it)->tag;
    return s;
  };
  EXPECT_EQ(names(), "bdac");

  gc.InitEnumerator();
  IRenderable* it;
  ASSERT_TRUE(gc.GetNext(&it));  // b; the cursor now rests on d
  gc.Delete(pos[3]);
  ASSERT_TRUE(gc.GetNext(&it));
  EXPECT_EQ(it, &a);
  EXPECT_EQ(names(), "bac");
}

}  // namespace
}  // namespace Zarnith

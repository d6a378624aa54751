/*
 * Follows objects through a level's life: queued by an add, moved into a layer by
 * ProcessAddedList, and deleted at once or by ProcessDestroyedList. The tests interrupt that path
 * at awkward points, such as a destroy while the add queue is being worked through or an unload
 * with objects still queued. They then check that layers, collision world, graphics, names and
 * handles agree. Probe::alive and the probe log show whether an object was deleted exactly once.
 */
#include <algorithm>
#include <list>
#include <set>

#include "engine/collision/world.h"
#include "tests/engine/level/level_fixture.h"

namespace Zarnith {
namespace {

// Tells whether the object is in the layer, and on the way checks that the layer's object list and
// its collision world agree, so each use tests both.
bool InLayer(Level* level, uint32_t layer, GameObject* go) {
  const auto& objs = level->GetLayerObjects(layer)->GetObjects();
  const auto& coll = level->GetWorld(layer)->GetCollidables();
  bool in_objects = std::find(objs.begin(), objs.end(), go) != objs.end();
  bool in_world = std::find(coll.begin(), coll.end(), static_cast<ICollidable*>(go)) != coll.end();
  EXPECT_EQ(in_objects, in_world);
  return in_objects;
}

// The handle counter is shared by all levels: the object added to the other level gets the next
// number, although the first object is already gone. An old handle therefore finds nothing instead
// of a newer object.
TEST_F(LevelTest, HandlesCountOnAcrossLevelsAndAreNeverReused) {
  Probe* a = Add("a");
  int first = a->GetHandle();
  level->ProcessAddedList();
  level->DestroyObject(a, true);
  Level other(&engine, 1, nullptr, nullptr);
  Probe* b = new Probe();
  other.AddObject(b, 0, -1);
  EXPECT_EQ(b->GetHandle(), first + 1);
  EXPECT_EQ(level->GetObjectByHandle(first), nullptr);
}

TEST_F(LevelTest, ObjectsMadeDuringAnUpdateLandInTheirMakersLayer) {
  Probe* maker = Add("maker", 1);
  Probe* child = nullptr;
  maker->on_update = [&](Probe* self, float) {
    // The callback runs in both updates below; this keeps it to one child.
    if (child) return;
    child = new Probe();
    self->GetLev()->AddObject(child, Level::kCurrentLayer, -1);
  };
  Probe* outside = new Probe();
  level->AddObject(outside, Level::kCurrentLayer, -1);
  level->Update(1.0f / 60);
  ASSERT_NE(child, nullptr);
  // Added outside any object's update, so there is no maker whose layer could be taken; the child
  // gets its maker's layer 1.
  EXPECT_EQ(outside->GetLayer(), 2);
  EXPECT_EQ(child->GetLayer(), 1);
  EXPECT_FALSE(InLayer(level.get(), 1, child));  // queued until the next step
  level->Update(1.0f / 60);
  EXPECT_TRUE(InLayer(level.get(), 1, child));
  // One update, not two: the child was still queued while the first step ran.
  EXPECT_EQ(child->counter, 1);
}

TEST_F(LevelTest, AddedAndDestroyedBeforeProcessing) {
  Probe* p = Add("p");
  int handle = p->GetHandle();
  level->DestroyObject(p, false);
  // A queued destroy hides the object from handle lookup at once, though it still passes through
  // its layer before it is deleted.
  EXPECT_EQ(level->GetObjectByHandle(handle), nullptr);
  level->ProcessAddedList();
  EXPECT_TRUE(InLayer(level.get(), 0, p));
  level->ProcessDestroyedList();
  EXPECT_EQ(Probe::alive, 0);
  EXPECT_FALSE(level->HasNamedObject("p"));
}

// Counts its InitGO and destroys its victim at once from it.
class Killer : public Probe {
 public:
  void InitGO() override {
    ++inits;
    // The true asks for deletion inside this call instead of queuing it, so the add loop that
    // called InitGO must cope with its list changing.
    if (victim) GetLev()->DestroyObject(victim, true);
  }
  Probe* victim = nullptr;
  int inits = 0;
};

struct RemovalCase {
  const char* what;
  int killer, victim;  // of three objects queued in this order
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.what; }

class RemovalDuringAddTest : public LevelTest, public ::testing::WithParamInterface<RemovalCase> {};

// The queue is being worked through: the victim may be in its layer already or not yet.
TEST_P(RemovalDuringAddTest, ImmediateDestroyFromInitGO) {
  const RemovalCase& c = GetParam();
  std::vector<Killer*> objs;
  for (int i = 0; i < 3; ++i) {
    objs.push_back(new Killer());
    level->AddNamedObject(objs.back(), "o" + std::to_string(i), 0);
  }
  // Set after queuing and before processing, so the kill happens in the middle of
  // ProcessAddedList.
  objs[c.killer]->victim = objs[c.victim];
  level->ProcessAddedList();
  EXPECT_EQ(Probe::alive, 2);
  std::list<GameObject*> expected;
  for (int i = 0; i < 3; ++i) {
    if (i == c.victim) continue;
    expected.push_back(objs[i]);
    // Exactly one InitGO for each survivor: the removal may make the loop neither skip an entry
    // nor visit one twice.
    EXPECT_EQ(objs[i]->inits, 1) << i;
  }
  EXPECT_EQ(level->GetLayerObjects(0)->GetObjects(), expected);
  EXPECT_EQ(level->GetGraphics(0)->Size(), 2u);
  EXPECT_FALSE(level->HasNamedObject(("o" + std::to_string(c.victim)).c_str()));
  // A further step and the unload would run into any pointer to the victim left in a list.
  level->Update(1);
  level.reset();
  EXPECT_EQ(Probe::alive, 0);
}

// With the queue o0, o1, o2: o1 removes itself while being set up, o2 removes o0, which has been
// handled already, and o0 removes o2, which is still waiting.
INSTANTIATE_TEST_SUITE_P(Removals, RemovalDuringAddTest,
                         ::testing::Values(RemovalCase{"itself", 1, 1},
                                           RemovalCase{"an_earlier_one", 2, 0},
                                           RemovalCase{"a_later_one", 0, 2}),
                         [](const ::testing::TestParamInfo<RemovalCase>& i) {
                           // Used as the test name, which is why the labels have underscores and
                           // no spaces.
                           return std::string(i.param.what);
                         });

TEST_F(LevelTest, DestroyingTwiceOrAStaticObject) {
  Probe* p = Add("p");
  Probe* s = AddStatic("s");
  level->ProcessAddedList();
  level->DestroyObject(p, false);
  level->DestroyObject(p, false);  // already queued: nothing
  ::testing::internal::CaptureStderr();
  level->DestroyObject(s, false);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Attempted destroying static object. Handle=" +
                     std::to_string(s->GetHandle()) + ", ID=9001"),
            std::string::npos);
  level->ProcessDestroyedList();
  // Only the static object is left: p was deleted once despite two requests, and s was refused
  // with the message above.
  EXPECT_EQ(Probe::alive, 1);
  EXPECT_EQ(level->GetNamedObject("s"), s);
}

TEST_F(LevelTest, RenameOntoATakenNameFailsAndChangesNothing) {
  Probe* a = Add("a");
  Probe* b = Add("b");
  Probe* unnamed = new Probe();
  level->AddObject(unnamed, 0, -1);
  level->ProcessAddedList();
  // A refused rename must leave the object's own name and the level's lookup as they were, which
  // the checks below compare from both sides.
  EXPECT_FALSE(level->SetObjectName(b, "a"));
  EXPECT_FALSE(level->SetObjectName(unnamed, "a"));
  EXPECT_EQ(b->GetName(), "b");
  EXPECT_EQ(unnamed->GetName(), "");
  EXPECT_EQ(level->GetNamedObject("a"), a);
  EXPECT_EQ(level->GetNamedObject("b"), b);
  EXPECT_EQ(level->GetObjectName(unnamed), "");

  EXPECT_TRUE(level->SetObjectName(b, "c"));
  EXPECT_FALSE(level->HasNamedObject("b"));
  // The first argument takes over the name of the second, which is left without one.
  level->ReplaceNamedObject(unnamed, a);
  EXPECT_EQ(level->GetNamedObject("a"), unnamed);
  EXPECT_EQ(level->GetObjectName(a), "");
}

TEST_F(LevelTest, MovingBetweenLayers) {
  Probe* p = Add("p", 0);
  level->ProcessAddedList();
  // The move takes effect at once, without a processing step, and carries the collision and
  // graphics entries along.
  level->SetObjectLayer(p, 2);
  EXPECT_FALSE(InLayer(level.get(), 0, p));
  EXPECT_TRUE(InLayer(level.get(), 2, p));
  EXPECT_EQ(level->GetGraphics(0)->Size(), 0u);
  EXPECT_EQ(level->GetGraphics(2)->Size(), 1u);
}

// Covers the four places an object can be at unload: in a layer, in a layer and queued for
// destruction, queued for adding, and in both queues. The last is where a double delete would
// happen.
TEST_F(LevelTest, UnloadDestroysEveryObjectOnceWhereverItWaits) {
  Probe* in_layer = Add("in_layer");
  Probe* doomed = Add("doomed");
  level->ProcessAddedList();
  level->DestroyObject(doomed, false);
  Add("waiting");
  Probe* both = Add("both");
  level->DestroyObject(both, false);
  EXPECT_EQ(Probe::alive, 4);
  (void)in_layer;
  level.reset();
  EXPECT_EQ(Probe::alive, 0);
  auto& log = ProbeLog();
  for (const char* name : {"in_layer", "doomed", "waiting", "both"})
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("destroyed ") + name), 1) << name;
}

// Looks its partner up by name and handle while it is destroyed, as objects that unregister
// from another one do.
class Leaver : public Probe {
 public:
  static std::set<GameObject*>& Live() {
    static std::set<GameObject*> live;
    return live;
  }
  Leaver() { Live().insert(this); }
  ~Leaver() override {
    // Removed from the live set first, so a lookup that still returned this object would count as
    // dangling too.
    Live().erase(this);
    for (GameObject* found : {GetLev()->HasNamedObject(partner.c_str())
                                  ? GetLev()->GetNamedObject(partner.c_str())
                                  : nullptr,
                              GetLev()->GetObjectByHandle(partner_handle)})
      if (found && !Live().count(found)) ++dangling;
  }
  std::string partner;
  int partner_handle = -1;
  static int dangling;
};
int Leaver::dangling = 0;

TEST_F(LevelTest, UnloadLeavesNoDestroyedObjectToFind) {
  Leaver::dangling = 0;
  Leaver* a = new Leaver();
  Leaver* b = new Leaver();
  level->AddNamedObject(a, "a", 0);
  // The two sit in different layers and name each other, so whichever is destroyed second looks
  // for one that is already gone.
  level->AddNamedObject(b, "b", 2);
  level->ProcessAddedList();
  a->partner = "b";
  b->partner = "a";
  a->partner_handle = b->GetHandle();
  b->partner_handle = a->GetHandle();
  level.reset();
  EXPECT_EQ(Leaver::dangling, 0);
  EXPECT_TRUE(Leaver::Live().empty());
}

TEST_F(LevelTest, ConstructionSetsVariablesAndCopiesStateDictionaries) {
  MapDictionary global, local;
  global.SetVariable("g", 5);
  local.SetVariable("l", std::string("x"));
  Level l(&engine, 1, &global, &local);
  // The variables named "0" and "1" come from the constructor; neither dictionary passed in holds
  // them.
  EXPECT_EQ(l.GetVariableI("1"), 1);
  EXPECT_TRUE(l.IsDefined("0"));
  EXPECT_EQ(l.GetGlobalState().GetVariableI("g"), 5);
  EXPECT_EQ(l.GetLocalState().GetVariableS("l"), "x");
  EXPECT_FALSE(l.GetLocalState().IsDefined("g"));
}

}  // namespace
}  // namespace Zarnith

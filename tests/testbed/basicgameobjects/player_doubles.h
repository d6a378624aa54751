/*
 * Tests put these objects into a level, let the player act on them, then read back what each one
 * recorded. GhostDouble supplies the placement fields and the sphere; its subclasses add an
 * interface or a type name, with public members that a test sets to choose the answer or inspects
 * afterwards. DoublesFactory lets level data create the concrete types by id.
 */
#pragma once
// Stand-ins for what the player meets of other families: a catchable enemy, a hittable switch,
// a shadow drawer. Each is a static ghost sphere at "pos" so that the player's wind bullet and
// contacts find it.
#include <set>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "testbed/basicgameobjects/moo.h"
#include "testbed/basicgameobjects/shadows.h"

namespace Zarnith {

class GhostDouble : public GameObject {
 public:
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("pos", &GhostDouble::pos, false, znVector2(0, 0));
    AddField("r", &GhostDouble::r, false, 1.25f);
    return true;
  }
  bool InitStatic() override {
    if (!GameObject::InitStatic()) return false;
    // Built here and not in a constructor, because pos and r get their loaded values only after
    // construction.
    sphere = PHSphere(this, 4, 0.0f, pos, r, 0.05f);
    return true;
  }
  using GameObject::GetCollisionShape;
  CollisionShape* GetCollisionShape() override { return &sphere; }

  znVector2 pos;
  float r = 1.25f;
  PHSphere sphere;
};

// Catches when told to; counts what the carrier does with it.
class MooDouble : public GhostDouble, public IMoo {
 public:
  static constexpr int kTypeId = 9101;
  int GetId() override { return kTypeId; }
  bool Is(const char* what) override {
    return std::string(what) == "moo" || (enemy && std::string(what) == "enemy");
  }
  // The direction is recorded before the catchable check, so refused hits show up in hit_dirs too.
  bool HitWB(IMooOwner* new_owner, const znVector2& dir) override {
    hit_dirs.push_back(dir);
    if (!catchable) return false;
    // The previous owner is told before it is replaced; a second catch by the same owner sends no
    // MooLost.
    if (owner && owner != new_owner) owner->MooLost(this);
    owner = new_owner;
    return true;
  }
  void OwnerLost() override {
    ++owner_lost;
    owner = nullptr;
  }
  uint32_t GetFeatures() override { return 15; }
  // Only records the velocity and lets go: the sphere is not set moving and the owner gets no
  // MooLost.
  void Throw(const znVector2& vel) override {
    throws.push_back(vel);
    owner = nullptr;
  }
  void HitThrownMoo(const znVector2&) override {}

  bool catchable = true;
  bool enemy = false;
  IMooOwner* owner = nullptr;
  std::vector<znVector2> hit_dirs;
  std::vector<znVector2> throws;
  int owner_lost = 0;
};

// Answers "moo" without being one.
class FakeMooDouble : public GhostDouble {
 public:
  static constexpr int kTypeId = 9102;
  int GetId() override { return kTypeId; }
  // Without an IMoo base, a dynamic_cast to IMoo gives null even though the name matches.
  bool Is(const char* what) override { return std::string(what) == "moo"; }
};

class HittableDouble : public GhostDouble, public IHittable {
 public:
  static constexpr int kTypeId = 9103;
  int GetId() override { return kTypeId; }
  // Each hit is recorded whatever the answer, but hit_by keeps only the latest hitter.
  bool Hit(const znVector2& dir, GameObject* by) override {
    hits.push_back(dir);
    hit_by = by;
    return answer;
  }

  bool answer = false;
  std::vector<znVector2> hits;
  GameObject* hit_by = nullptr;
};

// Keeps what registers with it; its log outlives it.
class ShadowDrawerDouble : public GameObject, public IShadowProcessor {
 public:
  static constexpr int kTypeId = 9104;
  // Shared by all drawers in the process, so a test clears it before counting on its contents.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }

  int GetId() override { return kTypeId; }
  void AddItem(const ShadowItem& item) override { items.push_back(item); }
  void RegisterShadowyObject(IShadowy* obj) override {
    // The set swallows a duplicate registration, while the log still gains a second line.
    registered.insert(obj);
    Log().push_back("register");
  }
  void UnregisterShadowyObject(IShadowy* obj) override {
    registered.erase(obj);
    Log().push_back("unregister");
  }

  std::set<IShadowy*> registered;
  std::vector<ShadowItem> items;
};

class DoublesFactory : public TableFactory {
 public:
  DoublesFactory() : TableFactory(Table()) {}

 private:
  // Static because it runs before the base class is constructed; all factories share the one
  // table.
  static const ObjectCreatorTable& Table() {
    static const ObjectCreatorTable table{ObjectCreatorList{
        MakeObjectCreator<MooDouble>(), MakeObjectCreator<FakeMooDouble>(),
        MakeObjectCreator<HittableDouble>(), MakeObjectCreator<ShadowDrawerDouble>()}};
    return table;
  }
};

}  // namespace Zarnith

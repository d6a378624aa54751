#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/script/script.h"

namespace Zarnith {

// A non-visual object whose behaviour is three scripts: "script" every step, "on_notify" for
// each notification and "on_initgo" when it enters its level. With "persistent_namespace" the
// three share one environment that keeps their globals; otherwise each run starts afresh.
class GOComputation : public GONonVisual {
 public:
  static constexpr int kTypeId = 700;

  GOComputation() = default;
  ~GOComputation() override;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  void InitGO() override;

  // Plays a sample by resource name through the object's level; the object stays a user of
  // every sound it has played. Channel handle or null.
  void* PlaySound(const std::string& name);
  // An object made by one of this object's scripts, destroyed along with it.
  void AddOwned(GameObject* go);
  // The environment of the next run: a fresh one, or the object's own when it keeps one.
  int GetNamespace();

  LuaScript script{"script"};
  LuaScript on_notify{"on_notify"};
  LuaScript on_initgo{"on_initgo"};
  bool persistent_namespace = false;

 private:
  void ReleaseNamespace();

  int ns_ = kNoLuaRef;
  // The interpreter state ns_ belongs to (System::lua_generation).
  uint32_t ns_generation_ = 0;
  std::set<uint32_t> played_;
  // Handles, not pointers: an owned object may be gone before its owner.
  std::vector<int> owned_;
};

// The engine's own object family: the scripted object.
class GOFactoryCore : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override;
  std::vector<int> GetIds() override;
};

}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "testbed/basicgameobjects/shadows.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// The level's shadow drawer, placed under the name "shd". Each step it collects the items of
// the objects registered with it; when drawn it finds, for each caster, the highest receiving
// surface below it and lays a fading textured quad on that surface. Only under a perspective
// level camera.
class GOShadowDrawer : public GONonVisual, public IShadowProcessor {
 public:
  static constexpr int kTypeId = TypeId::kShadowDrawer;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  // Drawn after ordinary objects, and never culled.
  float GetZOrder() override { return 1000; }
  AABB2 GetAABB() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;

  void RegisterShadowyObject(IShadowy* obj) override;
  void UnregisterShadowyObject(IShadowy* obj) override;
  void AddItem(const ShadowItem& item) override;
  void AddItems(const ShadowItem* items, size_t count) override;

  const std::vector<ShadowItem>& GetItems() const { return items_; }
  size_t GetRegisteredCount() const { return registered_.size(); }

  GOResource tex_id;

 private:
  std::vector<ShadowItem> items_;
  // Registered objects, asked in the order they registered so that the items (and so the
  // drawing) come out the same on every run. An object that leaves leaves a null slot, packed
  // away at the next update; registered_ holds each object's slot.
  std::vector<IShadowy*> order_;
  std::unordered_map<IShadowy*, size_t> registered_;
  size_t holes_ = 0;
};

}  // namespace Zarnith

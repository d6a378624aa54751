#pragma once
#include <cstddef>
#include <cstdint>

namespace Zarnith {

// One shadow caster (a disc) or receiving surface (a segment or an arc) for the current frame.
struct ShadowItem {
  enum Type : uint32_t { kCaster = 0, kSegment = 1, kArc = 2 };

  uint32_t type = kCaster;
  float x = 0;  // caster and arc: centre; segment: first end
  float y = 0;
  float c = 0;  // segment: second end; arc: start and end angles
  float d = 0;
  float r = 0;  // caster and arc radius
  uint32_t upper = 0;  // arc: the surface is the upper half of its circle

  // The surface height at px.
  float gety(float px) const;
};
// Casters and receivers of every family fill this layout.
static_assert(sizeof(ShadowItem) == 7 * 4, "seven 32-bit words");

class IShadowProcessor;

// Objects that cast or receive shadows.
class IShadowy {
 public:
  virtual ~IShadowy() = default;
  virtual void DeclareShadowyItems(IShadowProcessor* processor) = 0;
};

// The level's shadow drawer, found as the object named "shd".
class IShadowProcessor {
 public:
  virtual ~IShadowProcessor() = default;
  virtual void AddItem(const ShadowItem& item) = 0;
  // As AddItem for each in turn: a terrain band declares dozens every step.
  virtual void AddItems(const ShadowItem* items, size_t count) {
    for (size_t i = 0; i < count; ++i) AddItem(items[i]);
  }
  virtual void RegisterShadowyObject(IShadowy* obj) = 0;
  virtual void UnregisterShadowyObject(IShadowy* obj) = 0;
};

// Register with (or leave) the shadow drawer of the object's level; nothing happens when obj is
// no game object in a level, or the level has no "shd" that processes shadows.
void RegisterShadowyObject(IShadowy* obj);
void UnregisterShadowyObject(IShadowy* obj);

}  // namespace Zarnith

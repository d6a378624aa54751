/*
 * Gives a polyline collision shapes and a body that carries them. Adjust rebuilds the shapes from
 * the segments and arcs, relative to the body, so a moving platform only needs its body moved.
 * Update does that after the base class has read position and enabled from the level variables,
 * and UpdateCollisionShape then passes a change of enabled on to the shapes.
 */
#include "testbed/gopolylines/polyline.h"

#include <cmath>

#include "engine/core/check.h"
#include "engine/level/level.h"
#include "engine/object/levelinterface.h"
#include "engine/object/notifications.h"

namespace Zarnith {

namespace {

constexpr float kShapeMargin = 0.05f;

}  // namespace

GOPolyline::GOPolyline() : body(this, 1, 0, znVector2(0, 0)) {}

GOPolyline::~GOPolyline() = default;

bool GOPolyline::Describe() {
  if (!GOPolylineBase::Describe()) return false;
  SetName("GOPolyline");
  AddField("mask", &GOPolyline::mask, false, 0u);
  return true;
}

void GOPolyline::Adjust() {
  GOPolylineBase::Adjust();
  body.mask = mask;
  GenPhysics();
  // A polyline bound to variables starts without active shapes, until UpdateCollisionShape finds
  // it enabled.
  shapes_active = pos_var.empty();
}

void GOPolyline::GenPhysics() {
  const bool with_back = auxPhysics();
  // Has to come before clear(), which frees the shapes these pointers lead to.
  for (const auto& s : shapes) InvalidateCS(s.get());
  shapes.clear();
  if (mask == 0) return;
  for (const Segment& s : segments)
    if (with_back || !s.back)
      shapes.push_back(std::make_unique<CSSegment>(&body, s.a, s.b, kShapeMargin));
  // Arcs of radius 0 stay: they are the collision points of sharp corners.
  for (const Arc& a : arcs)
    if (with_back || !a.back)
      shapes.push_back(std::make_unique<CSArc>(
          &body, znVector2(std::cos(a.a0), std::sin(a.a0)), znVector2(std::cos(a.a1), std::sin(a.a1)),
          a.centre, a.radius, a.side != 0, kShapeMargin));
}

void GOPolyline::Update(float dt) {
  GOPolylineBase::Update(dt);
  body.pos = offset;
  if (dt > 0 && !pos_var.empty() && level) {
    const float vy = BoundFloat(kBoundVY);
    body.vel = znVector2(BoundFloat(kBoundVX), vy);
    // Derived from the velocity and not from the last offset, so the two agree: offset 10,
    // velocity 3 and dt 0.5 give 8.5.
    body.prev_pos = offset - body.vel * dt;
  } else {
    // Also the load-time update at dt 0: no velocity can be told from no time.
    body.prev_pos = offset;
    body.vel = znVector2(0, 0);
  }
}

bool GOPolyline::UpdateCollisionShape() {
  // True is returned only in a step where the state flips.
  if (shapes_active == enabled) return false;
  shapes_active = enabled;
  return true;
}

int GOPolyline::GetShapesCount() { return shapes_active ? static_cast<int>(shapes.size()) : 0; }

CollisionShape* GOPolyline::GetCollisionShape() {
  return shapes_active && !shapes.empty() ? shapes.front().get() : nullptr;
}

CollisionShape* GOPolyline::GetCollisionShape(int index) {
  // Checked against the stored shapes, so an index is valid even while they are inactive.
  ZN_CHECK(index >= 0 && static_cast<size_t>(index) < shapes.size());
  return shapes[index].get();
}

void GOPolyline::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code != kNotifyStoodOn) {
    GameObject::ProcessNotification(sender, code, param);
    return;
  }
  // Sent every step while someone stands here, so a missing target stays quiet.
  Level* lev = dynamic_cast<Level*>(level);
  if (pos_var.empty() || !lev || !lev->HasNamedObject(pos_var.c_str())) return;
  SendNotification(lev->GetNamedObject(pos_var.c_str()), kNotifyActivate, 0);
}

}  // namespace Zarnith

#pragma once
#include <array>

#include "engine/collision/physical.h"
#include "engine/math/vector.h"

namespace Zarnith {

enum ShapeType : int { kShapeSegment = 0, kShapeSphere = 1, kShapeArc = 2, kShapeQuad = 3 };

// Geometry carried by a body; every coordinate is relative to the body's position.
class CollisionShape {
 public:
  CollisionShape() = default;
  CollisionShape(Physical* body_, float margin_) : margin(margin_), body(body_) {}
  // Owners free shapes through this base, so the destructor must be virtual.
  virtual ~CollisionShape() = default;

  virtual int GetType() const = 0;
  virtual bool PointTest(const znVector2& p) const {
    (void)p;
    return false;
  }

  // Contacts are reported this far before the shapes actually touch.
  float margin = 0;
  Physical* body = nullptr;
};

// One-sided: the free side lies to the left of a→b, the solid to the right.
class CSSegment : public CollisionShape {
 public:
  CSSegment() = default;
  CSSegment(Physical* body_, const znVector2& a_, const znVector2& b_, float margin_ = 0)
      : CollisionShape(body_, margin_), a(a_), b(b_) {}

  int GetType() const override { return kShapeSegment; }
  const znVector2& GetA() const { return a; }
  const znVector2& GetB() const { return b; }
  znVector2 GetP1() const { return a + body->pos; }
  znVector2 GetP2() const { return b + body->pos; }
  // Unit left normal; (0, 0) for a zero-length segment.
  znVector2 GetNormal() const { return (b - a).PerpCCW().Normalized(); }

  znVector2 a, b;
};

// Centred on its body's position.
class CSSphere : public CollisionShape {
 public:
  CSSphere() = default;
  CSSphere(Physical* body_, float radius_, float margin_ = 0)
      : CollisionShape(body_, margin_), radius(radius_) {}

  int GetType() const override { return kShapeSphere; }
  bool PointTest(const znVector2& p) const override {
    return (p - body->pos).LengthSq() <= radius * radius;
  }
  float GetRadius() const { return radius; }

  float radius = 0;
};

// Arc counter-clockwise from start_dir to end_dir. Outer: solid inside the circle, contacts
// on the convex side; inner: solid outside, contacts on the concave side.
class CSArc : public CollisionShape {
 public:
  CSArc() = default;
  CSArc(Physical* body_, const znVector2& start_dir_, const znVector2& end_dir_,
        const znVector2& center_, float radius_, bool outer_, float margin_ = 0)
      : CollisionShape(body_, margin_), start_dir(start_dir_), end_dir(end_dir_),
        center(center_), radius(radius_), outer(outer_) {}

  int GetType() const override { return kShapeArc; }
  znVector2 GetCenter() const { return center + body->pos; }
  const znVector2& GetStartDir() const { return start_dir; }
  const znVector2& GetEndDir() const { return end_dir; }
  float GetRadius() const { return radius; }
  bool IsOuter() const { return outer; }

  znVector2 start_dir, end_dir;
  znVector2 center;
  float radius = 0;
  bool outer = true;
};

// Convex quadrilateral, corners in order.
class CSQuad : public CollisionShape {
 public:
  CSQuad() = default;
  CSQuad(Physical* body_, const std::array<znVector2, 4>& corners_, float margin_ = 0)
      : CollisionShape(body_, margin_), corners(corners_) {}

  int GetType() const override { return kShapeQuad; }
  znVector2 GetCorner(int i) const { return corners[i & 3] + body->pos; }

  std::array<znVector2, 4> corners;
};

// A sphere with a body of its own; JSON {"coll_margin", "r", "p"}.
class PHSphere : public CSSphere {
 public:
  PHSphere() { body = &phys; }
  PHSphere(GameObject* owner, uint32_t mask, float mass, const znVector2& position, float radius_,
           float margin_ = 0)
      : CSSphere(&phys, radius_, margin_), phys(owner, mask, mass, position) {
    body = &phys;
  }
  // A copy carries its own body, never a pointer into the original.
  PHSphere(const PHSphere& o) : CSSphere(o), phys(o.phys) { body = &phys; }
  PHSphere& operator=(const PHSphere& o) {
    CSSphere::operator=(o);
    phys = o.phys;
    body = &phys;
    return *this;
  }

  template <class V>
  void _enumerate(V& v) {
    v("coll_margin", margin);
    v("r", radius);
    v("p", phys);
  }

  Physical phys;
};

// A contact: normal points from a toward b; rest is the separation of the two bodies'
// positions along the normal at which the shapes just touch.
struct Collision {
  CollisionShape* a = nullptr;
  CollisionShape* b = nullptr;
  znVector2 normal;
  float rest = 0;

  // Negative while the shapes overlap.
  float Depth() const { return normal.Dot(b->body->pos - a->body->pos) - rest; }
  // Negative while the bodies approach.
  float NormVel() const { return normal.Dot(b->body->vel - a->body->vel); }
};

bool CheckCollisionSegmentSphere(CollisionShape* segment, CollisionShape* sphere, Collision& c);
bool CheckCollisionSphereSphere(CollisionShape* a, CollisionShape* b, Collision& c);
bool CheckCollisionArcSphere(CollisionShape* arc, CollisionShape* sphere, Collision& c);
bool CheckCollisionQuadSphere(CollisionShape* quad, CollisionShape* sphere, Collision& c);
bool CheckCollisionSegmentQuad(CollisionShape* segment, CollisionShape* quad, Collision& c);
// The record's a is the quad, b the arc.
bool CheckCollisionArcQuad(CollisionShape* arc, CollisionShape* quad, Collision& c);
bool CheckCollisionQuadQuad(CollisionShape* a, CollisionShape* b, Collision& c);

using CCFunction = bool (*)(CollisionShape*, CollisionShape*, Collision&);
// Test by (first type, second type), and whether the pair goes to it in reverse order.
extern const CCFunction pCCFunctions[4][4];
extern const bool bSwapCCArgs[4][4];

// On true, c holds the contact. Terrain pairs (segments and arcs among themselves) have no
// test and stop the program.
bool CheckCollision(CollisionShape* s1, CollisionShape* s2, Collision& c);

}  // namespace Zarnith

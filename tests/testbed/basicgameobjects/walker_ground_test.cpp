// Which contacts hold a walking player up: flat ground, steep slopes and walls by the exact
// normal thresholds, and the zidu's rule that only terrain of some roundness holds it on a
// steep slope. Contacts are made by hand so that the normals are exact.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "testbed/basicgameobjects/walker.h"

namespace Zarnith {
namespace {

enum class Other { kSegment, kSphere, kSharpArc, kTinyArc, kRoundArc };

struct GroundCase {
  const char* what;
  float nx;
  float ny_sign;
  Other other;
  uint32_t mask;
  float approach;  // player's speed towards the other shape
  SteepRule rule;
  bool ground;
  bool steep;
};

void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.what; }

// The other shape and its body, and the player's sphere touching it along the normal.
struct Contact {
  Physical other_body;
  Physical player_body;
  std::unique_ptr<CollisionShape> other;
  CSSphere sphere;
  Collision c;

  Contact(const GroundCase& g)
      : other_body(nullptr, g.mask, 0, znVector2(0, 0)),
        player_body(nullptr, 4, 1, znVector2(0, 1)),
        sphere(&player_body, 1.5f) {
    switch (g.other) {
      case Other::kSegment:
        other.reset(new CSSegment(&other_body, {-1, 0}, {1, 0}));
        break;
      case Other::kSphere:
        other.reset(new CSSphere(&other_body, 1));
        break;
      case Other::kSharpArc:
      case Other::kTinyArc:
      case Other::kRoundArc: {
        const float r = g.other == Other::kSharpArc ? 0.0f : g.other == Other::kTinyArc ? 1e-6f : 1.0f;
        other.reset(new CSArc(&other_body, {1, 0}, {0, 1}, {0, 0}, r, true));
        break;
      }
    }
    const znVector2 n(g.nx, g.ny_sign * std::sqrt(1 - g.nx * g.nx));
    player_body.vel = n * -g.approach;
    c.a = other.get();
    c.b = &sphere;
    c.normal = n;
  }
};

class GroundSearch : public ::testing::TestWithParam<GroundCase> {};

TEST_P(GroundSearch, ClassifiesTheContact) {
  const GroundCase& g = GetParam();
  Contact contact(g);
  Walker w;
  w.pos_dir = g.nx <= 0;  // a steep slope turns the player down it
  const Ground found = w.FindGround({contact.c}, g.rule);
  EXPECT_EQ(found.contact != nullptr, g.ground);
  EXPECT_EQ(!w.midair, g.ground);
  EXPECT_EQ(found.steep, g.steep);
  if (g.steep) {
    EXPECT_EQ(w.pos_dir, g.nx > 0);
  }
}

constexpr SteepRule kAny = SteepRule::kAnyShape;
constexpr SteepRule kRounded = SteepRule::kRoundedTerrain;

INSTANTIATE_TEST_SUITE_P(
    Walker, GroundSearch,
    ::testing::Values(
        GroundCase{"level", 0, 1, Other::kSegment, 1, 1, kAny, true, false},
        GroundCase{"just flat", 0.49999997f, 1, Other::kSegment, 1, 1, kAny, true, false},
        GroundCase{"half is steep", 0.5f, 1, Other::kSegment, 1, 1, kAny, true, true},
        GroundCase{"half leftwards is steep", -0.5f, 1, Other::kSegment, 1, 1, kAny, true, true},
        GroundCase{"just steep", 0.8660254f, 1, Other::kSegment, 1, 1, kAny, true, true},
        GroundCase{"wall limit is a wall", 0.86602545f, 1, Other::kSegment, 1, 1, kAny, false, false},
        GroundCase{"ghost", 0, 1, Other::kSegment, 5, 1, kAny, false, false},
        GroundCase{"above the player", 0, -1, Other::kSegment, 1, 1, kAny, false, false},
        GroundCase{"parting", 0, 1, Other::kSegment, 1, -1, kAny, false, false},
        GroundCase{"resting", 0, 1, Other::kSegment, 1, 0, kAny, false, false},
        GroundCase{"steep sphere", 0.5f, 1, Other::kSphere, 1, 1, kAny, true, true},
        GroundCase{"steep sphere, rounded rule", 0.5f, 1, Other::kSphere, 1, 1, kRounded, false, false},
        GroundCase{"flat sphere, rounded rule", 0.2f, 1, Other::kSphere, 1, 1, kRounded, true, false},
        GroundCase{"sharp corner, rounded rule", 0.6f, 1, Other::kSharpArc, 1, 1, kRounded, false, false},
        GroundCase{"tiny arc, rounded rule", 0.6f, 1, Other::kTinyArc, 1, 1, kRounded, false, false},
        GroundCase{"round arc, rounded rule", 0.6f, 1, Other::kRoundArc, 1, 1, kRounded, true, true},
        GroundCase{"segment, rounded rule", -0.6f, 1, Other::kSegment, 1, 1, kRounded, true, true}),
    [](const ::testing::TestParamInfo<GroundCase>& i) {
      std::string n = i.param.what;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The search takes the first contact that qualifies and passes walls over.
TEST(GroundSearchOrder, FirstGroundAfterAWall) {
  Contact wall(GroundCase{"", 0.9f, 1, Other::kSegment, 1, 1, kAny, false, false});
  Contact slope(GroundCase{"", -0.6f, 1, Other::kSegment, 1, 1, kAny, true, true});
  Contact flat(GroundCase{"", 0.1f, 1, Other::kSegment, 1, 1, kAny, true, false});
  Walker w;
  const std::vector<Collision> contacts{wall.c, slope.c, flat.c};
  const Ground found = w.FindGround(contacts, kAny);
  ASSERT_EQ(found.contact, &contacts[1]);
  EXPECT_TRUE(found.steep);
}

}  // namespace
}  // namespace Zarnith

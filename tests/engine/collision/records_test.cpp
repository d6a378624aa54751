/*
 * Checks that a sphere with its body survives a round trip through JSON, and how much of a body
 * has changed when a read fails partway.
 */
#include <gtest/gtest.h>

#include "engine/collision/shapes.h"
#include "engine/data/records.h"

using namespace Zarnith;

namespace {

Json::Value Parse(const char* text) {
  Json::Value v;
  EXPECT_TRUE(JsonFromText(text, v)) << text;
  return v;
}

TEST(PHSphereJson, RoundTrip) {
  PHSphere sphere(nullptr, 5, 2, {1.5f, -2}, 0.75f, 0.05f);
  sphere.phys.vel = {3, 4};
  Json::Value json = serializeJson(sphere);
  // Both sides pass through JsonToText, so the literal's spacing and line break don't matter. Mass
  // 2 is written as its inverse, 0.5.
  EXPECT_EQ(JsonToText(json), JsonToText(Parse(R"({"coll_margin": 0.05, "r": 0.75,
      "p": {"m_inv": 0.5, "v": {"x": 3.0, "y": 4.0}, "pos": {"x": 1.5, "y": -2.0}, "cmask": 5}})")));

  PHSphere back;
  ASSERT_TRUE(deserializeJson(back, json));
  EXPECT_EQ(back.margin, sphere.margin);
  EXPECT_EQ(back.radius, sphere.radius);
  EXPECT_EQ(back.phys.inv_mass, 0.5f);
  EXPECT_EQ(back.phys.vel, znVector2(3, 4));
  EXPECT_EQ(back.phys.pos, znVector2(1.5f, -2));
  EXPECT_EQ(back.phys.mask, 5u);
  // The body pointer must lead to the new sphere's own phys, not to the one that was serialized.
  EXPECT_EQ(back.body, &back.phys);
}

// A bad member fails the read and leaves it and every later member as they were.
TEST(PhysicalJson, BadMemberStopsTheRead) {
  struct Case {
    const char* json;
    float inv_mass;
    znVector2 pos;
    uint32_t mask;
  };
  // In the second case the inverse mass and position are already stored when 1.5 fails as a mask,
  // so the mask stays 9. The third lacks "v", so its valid mask is never applied.
  const Case cases[] = {
      {R"({"m_inv": "heavy", "v": {"x": 1, "y": 1}, "pos": {"x": 1, "y": 1}, "cmask": 1})", 7, {0, 0}, 9},
      {R"({"m_inv": 0.25, "v": {"x": 1, "y": 1}, "pos": {"x": 1, "y": 1}, "cmask": 1.5})", 0.25f, {1, 1}, 9},
      {R"({"m_inv": 0.25, "cmask": 1})", 0.25f, {0, 0}, 9},
  };
  for (const Case& c : cases) {
    // Mass 1/7 gives the inverse mass 7 that the first case expects to keep.
    Physical body(nullptr, 9, 1.0f / 7, {0, 0});
    EXPECT_FALSE(deserializeJson(body, Parse(c.json))) << c.json;
    EXPECT_FLOAT_EQ(body.inv_mass, c.inv_mass) << c.json;
    EXPECT_EQ(body.mask, c.mask) << c.json;
    EXPECT_EQ(body.pos, c.pos) << c.json;
  }
}

}  // namespace

#pragma once
// Small object classes the object-model tests describe, load and edit.
#include <gtest/gtest.h>

#include <string>

#include "engine/object/gameobject.h"

namespace Zarnith {
namespace testobj {

inline Json::Value Parse(const char* text) {
  Json::Value v;
  EXPECT_TRUE(JsonFromText(text, v)) << text;
  return v;
}

enum class Mood { kCalm = 0, kAngry = 2 };

// One field of every plain kind, a translatable position and a dynamic counter.
class Sample : public GameObject {
 public:
  static constexpr int kTypeId = 9001;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    SetName("Sample");
    AddField("count", &Sample::count, false, 3);
    AddField("speed", &Sample::speed, false, 2);  // written as an integer on purpose
    AddField("mask", &Sample::mask, false, 1u);
    AddField("flag", &Sample::flag, false, false);
    AddField("label", &Sample::label, false, "none");
    AddField("spot", &Sample::spot, false, znVector2(1, 2), kFieldTranslatable);
    AddField("far", &Sample::far_spot, false, znVector2(5, 5));
    AddField("tint", &Sample::tint, false, ColorWhite);
    AddField("mood", &Sample::mood, false, Mood::kCalm);
    AddField("hp", &Sample::hp, true, 10);
    AddField("shade", &Sample::shade, false, 0);
    return true;
  }
  bool InitStatic() override {
    ++init_static_calls;
    bool ok = GameObject::InitStatic() && fail_inits == 0;
    if (fail_inits > 0) --fail_inits;
    return ok;
  }
  bool InitDynamic() override {
    ++init_dynamic_calls;
    return true;
  }
  void CleanUp() override { ++cleanups; }

  int count = 0;
  float speed = 0;
  uint32_t mask = 0;
  bool flag = true;
  std::string label;
  znVector2 spot, far_spot;
  VIColor tint;
  Mood mood = Mood::kAngry;
  int hp = 0;
  uint8_t shade = 1;

  int fail_inits = 0;  // how many of the next InitStatic calls fail
  int init_static_calls = 0;
  int init_dynamic_calls = 0;
  int cleanups = 0;
};

class Box : public GONonVisual {
 public:
  static constexpr int kTypeId = 9002;
  int GetId() override { return kTypeId; }
};

}  // namespace testobj
}  // namespace Zarnith

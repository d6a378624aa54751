#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/level_doubles.h"

namespace Zarnith {

// A level of three layers in a fake engine that makes probes.
class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.factories.push_back(&factory);
    engine.sound = &sound;
    GameObject::engine = &engine;
    ProbeLog().clear();
    level.reset(new Level(&engine, 3, nullptr, nullptr));
  }
  void TearDown() override {
    level.reset();
    GameObject::engine = nullptr;
  }

  // A probe with an instance name, queued in the layer.
  Probe* Add(const std::string& name, uint32_t layer = 0) {
    Probe* p = new Probe();
    level->AddNamedObject(p, name, layer);
    return p;
  }
  Probe* AddStatic(const std::string& name, uint32_t layer = 0) {
    Probe* p = Add(name, layer);
    p->static_flag = true;
    return p;
  }

  ProbeFactory factory;
  RecordingSoundEngine sound;
  FakeEngine engine;
  std::unique_ptr<Level> level;
};

}  // namespace Zarnith

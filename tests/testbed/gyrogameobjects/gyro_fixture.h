#pragma once
// The gyro family on the family fixture: a "hud" level whose "shade" and "manager" are probes
// that log what they are told, and game levels built from the wheel, terrain and triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testbed/gopolylines/polyline.h"
#include "testbed/gyrogameobjects/factory.h"
#include "testbed/gyrogameobjects/wheel.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {

class GyroGame : public ::testing::Test {
 protected:
  using Objects = std::vector<std::pair<int, std::string>>;

  GyroGame() {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new GOFactoryGyro);
    fx.AddFactory(new ProbeFactory);
    ProbeLog().clear();
  }

  // The "hud" level first, so that a wheel failing in its first update already finds it.
  // The game level: the objects, then camera limits of the box unless `limits` is empty.
  void Start(const Objects& objects, const std::string& limits = Limits(-50, -50, 50, 50)) {
    hud = fx.LoadObjects({{Probe::kTypeId, R"({"name": "shade"})"}, {Probe::kTypeId, R"({"name": "manager"})"}},
                         "hud");
    Objects all = objects;
    if (!limits.empty()) all.push_back({754, limits});
    level = fx.LoadObjects(all);
    ASSERT_NE(level, nullptr);
    auto wheels = fx.Objects<GOGyroWheel>(level);
    wheel = wheels.empty() ? nullptr : wheels.front();
  }

  static std::string Limits(float xmin, float ymin, float xmax, float ymax) {
    return "{\"xmin\": " + std::to_string(xmin) + ", \"ymin\": " + std::to_string(ymin) +
           ", \"xmax\": " + std::to_string(xmax) + ", \"ymax\": " + std::to_string(ymax) + "}";
  }
  static std::pair<int, std::string> WheelAt(float x, float y, const std::string& more = "") {
    return {GOGyroWheel::kTypeId, "{\"init_pos\": {\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
                                      "}" + more + "}"};
  }
  // A polyline through the points with the body mask; solid on the left of each edge.
  static std::pair<int, std::string> Line(uint32_t mask, const std::vector<znVector2>& points,
                                          const std::string& name = "") {
    std::string nodes;
    for (const znVector2& p : points)
      nodes += std::string(nodes.empty() ? "" : ", ") + "{\"p\": {\"x\": " + std::to_string(p.x) +
               ", \"y\": " + std::to_string(p.y) + "}, \"r\": 0}";
    return {GOPolyline::kTypeId, "{\"name\": \"" + name + "\", \"mask\": " + std::to_string(mask) +
                                     ", \"nodes\": [" + nodes + "]}"};
  }
  // Flat ground along y = 0 from x = -40 to 40.
  static std::pair<int, std::string> Ground(uint32_t mask = 1) { return Line(mask, {{-40, 0}, {40, 0}}); }

  // What the probe of that name was told, as "code/param".
  static std::vector<std::string> Told(const std::string& name) {
    std::vector<std::string> out;
    const std::string head = name + " got ";
    for (const std::string& line : ProbeLog())
      if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size(), line.find(" from") - head.size()));
    return out;
  }
  template <class T = GameObject>
  T* Named(const char* name) {
    T* go = fx.Named<T>(level, name);
    EXPECT_NE(go, nullptr) << name;
    return go;
  }
  int SoundsNamed(const std::string& name) {
    std::vector<std::string> played = fx.PlayedSounds(level);
    return int(std::count(played.begin(), played.end(), name));
  }
  // Lets the wheel settle on the ground.
  void Settle() {
    fx.StepFor(1.0f);
    ASSERT_FALSE(wheel->midair);
  }

  FamilyFixture fx;
  Level* hud = nullptr;
  Level* level = nullptr;
  GOGyroWheel* wheel = nullptr;
};

}  // namespace Zarnith

/*
 * Drives HUD images and text lines with notifications, level variables and steps, and checks both
 * their fields and what they draw. Each test places its elements from JSON, sends codes or sets
 * variables, steps the level, then renders one element alone and reduces its textured triangles to
 * one box. Draw clears the one renderer record first, so what is read afterwards belongs to the
 * last element drawn. The step counts in the tables rest on 60 steps to the second. The level
 * lasts for a whole test, so a variable set for one table row still holds in the next unless that
 * row changes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/object/editing.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/testbed/welmiogameobjects/hud_fixture.h"

namespace Zarnith {
namespace hudtest {
namespace {

using Kind = RecordingRenderer::Kind;

// The box around every textured vertex drawn, with the colour and depth of the first.
struct Drawn {
  size_t triangles = 0;
  // The box starts inside out, so the first vertex replaces both corners. With nothing drawn it
  // stays that way and Centre gives (0, 0), so check triangles before trusting the box.
  znVector2 min{1e30f, 1e30f}, max{-1e30f, -1e30f};
  VIColor colour;
  float z = 0;
  znVector2 Centre() const { return (min + max) * 0.5f; }
};

Drawn Textured(const RecordingRenderer& r) {
  Drawn d;
  for (const auto& c : r.Of(Kind::kTriangleTex)) {
    // The count goes up after the comparison, so only the first triangle sets colour and depth; a
    // later triangle that differs goes unnoticed here.
    if (d.triangles++ == 0) {
      d.colour = c.v[0].color;
      d.z = c.v[0].z;
    }
    for (const VertexCT& v : c.v) {
      d.min = znVector2(std::min(d.min.x, v.x), std::min(d.min.y, v.y));
      d.max = znVector2(std::max(d.max.x, v.x), std::max(d.max.y, v.y));
    }
  }
  return d;
}

using HudElement = HudTest;

// Notifications sent after a number of steps, and the state expected after a number of steps.
TEST_F(HudElement, ShowsAndHidesOnNotifications) {
  // A send happens once that many steps are done and before the next one. An expectation with the
  // same count is checked after the send but still sees the old state: in the first case the hide
  // sent at 3 leaves the state at 1, and it is 0 at 4.
  struct Send {
    int after;
    uint32_t code, param;
  };
  struct Expect {
    int after;
    float state;
  };
  // Worked example for the timed show: 15 steps are 0.25 s, half of the 0.5 s slide, so the state
  // is 0.5. The 2000 ms end at step 120, which is why 118 still expects 1 and 135, another 15
  // steps on, is halfway out.
  const struct {
    const char* name;
    const char* json;
    std::vector<Send> sends;
    std::vector<Expect> expects;
  } cases[] = {
      {"times of 0 move at once", "{}", {{0, 21001, 0}, {3, 21002, 0}}, {{1, 1}, {3, 1}, {4, 0}}},
      {"a timed show of 0 ms never shows", "{}", {{0, 21004, 0}}, {{1, 0}, {30, 0}}},
      {"a timed show slides in, stays 2 s from the notification, then slides out",
       R"({"show_time_": 0.5, "hide_time_": 0.5})",
       {{0, 21004, 2000}},
       {{15, 0.5f}, {30, 1}, {118, 1}, {135, 0.5f}, {160, 0}}},
      {"a show without limit cancels a timed one", "{}", {{0, 21004, 500}, {10, 21001, 0}}, {{60, 1}, {600, 1}}},
      {"negative times move at once instead of running away",
       R"({"show_time_": -1, "hide_time_": -2})",
       {{0, 21001, 0}, {5, 21002, 0}},
       {{1, 1}, {5, 1}, {6, 0}, {60, 0}}},
      {"hiding a hidden element keeps it hidden", "{}", {{0, 21002, 0}}, {{1, 0}}},
      {"shown on load", R"({"b_show_on_load": true})", {}, {{0, 1}, {1, 1}}},
      {"reversing midway keeps the state", R"({"show_time_": 1, "hide_time_": 0.5})",
       {{0, 21001, 0}, {30, 21002, 0}},
       {{30, 0.5f}, {45, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* e = Place<GOHUDImage>(c.json);
    int last = 0;
    // The loop ends at the latest expectation, so a send listed after it would not be made.
    for (const Expect& x : c.expects) last = std::max(last, x.after);
    for (int step = 0; step <= last; ++step) {
      for (const Send& s : c.sends)
        if (s.after == step) e->ProcessNotification(nullptr, s.code, s.param);
      for (const Expect& x : c.expects) {
        if (x.after != step) continue;
        // One step of a 0.5 s slide moves the state by 1/30, about 0.033, so the tolerance lets
        // such a slide be one step early or late.
        EXPECT_NEAR(e->cur_state_, x.state, 0.04f) << "after " << step << " steps";
        // Visibility is compared only once a step has run; at step 0 the state alone is checked.
        if (step > 0) {
          EXPECT_EQ(e->b_visible_, e->cur_state_ > 0) << "after " << step << " steps";
        }
      }
      Step();
    }
  }
}

// The image's centre follows the show path while showing and the hide path otherwise; at
// state 0 it is not drawn.
TEST_F(HudElement, ImageFollowsItsPaths) {
  auto* e = Place<GOHUDImage>(R"({"s_show_": {"a": {"x": -10, "y": 5}, "b": {"x": 0, "y": 5}},
      "s_hide_": {"a": {"x": 0, "y": -5}, "b": {"x": 0, "y": 5}},
      "show_time_": 1, "hide_time_": 1, "w_": 4, "h_": 2, "z_": 3, "col_": 4278255360})");
  // The rows continue one another on the same element, so their order matters. A path runs from a
  // at state 0 to b at state 1: halfway through showing, x is midway between -10 and 0, and
  // halfway through hiding, y is midway between -5 and 5.
  const struct {
    uint32_t send;  // before the steps; 0 sends nothing
    int steps;
    bool drawn;
    znVector2 centre;
  } moments[] = {
      {0, 1, false, {0, -5}},  // state 0 on the hide path
      {21001, 30, true, {-5, 5}},
      {0, 30, true, {0, 5}},
      {21002, 30, true, {0, 0}},
      {0, 30, false, {0, -5}},
  };
  for (const auto& m : moments) {
    if (m.send) e->ProcessNotification(nullptr, m.send, 0);
    Step(m.steps);
    SCOPED_TRACE(testing::Message() << "level time " << level_->GetTime());
    EXPECT_NEAR(e->cur_pos_.x, m.centre.x, 1e-3f);
    EXPECT_NEAR(e->cur_pos_.y, m.centre.y, 1e-3f);
    const Drawn d = Textured(Draw(e));
    if (!m.drawn) {
      // The whole record must be empty, not just its textured triangles, so an element at state 0
      // may not leave any other recorded call either.
      EXPECT_TRUE(fx.renderer().calls.empty());
      continue;
    }
    ASSERT_EQ(d.triangles, 2u);
    EXPECT_NEAR(d.Centre().x, m.centre.x, 1e-3f);
    EXPECT_NEAR(d.Centre().y, m.centre.y, 1e-3f);
    EXPECT_NEAR(d.max.x - d.min.x, 4, 1e-4f);
    EXPECT_NEAR(d.max.y - d.min.y, 2, 1e-4f);
    EXPECT_EQ(d.z, 3);
    EXPECT_EQ(d.colour, VIColor(0, 255, 0, 255));
  }
}

// Colour by priority: active, selected, normal; disabled halves red, green and blue.
TEST_F(HudElement, ColourFollowsActiveSelectedAndEnabled) {
  const VIColor normal(16, 32, 48, 200), selected(64, 80, 96, 255), active(200, 160, 128, 255);
  // Alpha is left out of the halving: the disabled normal colour goes from (16, 32, 48, 200) to
  // (8, 16, 24, 200).
  const struct {
    bool active, selected, enabled;
    VIColor expected;
  } cases[] = {
      {false, false, true, normal},
      {false, true, true, selected},
      {true, true, true, active},
      {true, false, false, VIColor(100, 80, 64, 255)},
      {false, false, false, VIColor(8, 16, 24, 200)},
  };
  for (const auto& c : cases) {
    auto* e = Place<GOHUDText>(R"({"col_": )" + std::to_string(normal.ToARGB()) + R"(, "col_selected_": )" +
                               std::to_string(selected.ToARGB()) + R"(, "col_active_": )" +
                               std::to_string(active.ToARGB()) + R"(, "sel_var_name_": "menu", "sel_id_": 2})");
    // The element counts as selected while the variable equals its sel_id_, here 2.
    level_->SetVariable("menu", c.selected ? 2 : 1);
    if (c.active) e->ProcessNotification(nullptr, 21003, 0);
    // 7 rather than 1 checks that a nonzero parameter other than 1 enables too.
    e->ProcessNotification(nullptr, 21005, c.enabled ? 7 : 0);
    Step();
    EXPECT_EQ(e->cur_col_, c.expected) << c.active << c.selected << c.enabled;
    // Showing clears the active mark.
    e->ProcessNotification(nullptr, 21001, 0);
    Step();
    EXPECT_FALSE(e->active_);
  }
}

// The size approaches the selection's multiplier at 1 per second; 21006 makes it jump.
TEST_F(HudElement, SizeApproachesTheSelectionMultiplier) {
  auto* e = Place<GOHUDImage>(
      R"({"sel_var_name_": "menu", "sel_id_": 3, "sel_sz_mul_": 2, "w_": 2, "h_": 1, "b_show_on_load": true})");
  // The rows build on one another: 30 steps add 0.5 to the size, the jump reaches 2, 30 more steps
  // must not overshoot it, and deselecting shrinks it at the same rate.
  const struct {
    int menu;
    bool snap;
    int steps;
    float size;
  } moments[] = {
      {0, false, 1, 1}, {3, false, 30, 1.5f}, {3, true, 0, 2}, {3, false, 30, 2}, {1, false, 30, 1.5f},
      {1, true, 0, 1},
  };
  for (const auto& m : moments) {
    level_->SetVariable("menu", m.menu);
    // Sent after the variable is set, since the jump goes to the multiplier of the current
    // selection. Snap rows take 0 steps, so the notification alone must change the size.
    if (m.snap) e->ProcessNotification(nullptr, 21006, 0);
    Step(m.steps);
    EXPECT_NEAR(e->cur_sz_mul_, m.size, 1e-3f) << "menu " << m.menu << " snap " << m.snap;
    const Drawn d = Textured(Draw(e));
    EXPECT_NEAR(d.max.x - d.min.x, 2 * m.size, 1e-3f);
  }
}

// Text from its own field or from a level variable, aligned by the low byte of "align_", with
// the selection pointer before it.
TEST_F(HudElement, TextDrawsItsLineAligned) {
  // Glyphs here are as wide as the line is high, 2 units, so "12" is 4 wide. From x 1 it starts at
  // 1 when left aligned, at 1 - 2 = -1 centred and at 1 - 4 = -3 right aligned. 257 is 0x101,
  // whose low byte 1 centres, and 3 falls back to the left.
  const struct {
    const char* json;
    const char* variable;  // value of the level's "hud_dreamstones"; null leaves it undefined
    size_t glyphs;
    float left;
    bool pointer;
  } cases[] = {
      {R"({"s_": "12", "is_static_": true})", "999", 2, 1, false},
      {R"({"s_": "12", "is_static_": true, "align_": 1})", nullptr, 2, -1, false},
      {R"({"s_": "12", "is_static_": true, "align_": 2})", nullptr, 2, -3, false},
      {R"({"s_": "12", "is_static_": true, "align_": 257})", nullptr, 2, -1, false},
      {R"({"s_": "12", "is_static_": true, "align_": 3})", nullptr, 2, 1, false},
      {R"({"s_": "hud_dreamstones"})", "345", 3, 1, false},
      {R"({"s_": "hud_dreamstones"})", nullptr, 0, 0, false},
      {R"({"s_": "hud_dreamstones", "sel_marker": true, "sel_var_name_": "menu", "sel_sz_mul_": 1})", "7", 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string json(c.json);
    // The shared fields go in before the closing brace and begin with a comma, so each case must
    // hold at least one field of its own.
    json.insert(json.size() - 1, R"(, "h_": 2, "b_show_on_load": true,
        "s_show_": {"a": {"x": 1, "y": 3}, "b": {"x": 1, "y": 3}}, "z_": 4)");
    // A row without a value has to delete the variable, or it would read the one left by an
    // earlier row.
    if (c.variable)
      level_->SetVariable("hud_dreamstones", std::string(c.variable));
    else
      level_->DeleteVariable("hud_dreamstones", kVarString);
    auto* e = Place<GOHUDText>(json);
    Step();
    const Drawn d = Textured(Draw(e));
    ASSERT_EQ(d.triangles, 2 * c.glyphs);
    // Without glyphs the box is still inside out, so its edges mean nothing.
    if (c.glyphs) {
      EXPECT_NEAR(d.min.x, c.left, 1e-4f);
      EXPECT_NEAR(d.max.y, 3, 1e-4f);  // hangs from the position
      EXPECT_NEAR(d.min.y, 1, 1e-4f);
      EXPECT_EQ(d.z, 4);
    }
    // The pointer is an untextured triangle, so it does not widen the box measured above.
    const auto pointer = fx.renderer().Of(Kind::kTriangle);
    ASSERT_EQ(pointer.size(), c.pointer ? 1u : 0u);
    if (c.pointer) {
      // The first corner is the tip, at (0.6, 2): 0.4 left of the text and at mid-height of the
      // line, which spans y 1 to 3. The second lies further left at (-0.4, 1.5), so the triangle
      // points at the text.
      EXPECT_NEAR(pointer[0].v[0].x, 1 - 0.4f, 1e-4f);
      EXPECT_NEAR(pointer[0].v[0].y, 3 - 1.0f, 1e-4f);
      EXPECT_NEAR(pointer[0].v[1].x, 1 - 1.4f, 1e-4f);
      EXPECT_NEAR(pointer[0].v[1].y, 3 - 1.5f, 1e-4f);
      EXPECT_NEAR(pointer[0].v[2].y, 3 - 0.5f, 1e-4f);
    }
  }
  // A changed variable shows in the next frame.
  auto* e = Place<GOHUDText>(R"({"s_": "hud_dreamstones", "h_": 1, "b_show_on_load": true})");
  level_->SetVariable("hud_dreamstones", std::string("1"));
  Step();
  EXPECT_EQ(Textured(Draw(e)).triangles, 2u);
  // No step comes between this change and the draw, so the text has to be looked up while
  // rendering. Four glyphs make 8 triangles.
  level_->SetVariable("hud_dreamstones", std::string("1234"));
  EXPECT_EQ(Textured(Draw(e)).triangles, 8u);
}

// The paths are saved in their JSON form, move with the object and offer their ends for
// snapping; their marks are drawn only in the debug view. Unknown codes reach the base.
TEST_F(HudElement, PathsAreEditable) {
  auto* e = Place<GOHUDImage>(R"({"s_show_": {"a": {"x": 1, "y": 2}, "b": {"x": 3, "y": 4}},
      "s_hide_": {"a": {"x": 5, "y": 6}, "b": {"x": 3, "y": 4}}})");
  e->Translate(znVector2(10, 20));
  const Json::Value saved = e->GetFieldByName("s_show_");
  EXPECT_EQ(saved["a"]["x"].asFloat(), 11);
  EXPECT_EQ(saved["b"]["y"].asFloat(), 24);
  EXPECT_EQ(e->s_hide_.a, znVector2(15, 26));

  // The probe lies about 0.22 from the moved start of the hide path, (15, 26); the next nearest
  // end, (13, 24), is about 3 away.
  SnapProcessor snap(znVector2(15.2f, 26.1f), 2, 1.0f);
  e->Snap(&snap);
  EXPECT_TRUE(snap.IsSnapped());
  EXPECT_EQ(snap.GetSnapPoint(), znVector2(15, 26));

  EXPECT_EQ(Draw(e).Count(Kind::kLine), 0u);
  fx.renderer().mode = kRenderFlagDebug;
  const auto lines = Draw(e).Of(Kind::kLine);
  // Asserted rather than expected, because front and back on an empty vector are undefined.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front().v[0].color, ColorBlue);
  EXPECT_EQ(lines.back().v[0].color, ColorRed);

  // Capture has to begin before the notification is sent. The null sender is reported as -1 and
  // the parameter as extp.
  testing::internal::CaptureStderr();
  e->ProcessNotification(nullptr, 20501, 9);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "216: Unhandled notification 20501 from -1 (extp=9)\n");
}

}  // namespace
}  // namespace hudtest
}  // namespace Zarnith

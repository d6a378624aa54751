/*
 * Drives the hex effects with chosen times and checks what they draw. Render writes into a
 * recording renderer, Quads turns the logged triangles into one entry per particle, and the tests
 * compare centre, size, colour and alpha. The log is emptied before a further frame is examined,
 * and placed effects are counted only after ProcessLists has run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/hex/effects.h"
#include "tests/objects/hex/hex_fixture.h"

namespace hextest {
namespace {

using Kind = Zarnith::RecordingRenderer::Kind;
using Zarnith::znVector2;

// Centre, half width and alpha of each particle quad (two triangles each) drawn.
struct Quad {
  znVector2 centre;
  float half;
  int alpha;
  Zarnith::VIColor colour;
};

std::vector<Quad> Quads(const Zarnith::RecordingRenderer& r) {
  std::vector<Quad> out;
  const auto tris = r.Of(Kind::kParticleTriangle);
  // Vertices 0 and 2 of a pair's first triangle are taken as opposite corners: x 0.5 and 1.5 give
  // centre 1 and half width 0.5. One vertex's colour stands for the whole quad, and a triangle
  // without a partner is dropped.
  for (size_t i = 0; i + 1 < tris.size(); i += 2) {
    const auto& a = tris[i].v[0];
    const auto& c = tris[i].v[2];
    out.push_back({{(a.x + c.x) / 2, (a.y + c.y) / 2}, std::fabs(c.x - a.x) / 2, a.color.a, a.color});
  }
  return out;
}

using HexEffects = HexLevelTest;

TEST_F(HexEffects, LetterShowsFadesAndGoes) {
  Place<GOHexLetter>(R"({"pos": {"x": 1, "y": 2}, "text": "W"})");
  const struct {
    float dt;
    bool alive;
    // Time adds up to 0.5, 1, 1.5, 2 and 2.01. Alpha is full up to 1 s and half gone at 1.5 s, 255
    // * 0.5 = 127. At 2 s the letter is invisible but still in the level; it goes once past that.
    int alpha;
  } steps[] = {{0.5f, true, 255}, {0.5f, true, 255}, {0.5f, true, 127}, {0.5f, true, 0}, {0.01f, false, 0}};
  for (const auto& s : steps) {
    for (GOHexLetter* l : InLevel<GOHexLetter>()) l->Update(s.dt);
    level_->ProcessLists();
    const auto letters = InLevel<GOHexLetter>();
    ASSERT_EQ(letters.size(), s.alive ? 1u : 0u);
    if (!s.alive) continue;
    renderer_.Clear();
    letters[0]->Render(&renderer_);
    const auto quads = Quads(renderer_);
    ASSERT_GE(quads.size(), 2u);  // the glow, then the glyph
    EXPECT_EQ(quads[0].centre, znVector2(1, 2));
    EXPECT_NEAR(quads[0].alpha, s.alpha, 1);
    EXPECT_EQ(quads[1].colour.r, 0);  // cyan text
    EXPECT_NEAR(quads[1].alpha, s.alpha, 1);
  }
}

TEST_F(HexEffects, RowOfParticlesFadesOverItsLifetime) {
  auto* row = Place<GOCollapsedRow>(R"({"pos": {"x": 1, "y": 2}, "cnt": 5, "lifetime": 1.0})");
  EXPECT_EQ(row->GetAABB().min, znVector2(0.5f, 1.5f));
  EXPECT_EQ(row->GetAABB().max, znVector2(6.5f, 2.5f));
  row->Update(0.5f);
  for (int red : {0, 1}) {
    // Set after the row was placed, so the colour has to be looked up while drawing.
    level_->SetVariable("vred_v", red);
    renderer_.Clear();
    row->Render(&renderer_);
    const auto quads = Quads(renderer_);
    ASSERT_EQ(quads.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(quads[i].centre, znVector2(1.0f + i, 2));
      EXPECT_NEAR(quads[i].alpha, 127, 1);
      EXPECT_EQ(quads[i].colour.g, red ? 0 : 255);
    }
  }
}

TEST_F(HexEffects, SparkShrinksAndSinksOverItsLife) {
  for (int i = 0; i < 20; ++i) {
    std::unique_ptr<GOHexSparkle> s(new GOHexSparkle(znVector2(3, 4)));
    const float L = s->lifetime;
    ASSERT_GE(L, 2.0f);
    ASSERT_LE(L, 5.0f);
    const float size = L * 0.07f + 0.2f;
    const struct {
      // Start and end of life. For L = 2 the size is 0.34, so the half width goes from 0.408 to
      // 0.068, and y drops by (0.2 + 2) * 2 = 4.4, from 4 to -0.4.
      float t, half, y;
    } moments[] = {{0, size * 1.2f, 4}, {L, size * 0.2f, 4 - (L * 0.1f + 2.0f) * L}};
    for (const auto& m : moments) {
      s->time = m.t;
      renderer_.Clear();
      s->Render(&renderer_);
      const auto quads = Quads(renderer_);
      ASSERT_EQ(quads.size(), 1u);
      EXPECT_NEAR(quads[0].half, m.half, 1e-4f);
      EXPECT_NEAR(quads[0].centre.y, m.y, 1e-4f);
      EXPECT_NEAR(quads[0].centre.x, 3, 1e-4f);  // the sway is back where it began
    }
  }
}

// An effect placed by the level file outlives its time quietly instead of asking every step.
TEST_F(HexEffects, StaticEffectStaysWithoutComplaint) {
  auto* letter = Make<GOHexLetter>(R"({"text": "W"})");
  letter->static_flag = true;
  level_->AddObject(letter, 0, -1);
  level_->ProcessLists();
  testing::internal::CaptureStderr();
  // Five seconds is well past the two a letter lives, so a complaint made on each step would show
  // up in the captured text.
  for (int i = 0; i < 5; ++i) {
    letter->Update(1.0f);
    level_->ProcessLists();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(InLevel<GOHexLetter>().size(), 1u);
}

// A count from level data is drawn at most a board wide, not billions of times a frame.
TEST_F(HexEffects, RowCountIsHeldToABoardWidth) {
  std::unique_ptr<GOCollapsedRow> row(Make<GOCollapsedRow>(R"({"cnt": 2000000000, "lifetime": 1})"));
  row->Render(&renderer_);
  EXPECT_EQ(Quads(renderer_).size(), 10000u);
}

// Level data can give a lifetime or flicker period of 0: drawing stays finite and unseen.
TEST_F(HexEffects, ZeroLifetimesDrawNothingVisible) {
  std::unique_ptr<Zarnith::GameObject> effects[] = {
      std::unique_ptr<Zarnith::GameObject>(Make<GOCollapsedRow>(R"({"cnt": 2, "lifetime": 0})")),
      std::unique_ptr<Zarnith::GameObject>(Make<GOHexSparkle>(R"({"lifetime": 0, "twinkle_per": 0})")),
  };
  for (auto& e : effects) {
    renderer_.Clear();
    e->Render(&renderer_);
    // Drawing no quads at all would pass too; those drawn must have alpha 0 and finite numbers,
    // since a 0 / 0 from the zero periods would give NaN.
    for (const auto& q : Quads(renderer_)) {
      EXPECT_TRUE(std::isfinite(q.centre.x) && std::isfinite(q.centre.y) && std::isfinite(q.half));
      EXPECT_EQ(q.alpha, 0);
    }
  }
}

}  // namespace
}  // namespace hextest

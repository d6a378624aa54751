// Scenes drawn through the screen renderer into a headless window and read back.
#include <GL/gl.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/resource/resource.h"
#include "tests/engine/glrender/gl_fixture.h"

namespace Zarnith {
namespace {

constexpr VIColor kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};
constexpr VIColor kClear{255, 255, 255, 0};

// Textures every scene may use, made in SetUp.
class SceneTest : public GLTest {
 public:
  void SetUp() override {
    GLTest::SetUp();
    WritePng("white.png", Checker(1, 1, {kWhite}));
    WritePng("red.png", Checker(1, 1, {kRed}));
    WritePng("green.png", Checker(1, 1, {kGreen}));
    WritePng("smooth.png", Checker(2, 2, {kWhite, kBlack}));
    WritePng("blocky.png", Checker(2, 2, {kWhite, kBlack}));
    WriteFile("blocky.png.xml", "<image filter=\"0\"/>");
    white = UseTexture("white.png");
    red = UseTexture("red.png");
    green = UseTexture("green.png");
    smooth = UseTexture("smooth.png");
    blocky = UseTexture("blocky.png");
  }
  uint32_t white = 0, red = 0, green = 0, smooth = 0, blocky = 0;
};

struct Probe {
  float x, y;
  VIColor want;
  int tolerance = 2;
};

struct Scene {
  const char* name;
  std::function<void(SceneTest&)> draw;
  std::vector<Probe> probes;
};

void ParticleRect(SceneTest& t, float x0, float x1) {
  VertexCT a{x0, -1, 0, kWhite, 0, 0}, b{x1, -1, 0, kWhite, 1, 0}, c{x1, 1, 0, kWhite, 1, 1},
      d{x0, 1, 0, kWhite, 0, 1};
  t.r->ParticleTriangle(a, b, c);
  t.r->ParticleTriangle(a, c, d);
}

// Pixel (30, 30) of the 64 x 64 window: under a 2 x 2 texture stretched over the window it lies
// just inside the top-left texel, close enough to the centre for smooth filtering to blend.
constexpr float kNearCentre = 0.05f;

const Scene kScenes[] = {
    {"ColouredBeforeTextured",
     [](SceneTest& t) {
       t.r->SetU32(kRKeyDepthTest, 0);
       t.r->SetTexture(t.white);
       t.RectTex(-1, -1, 1, 1, kGreen);
       t.Rect(-1, -1, 1, 1, kRed);
     },
     {{0, 0, kGreen}}},
    {"SetTextureDrawsPendingTexturedFirst",
     [](SceneTest& t) {
       t.r->SetU32(kRKeyDepthTest, 0);
       t.r->SetTexture(t.white);
       t.RectTex(-1, -1, 1, 1, kGreen);
       t.r->SetTexture(t.white);
       t.Rect(-1, -1, 1, 1, kRed);
     },
     {{0, 0, kRed}}},
    // Setting the texture already set keeps the batch, but not at the cost of the order: the
    // textured triangles before the call still go before coloured ones batched after it...
    {"SameTextureKeepsLaterTexturedAfterColoured",
     [](SceneTest& t) {
       t.r->SetU32(kRKeyDepthTest, 0);
       t.r->SetTexture(t.white);
       t.RectTex(-1, -1, 1, 1, kGreen);
       t.r->SetTexture(t.white);
       t.RectTex(-1, -1, 0, 1, kBlue);
       t.Rect(-1, -1, 1, 1, kRed);
     },
     {{-0.5f, 0, kBlue}, {0.5f, 0, kRed}}},
    // ...and after coloured ones batched before it.
    {"SameTextureDrawsPendingBeforeEarlierColoured",
     [](SceneTest& t) {
       t.r->SetU32(kRKeyDepthTest, 0);
       t.Rect(-1, -1, 1, 1, kRed);
       t.r->SetTexture(t.white);
       t.RectTex(-1, -1, 1, 1, kGreen);
       t.r->SetTexture(t.white);
     },
     {{0, 0, kRed}}},
    {"SameTextureRunsIntoOneBatch",
     [](SceneTest& t) {
       t.r->SetU32(kRKeyDepthTest, 0);
       for (int i = 0; i < 4; ++i) {
         t.r->SetTexture(t.green);
         t.RectTex(-1 + i * 0.5f, -1, -0.5f + i * 0.5f, 1, kWhite);
       }
       t.r->SetTexture(t.red);
       t.RectTex(0.5f, -1, 1, 1, kWhite);
     },
     {{-0.75f, 0, kGreen}, {0.25f, 0, kGreen}, {0.75f, 0, kRed}}},
    // Loading a texture binds it; the triangles waiting for their flush keep theirs.
    {"TextureLoadedWhileBatchedLeavesItsTexture",
     [](SceneTest& t) {
       t.r->SetTexture(t.red);
       t.RectTex(-1, -1, 1, 1, kWhite);
       WritePng("late.png", Checker(1, 1, {kBlue}));
       t.UseTexture("late.png");
     },
     {{0, 0, kRed}}},
    {"TransparentFragmentsLeaveNoDepth",
     [](SceneTest& t) {
       t.Rect(-1, -1, 1, 1, VIColor(0, 0, 255, 0), 50);
       t.r->SetTexture(t.red);
       t.RectTex(-1, -1, 1, 1, kWhite, 0);
     },
     {{0, 0, kRed}}},
    {"TextureModulatedByVertexColour",
     [](SceneTest& t) {
       t.r->SetTexture(t.red);
       t.RectTex(-1, -1, 0, 1, VIColor(255, 255, 255, 255));
       t.RectTex(0, -1, 1, 1, VIColor(128, 255, 255, 255));
     },
     {{-0.5f, 0, kRed}, {0.5f, 0, VIColor(128, 0, 0)}}},
    {"TransparentTexelsDiscarded",
     [](SceneTest& t) {
       WritePng("clear.png", Checker(1, 1, {kClear}));
       t.Rect(-1, -1, 1, 1, kBlue, -50);
       t.r->SetTexture(t.UseTexture("clear.png"));
       t.RectTex(-1, -1, 1, 1, kWhite, 50);
     },
     {{0, 0, kBlue}}},
    {"NearestMagnification",
     [](SceneTest& t) {
       t.r->SetTexture(t.blocky);
       t.RectTex(-1, -1, 1, 1, kWhite);
     },
     {{-kNearCentre, kNearCentre, kWhite}, {kNearCentre, kNearCentre, kBlack}}},
    {"SmoothMagnification",
     [](SceneTest& t) {
       t.r->SetTexture(t.smooth);
       t.RectTex(-1, -1, 1, 1, kWhite);
     },
     {{-kNearCentre, kNearCentre, VIColor(129, 129, 129), 6}, {-0.5f, 0.5f, VIColor(247, 247, 247), 3}}},
    {"OrthoUpTurnsViewAboutCentre",
     [](SceneTest& t) {
       t.CameraSquare(1, 0);
       t.Rect(0, -1, 1, 1, kRed);  // world x > 0 shows at the top
     },
     {{-0.5f, 0.5f, kRed}, {0.5f, 0.5f, kRed}, {-0.5f, -0.5f, kBlack}, {0.5f, -0.5f, kBlack}}},
    {"OrthoCameraOffCentre",
     [](SceneTest& t) {
       CameraInfo cam;
       cam.x = 10;
       cam.y = 5;
       cam.size = 4;
       cam.aspect = 1;
       t.r->SetCamera(cam);
       t.Rect(10, 5, 12, 7, kRed);
     },
     {{0.5f, 0.5f, kRed}, {-0.5f, 0.5f, kBlack}, {0.5f, -0.5f, kBlack}}},
    {"PerspectiveSeesPlaneZeroAtCameraSize",
     [](SceneTest& t) {
       CameraInfo cam;
       cam.size = 2;
       cam.aspect = 1;
       cam.perspective = true;
       cam.z_near = 1;  // the eye is only 2.41 units away
       t.r->SetCamera(cam);
       t.Rect(0.05f, -0.9f, 0.9f, 0.9f, kRed);
     },
     {{0.5f, 0, kRed}, {0.95f, 0, kBlack}, {-0.5f, 0, kBlack}}},
    {"ParticlesInRunsOfTheirTexture",
     [](SceneTest& t) {
       t.r->SetParticleTexture(t.red);
       ParticleRect(t, -1, -0.5f);
       ParticleRect(t, -0.5f, 0);
       t.r->SetParticleTexture(t.green);
       ParticleRect(t, 0, 0.5f);
       t.r->SetParticleTexture(t.red);
       ParticleRect(t, 0.5f, 1);
     },
     {{-0.75f, 0, kRed}, {-0.25f, 0, kRed}, {0.25f, 0, kGreen}, {0.75f, 0, kRed}}},
    {"ParticlesAfterTexturedWithoutDepth",
     [](SceneTest& t) {
       t.r->SetParticleTexture(t.green);
       ParticleRect(t, -1, 1);
       t.r->SetTexture(t.red);
       t.RectTex(-1, -1, 1, 1, kWhite, 50);
       t.Rect(-1, -1, 1, 1, kBlue, 60);  // depth is written here, so particles behind vanish
     },
     {{0, 0, kBlue}}},
    {"TexturedKeepTheirTextureAcrossParticleRuns",
     [](SceneTest& t) {
       t.r->SetTexture(t.red);
       t.r->SetParticleTexture(t.green);
       ParticleRect(t, -1, 0);
       t.r->Flush();
       t.RectTex(0, -1, 1, 1, kWhite);
     },
     {{-0.5f, 0, kGreen}, {0.5f, 0, kRed}}},
    {"OverlayDrawnLast",
     [](SceneTest& t) {
       t.r->SetU32(kRKeyDepthTest, 0);
       t.r->OverlayTriangle({-1, -1, 0, kGreen}, {1, -1, 0, kGreen}, {1, 1, 0, kGreen});
       t.Rect(-1, -1, 1, 1, kRed);
       t.r->SetTexture(t.white);
       t.RectTex(-1, -1, 1, 1, kBlue);
     },
     {{0.5f, -0.5f, kGreen}, {-0.5f, 0.5f, kBlue}}},
    {"CameraChangeDrawsBatchedWithPreviousCamera",
     [](SceneTest& t) {
       t.Rect(0, 0, 1, 1, kRed);
       CameraInfo cam;
       cam.size = 4;
       cam.aspect = 1;
       t.r->SetCamera(cam);
       t.Rect(-2, -2, 0, 0, kGreen);
     },
     {{0.5f, 0.5f, kRed}, {-0.5f, -0.5f, kGreen}, {-0.5f, 0.5f, kBlack}}},
    {"LinesBetweenVertexColours",
     [](SceneTest& t) {
       const float y = 1 - 16.5f / 32;  // the centre of a pixel row
       t.r->Line({-1, y, 0, kGreen}, {1, y, 0, kGreen});
     },
     {{0, 1 - 16.5f / 32, kGreen, 60}, {0, -0.5f, kBlack}}},
};

class SceneCase : public SceneTest, public ::testing::WithParamInterface<Scene> {};

TEST_P(SceneCase, DrawsExpectedPixels) {
  GetParam().draw(*this);
  Image im = Grab();
  for (const Probe& p : GetParam().probes)
    EXPECT_TRUE(ColourNear(AtWorld(im, p.x, p.y), p.want, p.tolerance)) << "at (" << p.x << ", " << p.y << ")";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneCase, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& i) { return std::string(i.param.name); });

// A texture id whose texture was unloaded and loaded again is looked up again: the same id
// then stands for another texture.
TEST_F(SceneTest, ReloadedTextureUnderSameIdIsBoundAnew) {
  WritePng("swap.png", Checker(1, 1, {kRed}));
  const uint32_t id = UseTexture("swap.png");
  r->SetU32(kRKeyDepthTest, 0);
  r->SetTexture(id);
  RectTex(-1, -1, 1, 1, kWhite);
  EXPECT_TRUE(ColourNear(AtWorld(Grab(), 0, 0), kRed));

  ResourceManager& m = ResourceManager::GetInstance();
  m.RemoveUser(id);
  WritePng("swap.png", Checker(1, 1, {kGreen}));
  m.AddUser(id);
  r->SetTexture(id);
  RectTex(-1, -1, 1, 1, kWhite);
  EXPECT_TRUE(ColourNear(AtWorld(Grab(), 0, 0), kGreen));
}

// Wireframe draws outlines only, and textured triangles without their texture.
TEST_F(SceneTest, WireframeDrawsOutlinesWithoutTextures) {
  WritePng("black.png", Checker(1, 1, {kBlack}));
  r->SetU32(kRKeyWireframe, 1);
  EXPECT_EQ(r->GetU32(kRKeyFlags) & kRenderFlagOutline, kRenderFlagOutline);
  r->SetTexture(UseTexture("black.png"));
  RectTex(-0.8f, -0.8f, 0.8f, 0.8f, kRed);
  Image im = Grab();
  EXPECT_TRUE(ColourNear(AtWorld(im, -0.4f, 0.4f), kBlack));
  int red_pixels = 0;
  for (VIColor c : im.px) red_pixels += c.r > 128 && c.g < 64;
  EXPECT_GT(red_pixels, 64);  // at least the outline's long edges

  r->SetU32(kRKeyWireframe, 0);
  EXPECT_EQ(r->GetU32(kRKeyFlags) & kRenderFlagOutline, 0u);
  RectTex(-0.8f, -0.8f, 0.8f, 0.8f, kRed);
  EXPECT_TRUE(ColourNear(AtWorld(Grab(), -0.4f, 0.4f), kBlack));
}

// A frame may hold more of every primitive kind than a batch: the primitives after the first
// batch's worth are drawn too, and so are the ones before.
struct Overflow {
  const char* name;
  uint32_t per_batch;  // primitives one batch holds
  std::function<void(SceneTest&, VIColor, bool right)> emit;
};

void TriangleIn(SceneTest& t, VIColor c, bool right, float z = 0) {
  float x0 = right ? 0.1f : -0.9f;
  t.r->Triangle({x0, -0.9f, z, c}, {x0 + 0.8f, -0.9f, z, c}, {x0 + 0.4f, 0.9f, z, c});
}

VertexCT TexVertex(float x, float y, VIColor c) { return {x, y, 0, c, 0.5f, 0.5f}; }

const Overflow kOverflows[] = {
    {"Triangles", RendererAP::VB_SIZE / 3, [](SceneTest& t, VIColor c, bool right) { TriangleIn(t, c, right); }},
    {"Lines", RendererAP::VB_SIZE / 2,
     [](SceneTest& t, VIColor c, bool right) {
       float x0 = right ? 0.1f : -0.9f, y = 1 - 32.5f / 32;
       t.r->Line({x0, y, 0, c}, {x0 + 0.8f, y, 0, c});
     }},
    {"TexturedTriangles", RendererAP::VB_SIZE / 3,
     [](SceneTest& t, VIColor c, bool right) {
       float x0 = right ? 0.1f : -0.9f;
       t.r->TriangleTex(TexVertex(x0, -0.9f, c), TexVertex(x0 + 0.8f, -0.9f, c), TexVertex(x0 + 0.4f, 0.9f, c));
     }},
    {"ParticleTriangles", RendererAP::VB_SIZE / 3,
     [](SceneTest& t, VIColor c, bool right) {
       float x0 = right ? 0.1f : -0.9f;
       t.r->ParticleTriangle(TexVertex(x0, -0.9f, c), TexVertex(x0 + 0.8f, -0.9f, c),
                             TexVertex(x0 + 0.4f, 0.9f, c));
     }},
    {"OverlayTriangles", RendererAP::VB_SIZE / 3,
     [](SceneTest& t, VIColor c, bool right) {
       float x0 = right ? 0.1f : -0.9f;
       t.r->OverlayTriangle({x0, -0.9f, 0, c}, {x0 + 0.8f, -0.9f, 0, c}, {x0 + 0.4f, 0.9f, 0, c});
     }},
};

class OverflowCase : public SceneTest, public ::testing::WithParamInterface<Overflow> {};

TEST_P(OverflowCase, FrameLargerThanBatchDrawnWhole) {
  const Overflow& o = GetParam();
  r->SetTexture(white);
  r->SetParticleTexture(white);
  r->SetU32(kRKeyDepthTest, 0);
  for (uint32_t i = 0; i < o.per_batch; ++i) o.emit(*this, kBlue, false);
  // A flush in between must not eat into the frame's capacity either.
  r->Flush();
  for (uint32_t i = 0; i < o.per_batch; ++i) o.emit(*this, kBlue, false);
  o.emit(*this, kGreen, true);
  Image im = Grab();
  const float y = 1 - 32.5f / 32;
  EXPECT_TRUE(ColourNear(AtWorld(im, -0.5f, y), kBlue, 60));
  EXPECT_TRUE(ColourNear(AtWorld(im, 0.5f, y), kGreen, 60));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OverflowCase, ::testing::ValuesIn(kOverflows),
                         [](const ::testing::TestParamInfo<Overflow>& i) { return std::string(i.param.name); });

// When a batch fills, what is batched is drawn in the usual order before it starts over.
TEST_F(SceneTest, FullBatchKeepsOrderWithinEachFlush) {
  r->SetU32(kRKeyDepthTest, 0);
  r->SetTexture(white);
  RectTex(-1, -1, 1, 1, kGreen);
  for (uint32_t i = 0; i < RendererAP::VB_SIZE / 3 + 1; ++i) TriangleIn(*this, kRed, true);
  EXPECT_TRUE(ColourNear(AtWorld(Grab(), 0.5f, 0), kRed));
}

// A scene of every kind of primitive, kept in the build tree for a person to look at.
TEST_F(SceneTest, ScreenshotOfTestScene) {
  const char* bin = std::getenv("ZN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  Rect(-1, -1, 1, 0, VIColor(40, 40, 120), -10);
  r->SetTexture(smooth);
  RectTex(-0.9f, 0.1f, -0.1f, 0.9f, kWhite);
  r->SetTexture(blocky);
  RectTex(0.1f, 0.1f, 0.9f, 0.9f, VIColor(255, 200, 120));
  TriangleIn(*this, VIColor(200, 60, 60), false, 5);
  r->SetParticleTexture(green);
  r->ParticleTriangle(TexVertex(0.2f, -0.8f, kWhite), TexVertex(0.8f, -0.8f, kWhite),
                      TexVertex(0.5f, -0.2f, VIColor(255, 255, 255, 128)));
  for (int i = 0; i < 8; ++i)
    r->Line({-1, -1 + i * 0.25f, 20, kWhite}, {1, -0.5f + i * 0.25f, 20, VIColor(255, 255, 0)});
  r->OverlayTriangle({0.6f, 0.6f, 0, kRed}, {1, 0.6f, 0, kRed}, {1, 1, 0, VIColor(255, 0, 0, 128)});
  Image im = Grab();
  std::string dir = std::string(bin) + "/artifacts";
  std::filesystem::create_directories(dir);
  Image big{im.w * 4, im.h * 4, {}};  // blown up so that a person can see the texels
  for (int y = 0; y < big.h; ++y)
    for (int x = 0; x < big.w; ++x) big.px.push_back(im.At(x / 4, y / 4));
  WritePng(dir + "/glrender_scene.png", big);
  EXPECT_TRUE(std::filesystem::exists(dir + "/glrender_scene.png"));
}

// Scenery drawn first in a frame is kept as a picture and put back, colour and depth, in a
// later frame only when nothing it depends on changed between the two.
struct SceneryChange {
  const char* name;
  std::function<void(SceneTest&)> before;  // run after the second BeginFrame
  uint64_t key;
  bool put_back;
  VIColor left;  // where the scenery lies, after a rectangle was drawn behind it
};

const SceneryChange kSceneryChanges[] = {
    {"unchanged", [](SceneTest&) {}, 7, true, kRed},
    {"other key", [](SceneTest&) {}, 8, false, kGreen},
    {"camera moved", [](SceneTest& t) {
       CameraInfo cam = t.r->GetCamera();
       cam.x += 1e-6f;
       t.r->SetCamera(cam);
     }, 7, false, kGreen},
    {"drawn under it", [](SceneTest& t) {
       t.Rect(0.5f, 0.5f, 0.9f, 0.9f, kBlack);
       t.r->Flush();
     }, 7, false, kGreen},
    // Drawn without depth, so what follows covers it.
    {"depth test off", [](SceneTest& t) { t.r->SetU32(kRKeyDepthTest, 0); }, 7, false, kBlue},
    {"render flags", [](SceneTest& t) { t.r->SetU32(kRKeyFlags, kRenderFlagDebug); }, 7, false, kGreen},
    {"plain way", [](SceneTest& t) { t.r->KeepScenery(false); }, 7, false, kGreen},
};

class SceneryCase : public SceneTest, public ::testing::WithParamInterface<SceneryChange> {};

TEST_P(SceneryCase, PutsBackThePictureOnlyWhenNothingChanged) {
  const SceneryChange& c = GetParam();
  // The left half in the colour given, in front of what follows.
  const auto scenery = [this](VIColor colour) {
    return [this, colour](Renderer* s) {
      ASSERT_EQ(s, r.get());
      Rect(-1, -1, 0, 1, colour, 0.5f);
    };
  };
  r->DrawScenery(7, scenery(kRed));
  r->EndFrame();
  r->BeginFrame();
  c.before(*this);
  const uint64_t shown = r->SceneryShown();
  r->DrawScenery(c.key, scenery(kGreen));
  EXPECT_EQ(r->SceneryShown(), shown + (c.put_back ? 1 : 0));
  // Behind the scenery: hidden by the depth it left, also when put back.
  Rect(-1, -1, 1, 1, kBlue, 0);
  const Image im = Grab();
  EXPECT_TRUE(ColourNear(AtWorld(im, -0.5f, 0), c.left));
  EXPECT_TRUE(ColourNear(AtWorld(im, 0.2f, 0), kBlue));
}

// What follows scenery draws with the texture set before it, whether the scenery was drawn or
// put back.
TEST_F(SceneTest, SceneryTexturesDoNotOutlastIt) {
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame ? "put back" : "drawn");
    if (frame) r->BeginFrame();
    r->SetTexture(red);
    r->DrawScenery(1, [this](Renderer* s) {
      s->SetTexture(green);
      RectTex(-1, -1, 0, 1, kWhite);
    });
    RectTex(0, -1, 1, 1, kWhite);
    const Image im = Grab();
    EXPECT_TRUE(ColourNear(AtWorld(im, -0.5f, 0), kGreen));
    EXPECT_TRUE(ColourNear(AtWorld(im, 0.5f, 0), kRed));
    r->EndFrame();
  }
  EXPECT_EQ(r->SceneryShown(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Changes, SceneryCase, ::testing::ValuesIn(kSceneryChanges),
                         [](const ::testing::TestParamInfo<SceneryChange>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace Zarnith

namespace Zarnith {
namespace {

// Multisampling is a property of the window's framebuffer: asked for before the window is
// made it takes effect, and the renderer's own set-up leaves it alone.
TEST(Multisample, AskedBeforeWindowTakesEffect) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    SDL_GL_ResetAttributes();
    if (asked) RendererAP::RequestMultisample();
    SDL_Window* window = SDL_CreateWindow("ms", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::unique_ptr<RendererAP> r(RendererAP::Create(window, false, 0, 0, 0, true));
    r->Resize(32, 32);
    GLint buffers = -1;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    EXPECT_EQ(buffers, asked ? 1 : 0);
    // A picture cannot be put back into a multisampled window: its scenery is drawn each time.
    for (int frame = 0; frame < 2; ++frame) {
      r->BeginFrame();
      r->DrawScenery(1, [](Renderer*) {});
      r->EndFrame();
    }
    EXPECT_EQ(r->SceneryShown(), asked ? 0u : 1u);
    r.reset();
    SDL_DestroyWindow(window);
  }
  SDL_GL_ResetAttributes();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace Zarnith

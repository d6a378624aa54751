// Viewport maths and the numbered settings, on a renderer without a window.
#include <gtest/gtest.h>
#include <SDL.h>

#include <memory>

#include "engine/glrender/renderer_gl.h"
#include "engine/glrender/viewport.h"

namespace Zarnith {
namespace {

// width and height are the window's size in pixels, aspect is the wanted width divided by height.
// In want, x and y are the margins left and below or above the picture, w and h its size.
struct ViewportCase {
  uint32_t width, height;
  float aspect;
  ViewportRect want;
};

// The side that is too long is cut to the aspect and the spare pixels are halved into a margin.
// For 1920 x 1080 at 4/3 the height stays, the width becomes 1080 * 4/3 = 1440, and x is (1920 -
// 1440) / 2 = 240.
const ViewportCase kViewports[] = {
    {1920, 1080, 4.0f / 3, {240, 0, 1440, 1080}},   // pillarbox
    {800, 800, 16.0f / 9, {0, 175, 800, 450}},      // letterbox
    {1920, 1080, 16.0f / 9, {0, 0, 1920, 1080}},    // exact fit
    {1280, 720, 0, {0, 0, 1280, 720}},              // 0 fills the window
    {801, 600, 1, {100, 0, 600, 600}},              // odd margin halves down
    {100, 30, 3.5f, {0, 0, 100, 29}},               // 28.57 rounds up
    {100, 35, 2.0f / 3, {38, 0, 23, 35}},           // 23.33 rounds down
    {10, 3, 2.5f, {1, 0, 8, 3}},                    // 7.5 rounds away from zero
    {7, 10, 1.4f, {0, 2, 7, 5}},                    // 5.0 exactly, odd margin
    {640, 0, 1, {0, 0, 640, 0}},                    // a window with no height
};

TEST(Viewport, LetterboxTable) {
  for (const ViewportCase& c : kViewports) {
    ViewportRect v = ComputeViewport(c.width, c.height, c.aspect);
    EXPECT_TRUE(v == c.want) << c.width << "x" << c.height << " at " << c.aspect << ": got " << v.x << "," << v.y
                             << " " << v.w << "x" << v.h;
  }
}

// A null window leaves nothing to draw on, so only state that the renderer works out by itself can
// be tested. Each call gives a fresh renderer, owned by the caller.
std::unique_ptr<RendererAP> Windowless() {
  return std::unique_ptr<RendererAP>(RendererAP::Create(nullptr, false, 0, 0, 0, true));
}

// The viewport is 500 x 500 until the first Resize. After that both Resize and a new aspect change
// it, and the keys read back the letterboxed size, not the window's.
TEST(RendererSettings, ViewportFollowsWindowAndAspect) {
  auto r = Windowless();
  EXPECT_EQ(r->GetU32(kRKeyViewportW), 500u);
  EXPECT_EQ(r->GetU32(kRKeyViewportH), 500u);
  r->Resize(1920, 1080);
  r->SetF32(kRKeyAspect, 4.0f / 3);
  EXPECT_EQ(r->GetU32(kRKeyViewportW), 1440u);
  EXPECT_EQ(r->GetU32(kRKeyViewportH), 1080u);
  r->Resize(800, 800);
  r->SetF32(kRKeyAspect, 16.0f / 9);
  EXPECT_EQ(r->GetU32(kRKeyViewportW), 800u);
  EXPECT_EQ(r->GetU32(kRKeyViewportH), 450u);
  // A negative aspect is taken as 0: the whole window.
  r->SetF32(kRKeyAspect, -2);
  EXPECT_EQ(r->GetF32(kRKeyAspect), 0.0f);
  EXPECT_EQ(r->GetU32(kRKeyViewportH), 800u);
}

// The flags word is shared: the wireframe key and the camera each switch a bit of their own in it
// and must leave the others alone. Wireframe counts as on for any nonzero value, so 7 sets just
// the outline bit.
TEST(RendererSettings, FlagsWordCarriesWireframeAndPerspective) {
  auto r = Windowless();
  r->SetU32(kRKeyFlags, 1);
  EXPECT_EQ(r->GetU32(kRKeyFlags), 1u);
  r->SetU32(kRKeyWireframe, 7);
  CameraInfo cam;
  cam.perspective = true;
  cam.size = 20;
  r->SetCamera(cam);
  EXPECT_EQ(r->GetU32(kRKeyFlags), 1u | kRenderFlagOutline | kRenderFlagPerspective);
  // The eye stands where 20 units fill a 45 degree view: (20 / 2) / tan(22.5 degrees) = 24.142136.
  EXPECT_NEAR(r->GetCamera().eye_dist, 24.142136f, 1e-4f);
  r->SetU32(kRKeyWireframe, 0);
  // A default camera is not perspective, so its bit goes and only the 1 written directly stays.
  r->SetCamera(CameraInfo());
  EXPECT_EQ(r->GetU32(kRKeyFlags), 1u);
}

// The value is the camera's size over the viewport's height, here 10 / 400 = 0.025, and follows a
// later Resize. A height of zero gives 0 instead of a division by zero.
TEST(RendererSettings, UnitsPerPixelFromCameraAndViewport) {
  auto r = Windowless();
  r->Resize(800, 400);
  CameraInfo cam;
  cam.size = 10;
  r->SetCamera(cam);
  EXPECT_FLOAT_EQ(r->GetF32(kRKeyUnitsPerPixel), 10.0f / 400);
  r->Resize(800, 0);
  EXPECT_EQ(r->GetF32(kRKeyUnitsPerPixel), 0.0f);
}

// The rate reads -1 until ten frames have ended. The 3 ms delay keeps it below about 333 frames a
// second, so the bound of 400 has some room, and the bound of 10 allows for a slow machine.
TEST(RendererSettings, FrameRateAfterTenFrames) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  auto r = Windowless();
  EXPECT_EQ(r->GetF32(kRKeyFps), -1.0f);
  for (int i = 1; i <= 12; ++i) {
    r->BeginFrame();
    SDL_Delay(3);
    r->EndFrame();
    float fps = r->GetF32(kRKeyFps);
    if (i < 10)
      EXPECT_EQ(fps, -1.0f) << "frame " << i;
    else
      EXPECT_TRUE(fps > 10 && fps < 400) << "frame " << i << ": " << fps;
  }
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}

TEST(RendererSettings, DebugLinesKeptUntilCleared) {
  auto r = Windowless();
  r->DebugPrint("a", VIColor(1, 2, 3));
  r->DebugPrint("b", VIColor(4, 5, 6));
  r->BeginFrame();
  r->EndFrame();
  ASSERT_EQ(r->GetDebugLines().size(), 2u);
  EXPECT_EQ(r->GetDebugLines()[1].first, "b");
  r->DebugClear();
  EXPECT_TRUE(r->GetDebugLines().empty());
}

// message is a pattern looked for in what the dying process writes to stderr.
struct Refusal {
  const char* name;
  void (*call)(RendererAP&);
  const char* message;
};

// Some keys work one way only: the viewport height and units per pixel can be read but not set,
// the depth test can be set but not read. An unsupported key is reported as such even inside a
// frame.
const Refusal kRefusals[] = {
    {"SetU32 key 7", [](RendererAP& r) { r.SetU32(7, 1); }, "unsupported key"},
    {"SetU32 key 4", [](RendererAP& r) { r.SetU32(kRKeyViewportH, 1); }, "unsupported key"},
    {"GetU32 key 2", [](RendererAP& r) { r.GetU32(kRKeyDepthTest); }, "unsupported key"},
    {"GetF32 key 2", [](RendererAP& r) { r.GetF32(kRKeyDepthTest); }, "unsupported key"},
    {"SetF32 key 1", [](RendererAP& r) { r.SetF32(kRKeyUnitsPerPixel, 1); }, "unsupported key"},
    {"SetF32 key 1 in a frame", [](RendererAP& r) { r.BeginFrame(); r.SetF32(kRKeyUnitsPerPixel, 1); },
     "unsupported key"},
    {"aspect in a frame", [](RendererAP& r) { r.BeginFrame(); r.SetF32(kRKeyAspect, 1); }, "!in_frame"},
};

TEST(RendererSettingsDeathTest, RefusedKeysStopTheProgram) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, so the renderer is made and lost there and every case
    // starts afresh.
    EXPECT_DEATH(
        {
          auto r = Windowless();
          c.call(*r);
        },
        c.message);
  }
}

// Counterpart of the refusal inside a frame: EndFrame must lift the ban that BeginFrame sets.
TEST(RendererSettings, AspectAllowedBetweenFrames) {
  auto r = Windowless();
  r->BeginFrame();
  r->EndFrame();
  r->SetF32(kRKeyAspect, 2);
  EXPECT_EQ(r->GetF32(kRKeyAspect), 2.0f);
}

}  // namespace
}  // namespace Zarnith

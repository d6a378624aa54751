#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace Zarnith {
namespace {

constexpr uint8_t kKey = 4;

// One fixed step of a host that supplies the key states itself: the frames hold the key
// arrays it sets during the step, then the engine's per-step update.
struct Step {
  std::vector<std::vector<uint8_t>> frames;
  bool pressed;
  bool just_pressed;
};

std::vector<uint8_t> Keys(int size, bool down) {
  std::vector<uint8_t> keys(size, 0);
  keys[kKey] = down;
  return keys;
}

struct HostCase {
  const char* name;
  std::vector<Step> steps;
};

class HostKeys : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostKeys, PressedAndJustPressedPerStep) {
  InputProcessorSDL input(nullptr);
  int n = 0;
  for (const Step& step : GetParam().steps) {
    for (const auto& keys : step.frames) input.setKeysState(int(keys.size()), keys.data());
    EXPECT_EQ(input.isPressed(kKey), step.pressed) << "step " << n;
    EXPECT_EQ(input.isJustPressed(kKey), step.just_pressed) << "step " << n;
    input.update();
    ++n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Input, HostKeys,
    ::testing::Values(
        HostCase{"HeldThreeSteps",
                 {{{Keys(16, true)}, true, true},
                  {{Keys(16, true)}, true, false},
                  {{Keys(16, true)}, true, false},
                  {{Keys(16, false)}, false, false},
                  {{Keys(16, true)}, true, true}}},
        // A host that sets the states twice within one step keeps the step before as the
        // previous states, so a key that went down is still just pressed.
        HostCase{"TwoSetsInOneStep",
                 {{{Keys(16, false)}, false, false},
                  {{Keys(16, true), Keys(16, true)}, true, true}}},
        // The array grows with the host's size; keys beyond the old size start up.
        HostCase{"LargerSizeResizes",
                 {{{Keys(8, false)}, false, false},
                  {{Keys(300, true)}, true, true},
                  {{Keys(300, true)}, true, false}}},
        HostCase{"KeyBeyondSize", {{{std::vector<uint8_t>(kKey, 1)}, false, false}}}),
    [](const auto& info) { return info.param.name; });

// Steps against SDL's own keyboard state, which changes only when events are pumped between
// frames; the test writes that state directly as a pump would.
struct WindowStep {
  bool key_down;  // SDL's state during the step
  bool pressed;
  bool just_pressed;
};

class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    SDL_DestroyWindow(window);
    SDL_Quit();
  }

  void Run(const std::vector<WindowStep>& steps) {
    InputProcessorSDL input(window);
    Uint8* sdl_keys = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    int n = 0;
    for (const WindowStep& step : steps) {
      sdl_keys[kKey] = step.key_down;
      input.update();
      EXPECT_EQ(input.isPressed(kKey), step.pressed) << "step " << n;
      EXPECT_EQ(input.isJustPressed(kKey), step.just_pressed) << "step " << n;
      ++n;
    }
    sdl_keys[kKey] = 0;
  }

  SDL_Window* window = nullptr;
};

TEST_F(WindowKeys, HeldThreeStepsIsJustPressedOnce) {
  Run({{false, false, false}, {true, true, true}, {true, true, false}, {true, true, false}, {false, false, false}});
}

// Two fixed steps in one frame see the same SDL state: the second has no new key-downs.
TEST_F(WindowKeys, SecondStepOfAFrameSeesNoNewPress) {
  Run({{true, true, true}, {true, true, false}});
}

TEST(Input, NothingPressedBeforeFirstUpdate) {
  InputProcessorSDL input(nullptr);
  for (int key = 0; key < 256; ++key) {
    EXPECT_FALSE(input.isPressed(uint8_t(key)));
    EXPECT_FALSE(input.isJustPressed(uint8_t(key)));
  }
}

TEST(Input, MouseButtonsOutOfRange) {
  InputProcessorSDL input(nullptr);
  input.update();
  for (int button : {-1, 3, 1000}) EXPECT_FALSE(input.isMousePressed(button)) << button;
}

TEST(Input, TypedCharactersInOrderAndClearedAtStepEnd) {
  InputProcessorSDL input(nullptr);
  char c = 0;
  input.feedKey('a');
  input.feedKey('b');
  ASSERT_TRUE(input.readKey(c));
  EXPECT_EQ(c, 'a');
  input.clearKeys();
  EXPECT_FALSE(input.readKey(c));
}

TEST(Input, BaseAndDummyAnswerNothing) {
  InputProcessor base;
  EXPECT_EQ(base.getWiiMote(), nullptr);
  InputProcessorSDL input(nullptr);
  ASSERT_NE(input.getWiiMote(), nullptr);
  EXPECT_FALSE(input.getWiiMote()->IsConnected());
}

}  // namespace
}  // namespace Zarnith

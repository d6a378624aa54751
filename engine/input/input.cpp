/*
 * Samples the keyboard and mouse into members on each update, and the queries answer from that
 * sample alone. Two key arrays, current and previous, are compared to find keys that just went
 * down. Keys come from SDL when there is a window; a host can also supply them through
 * setKeysState, and both routes end in StoreKeys.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>

namespace Zarnith {

InputProcessorSDL::InputProcessorSDL(SDL_Window* window)
    : window(window), wiimote(new WiiMoteDummy) {}

InputProcessorSDL::~InputProcessorSDL() { delete wiimote; }

void InputProcessorSDL::StoreKeys(int size, const uint8_t* states) {
  size = std::max(size, 0);
  // A longer array than before grows both; the previous step's keys beyond the old
  // length count as up.
  if (static_cast<size_t>(size) > keys_current.size()) {
    keys_current.resize(size, 0);
    keys_previous.resize(size, 0);
  }
  key_count = size;
  std::copy(states, states + size, keys_current.begin());
}

void InputProcessorSDL::update() {
  if (init_error != 0) return;
  if (window) {
    keys_previous = keys_current;
    int count = 0;
    const uint8_t* states = SDL_GetKeyboardState(&count);
    StoreKeys(count, states);
  }
  uint32_t buttons = SDL_GetMouseState(&mouse_x, &mouse_y);
  mouse_left = buttons & (1u << 0);
  mouse_middle = buttons & (1u << 1);
  mouse_right = buttons & (1u << 2);
  SDL_GetRelativeMouseState(&mouse_rel_x, &mouse_rel_y);
  wiimote->Update();
  keys_set_outside = false;
}

void InputProcessorSDL::setKeysState(int size, const uint8_t* states) {
  // Only the first call after an update saves the old states. A second call would copy this step's
  // own keys over them and lose the just-pressed edge.
  if (!keys_current.empty() && !keys_set_outside) keys_previous = keys_current;
  StoreKeys(size, states);
  keys_set_outside = true;
}

bool InputProcessorSDL::isPressed(uint8_t key) {
  // The arrays never shrink, so entries from key_count on may be left over from a longer array;
  // this bound hides them.
  return key < key_count && !keys_current.empty() && keys_current[key] != 0;
}

bool InputProcessorSDL::isJustPressed(uint8_t key) {
  return key < key_count && !keys_previous.empty() && keys_current[key] != 0 &&
         keys_previous[key] == 0;
}

bool InputProcessorSDL::isMousePressed(int button) {
  switch (button) {
    case 0: return mouse_left;
    case 1: return mouse_middle;
    case 2: return mouse_right;
    default: return false;
  }
}

bool InputProcessorSDL::readKey(char& c) {
  if (keys_typed.empty()) return false;
  c = keys_typed.front();
  keys_typed.pop_front();
  return true;
}

}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <deque>
#include <vector>

struct SDL_Window;

namespace Zarnith {

// A Wii remote. Only the dummy exists on this platform; objects ask it anyway.
class WiiMote {
 public:
  virtual void Update() = 0;
  virtual bool IsPressed(uint8_t button) = 0;
  virtual bool IsJustPressed(uint8_t button) = 0;
  virtual bool IsConnected() = 0;
  virtual void Enable(bool enable) = 0;
  virtual void GetAcceleration(float& x, float& y) = 0;
  virtual ~WiiMote() = default;
};

class WiiMoteDummy : public WiiMote {
 public:
  void Update() override {}
  bool IsPressed(uint8_t) override { return false; }
  bool IsJustPressed(uint8_t) override { return false; }
  bool IsConnected() override { return false; }
  void Enable(bool) override {}
  void GetAcceleration(float& x, float& y) override { x = y = 0; }
};

// What game objects and scripts read: keys by SDL scancode, the mouse, typed characters.
// The base answers "nothing pressed" so that a level can run without any input.
class InputProcessor {
 public:
  virtual ~InputProcessor() = default;
  virtual void update() {}
  virtual bool isPressed(uint8_t) { return false; }
  virtual bool isJustPressed(uint8_t) { return false; }
  virtual bool isMousePressed(int) { return false; }
  virtual int getMouseX() { return 0; }
  virtual int getMouseY() { return 0; }
  virtual int getMouseZ() { return 0; }
  virtual int getMouseXAbsolutePix() { return 0; }
  virtual int getMouseYAbsolutePix() { return 0; }
  virtual WiiMote* getWiiMote() { return nullptr; }
  virtual bool readKey(char&) { return false; }
  virtual void feedKey(char) {}
  virtual void clearKeys() {}
  virtual uint32_t getInitError() { return 0; }
};

// Input over SDL's keyboard and mouse state, sampled once per fixed step; a key is "just
// pressed" when it went down since the previous step.
class InputProcessorSDL : public InputProcessor {
 public:
  explicit InputProcessorSDL(SDL_Window* window);
  ~InputProcessorSDL() override;

  void update() override;
  bool isPressed(uint8_t key) override;
  bool isJustPressed(uint8_t key) override;
  bool isMousePressed(int button) override;
  int getMouseX() override { return mouse_rel_x; }
  int getMouseY() override { return mouse_rel_y; }
  int getMouseZ() override { return 0; }
  int getMouseXAbsolutePix() override { return mouse_x; }
  int getMouseYAbsolutePix() override { return mouse_y; }
  WiiMote* getWiiMote() override { return wiimote; }
  bool readKey(char& c) override;
  void feedKey(char c) override { keys_typed.push_back(c); }
  void clearKeys() override { keys_typed.clear(); }
  uint32_t getInitError() override { return init_error; }

  // Key states supplied by a host instead of SDL. Several calls within one step keep the
  // previous states of the step before.
  void setKeysState(int size, const uint8_t* states);

 private:
  void StoreKeys(int size, const uint8_t* states);

  bool mouse_left = false;
  bool mouse_middle = false;
  bool mouse_right = false;
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  int32_t mouse_rel_x = 0;
  int32_t mouse_rel_y = 0;
  std::deque<char> keys_typed;
  // Empty until first used; both always hold key_count bytes once present.
  std::vector<uint8_t> keys_current;
  std::vector<uint8_t> keys_previous;
  int32_t key_count = 0;
  bool keys_set_outside = false;
  uint32_t init_error = 0;
  SDL_Window* window;
  WiiMote* wiimote;
};

}  // namespace Zarnith

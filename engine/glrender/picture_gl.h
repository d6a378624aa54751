#pragma once
// A copy of the window's colour and depth, taken once and put back in later frames, kept in a
// framebuffer object of the window's size and depth format.
#include <cstdint>

namespace Zarnith {

class ScreenPicture {
 public:
  ScreenPicture() = default;
  ~ScreenPicture();
  ScreenPicture(const ScreenPicture&) = delete;
  ScreenPicture& operator=(const ScreenPicture&) = delete;

  // Copies the window (w x h pixels) into the picture. False when this context cannot keep
  // one: no framebuffer objects, a multisampled window (a picture cannot be put back into it),
  // or a copy the driver refuses; then it is never tried again.
  bool Take(uint32_t w, uint32_t h);
  // Puts the picture taken last back into the window, colour and depth.
  void Put();
  // Forgets the framebuffer object; the next Take makes it again (call with the context current).
  void Release();

 private:
  struct Gl;
  bool Make(uint32_t w, uint32_t h);

  Gl* gl_ = nullptr;
  bool unavailable_ = false;
  uint32_t fbo_ = 0, colour_ = 0, depth_ = 0;
  uint32_t w_ = 0, h_ = 0;
  int window_fbo_ = 0;  // the window's own framebuffer name (not always 0)
  uint32_t mask_ = 0;   // the buffers copied
};

}  // namespace Zarnith

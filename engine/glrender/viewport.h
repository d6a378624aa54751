#pragma once
#include <cstdint>

namespace Zarnith {

// The part of the window that shows the display: letterboxed or pillarboxed to keep the
// display's aspect ratio, centred.
struct ViewportRect {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ViewportRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Window of width x height pixels; aspect is the display's width / height, 0 to fill the window.
ViewportRect ComputeViewport(uint32_t width, uint32_t height, float aspect);

}  // namespace Zarnith

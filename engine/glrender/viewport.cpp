/*
 * Fits a display of the given aspect into the window, shrinking one side and halving the leftover.
 */
#include "engine/glrender/viewport.h"

#include <cmath>

namespace Zarnith {

ViewportRect ComputeViewport(uint32_t width, uint32_t height, float aspect) {
  if (!(aspect > 0) || height == 0) return {0, 0, width, height};
  // 1920x1080 at 4/3: 1.78 > 1.33, so w = 1440, x = 240.
  if (double(width) / height > aspect) {
    uint32_t w = uint32_t(std::lround(double(aspect) * height));
    return {(width - w) / 2, 0, w, height};
  }
  uint32_t h = uint32_t(std::lround(width / double(aspect)));
  return {0, (height - h) / 2, width, h};
}

}  // namespace Zarnith

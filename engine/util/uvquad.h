#pragma once
#include "engine/math/vector.h"

namespace Zarnith {

// Texture-coordinate corners of a sprite quad.
struct UVQuad {
  znVector2 p[4];

  template <class V>
  void _enumerate(V& v) {
    v("p", p);
  }
};

}  // namespace Zarnith

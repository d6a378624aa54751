/*
 * Tests named floats in list order and stops at the first NaN or infinity, so a failing call
 * reports one name.
 */
#include "engine/util/finite.h"

#include <cmath>
#include <cstdio>

#include "engine/core/message.h"

namespace Zarnith {

bool AllFinite(const char* what, std::initializer_list<NamedFloat> fields) {
  for (const NamedFloat& f : fields) {
    if (std::isfinite(f.value)) continue;
    EngineMessage("%s: \"%s\" is not a finite number\n", what, f.name);
    return false;
  }
  return true;
}

}  // namespace Zarnith

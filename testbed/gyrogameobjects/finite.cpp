/*
 * Checks fields in order and stops at the first bad one, so a call prints at most one line.
 */
#include "testbed/gyrogameobjects/finite.h"

#include <cmath>
#include <cstdio>

namespace Zarnith {

bool AllFiniteFields(const char* cls, std::initializer_list<FieldValue> fields) {
  for (const FieldValue& f : fields) {
    if (std::isfinite(f.value)) continue;
    std::fprintf(stderr, "%s: \"%s\" is not a finite number\n", cls, f.name);
    return false;
  }
  return true;
}

}  // namespace Zarnith

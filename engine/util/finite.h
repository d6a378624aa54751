#pragma once
#include <initializer_list>

namespace Zarnith {

struct NamedFloat {
  const char* name;
  float value;
};

// Level data may hold NaN or infinities, which would spread into shared state. False when a
// value is not finite, naming the first such one on stderr: "<what>: "<name>" is not a finite
// number".
bool AllFinite(const char* what, std::initializer_list<NamedFloat> fields);

}  // namespace Zarnith

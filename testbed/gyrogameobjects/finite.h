#pragma once
#include <initializer_list>

namespace Zarnith {

struct FieldValue {
  const char* name;
  float value;
};

// Level data may hold NaN or infinities; false, naming the first such field on stderr.
bool AllFiniteFields(const char* cls, std::initializer_list<FieldValue> fields);

}  // namespace Zarnith

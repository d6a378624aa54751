// Whether two JSON values are the same down to each number's kind (int, unsigned, real) and a
// real's bits (-0, NaN): Json::Value's own == takes 0 for -0 and no NaN for itself.
#pragma once

#include <json/json.h>

#include <cstring>
#include <string>

namespace Zarnith {

inline bool SameJson(const Json::Value& a, const Json::Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::nullValue: return true;
    case Json::intValue: return a.asInt64() == b.asInt64();
    case Json::uintValue: return a.asUInt64() == b.asUInt64();
    case Json::realValue: {
      const double x = a.asDouble(), y = b.asDouble();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Json::stringValue: return a.asString() == b.asString();
    case Json::booleanValue: return a.asBool() == b.asBool();
    case Json::arrayValue:
      if (a.size() != b.size()) return false;
      for (Json::ArrayIndex i = 0; i < a.size(); ++i)
        if (!SameJson(a[i], b[i])) return false;
      return true;
    case Json::objectValue:
      if (a.getMemberNames() != b.getMemberNames()) return false;
      for (const std::string& name : a.getMemberNames())
        if (!SameJson(a[name], b[name])) return false;
      return true;
  }
  return false;
}

}  // namespace Zarnith

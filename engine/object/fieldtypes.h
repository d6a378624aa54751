#pragma once
// How each member type of a reflected field is written to JSON, read back from it and moved by
// an editor. Integral reads test the JSON kind and range first: an unfit value fails the
// assignment instead of throwing.
#include <json/json.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/data/records.h"
#include "engine/math/vector.h"
#include "engine/object/field.h"
#include "engine/object/goresource.h"
#include "engine/render/color.h"
#include "engine/triangulation/triangulation.h"
#include "engine/util/curves.h"
#include "engine/util/uvquad.h"

namespace Zarnith {

// The type of an object's instance name: a string that the level indexes.
struct UniqueVarName : std::string {
  UniqueVarName() = default;
  UniqueVarName(const std::string& s) : std::string(s) {}
  UniqueVarName(const char* s) : std::string(s) {}
};

// Every type without a code of its own: its JSON record form.
template <class T, class Enable = void>
struct FieldType {
  static constexpr uint32_t code = kFieldInt;
  static bool Assign(T& m, const Json::Value& v) { return deserializeJson(m, v); }
  static Json::Value Get(const T& m) { return serializeJson(m); }
};

template <class T>
struct FieldType<T, std::enable_if_t<std::is_enum<T>::value>> {
  static constexpr uint32_t code = kFieldInt;
  static bool Assign(T& m, const Json::Value& v) {
    if (!v.isInt()) return false;
    m = static_cast<T>(v.asInt());
    return true;
  }
  static Json::Value Get(const T& m) { return Json::Value(static_cast<int>(m)); }
};

// Integers of any width take only integral values they can hold.
template <class T>
struct FieldType<T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                     !std::is_same<T, uint32_t>::value>> {
  static constexpr uint32_t code = kFieldInt;
  static bool Assign(T& m, const Json::Value& v) {
    using Limits = std::numeric_limits<T>;
    if (v.isInt64() && v.asInt64() < 0) {
      if (!Limits::is_signed || v.asInt64() < static_cast<Json::Int64>(Limits::min())) return false;
      m = static_cast<T>(v.asInt64());
      return true;
    }
    if (!v.isUInt64() || v.asUInt64() > static_cast<Json::UInt64>(Limits::max())) return false;
    m = static_cast<T>(v.asUInt64());
    return true;
  }
  static Json::Value Get(T m) { return serializeJson(m); }
};

template <>
struct FieldType<uint32_t> {
  static constexpr uint32_t code = kFieldU32;
  static bool Assign(uint32_t& m, const Json::Value& v) {
    if (!v.isUInt()) return false;
    m = v.asUInt();
    return true;
  }
  static Json::Value Get(uint32_t m) { return Json::Value(m); }
};

template <>
struct FieldType<float> {
  static constexpr uint32_t code = kFieldFloat;
  static bool Assign(float& m, const Json::Value& v) { return deserializeJson(m, v); }
  static Json::Value Get(float m) { return serializeJson(m); }
};

template <>
struct FieldType<bool> {
  static constexpr uint32_t code = kFieldBool;
  static bool Assign(bool& m, const Json::Value& v) { return deserializeJson(m, v); }
  static Json::Value Get(bool m) { return Json::Value(m); }
};

template <>
struct FieldType<std::string> {
  static constexpr uint32_t code = kFieldString;
  static bool Assign(std::string& m, const Json::Value& v) { return deserializeJson(m, v); }
  static Json::Value Get(const std::string& m) { return Json::Value(m); }
};

template <>
struct FieldType<UniqueVarName> {
  static constexpr uint32_t code = kFieldName;
  static bool Assign(UniqueVarName& m, const Json::Value& v) { return deserializeJson(m, v); }
  static Json::Value Get(const UniqueVarName& m) { return Json::Value(m); }
};

// The members of obj (an object) named a and b, null where there is none: one walk through its
// members, which for a point or a node are two, rather than a search for each.
inline void MembersNamed(const Json::Value& obj, std::string_view a, std::string_view b,
                         const Json::Value*& at_a, const Json::Value*& at_b) {
  at_a = at_b = nullptr;
  for (auto it = obj.begin(), end = obj.end(); it != end && !(at_a && at_b); ++it) {
    const char* name_end = nullptr;
    const char* name = it.memberName(&name_end);
    const std::string_view key(name, static_cast<size_t>(name_end - name));
    if (key == a)
      at_a = &*it;
    else if (key == b)
      at_b = &*it;
  }
}

inline const Json::Value& OrNull(const Json::Value* v) { return v ? *v : Json::Value::nullSingleton(); }

// "x" is read and stored before "y" is looked at, so a bad "y" leaves the new x behind.
template <>
struct FieldType<znVector2> {
  static constexpr uint32_t code = kFieldVector2;
  static bool Assign(znVector2& m, const Json::Value& v) {
    if (!v.isObject()) return false;
    const Json::Value *x, *y;
    MembersNamed(v, "x", "y", x, y);
    return deserializeJson(m.x, OrNull(x)) && deserializeJson(m.y, OrNull(y));
  }
  // Asking for each member by name: the reference for Assign.
  static bool AssignPlain(znVector2& m, const Json::Value& v) {
    return v.isObject() && deserializeJson(m.x, v["x"]) && deserializeJson(m.y, v["y"]);
  }
  static Json::Value Get(const znVector2& m) { return serializeJson(m); }
};

// 0xAARRGGBB
template <>
struct FieldType<VIColor> {
  static constexpr uint32_t code = kFieldColor;
  static bool Assign(VIColor& m, const Json::Value& v) {
    if (!v.isUInt()) return false;
    m = VIColor::FromARGB(v.asUInt());
    return true;
  }
  static Json::Value Get(const VIColor& m) { return Json::Value(m.ToARGB()); }
};

// The class comes from GOResource::cur_class, which the field's accessor sets from its flags.
template <>
struct FieldType<GOResource> {
  static constexpr uint32_t code = kFieldResource;
  static bool Assign(GOResource& m, const Json::Value& v) {
    if (!v.isString()) return false;
    m.Set(v.asCString(), GOResource::cur_class);
    return true;
  }
  static Json::Value Get(const GOResource& m) { return Json::Value(m.GetName()); }
};

// A polyline's node list: [{"p": {"x", "y"}, "r": corner size}...]. The list takes the
// array's length first; a failing element leaves what was read before it written, a good x
// of a bad point included.
template <>
struct FieldType<std::vector<gePolylineNode>> {
  static constexpr uint32_t code = kFieldPolylineNodes;
  static bool Assign(std::vector<gePolylineNode>& m, const Json::Value& v) {
    if (!v.isArray()) return false;
    const Json::ArrayIndex n = v.size();
    m.resize(n);
    // The elements in index order, walked along; an index the array holds nothing at reads
    // as null, as asking for it does.
    Json::Value::const_iterator next = v.begin();
    const Json::Value::const_iterator end = v.end();
    for (Json::ArrayIndex i = 0; i < n; ++i) {
      const Json::Value* at = nullptr;
      if (next != end && next.index() == i) at = &*next++;
      const Json::Value& item = OrNull(at);
      if (!item.isObject()) return false;
      const Json::Value *point, *size;
      MembersNamed(item, "p", "r", point, size);
      znVector2 p(m[i].x, m[i].y);
      bool point_ok = FieldType<znVector2>::Assign(p, OrNull(point));
      m[i].x = p.x;
      m[i].y = p.y;
      if (!point_ok || !deserializeJson(m[i].r, OrNull(size))) return false;
    }
    return true;
  }
  // Asking for each element and member: the reference for Assign.
  static bool AssignPlain(std::vector<gePolylineNode>& m, const Json::Value& v) {
    if (!v.isArray()) return false;
    m.resize(v.size());
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
      const Json::Value& item = v[i];
      if (!item.isObject()) return false;
      znVector2 p(m[i].x, m[i].y);
      bool point_ok = FieldType<znVector2>::AssignPlain(p, item["p"]);
      m[i].x = p.x;
      m[i].y = p.y;
      if (!point_ok || !deserializeJson(m[i].r, item["r"])) return false;
    }
    return true;
  }
  static Json::Value Get(const std::vector<gePolylineNode>& m) {
    Json::Value out(Json::arrayValue);
    for (const gePolylineNode& n : m) {
      Json::Value item(Json::objectValue);
      item["p"] = serializeJson(znVector2(n.x, n.y));
      item["r"] = serializeJson(n.r);
      out.append(item);
    }
    return out;
  }
};

template <>
struct FieldType<LinearSpline> {
  static constexpr uint32_t code = kFieldSpline;
  static bool Assign(LinearSpline& m, const Json::Value& v) { return deserializeJson(m, v); }
  static Json::Value Get(const LinearSpline& m) { return serializeJson(m); }
};

// ---- defaults made once ------------------------------------------------------------------------
// Member types whose assignment, when it succeeds, writes the whole member from the value alone
// (no part of it kept from before), so that copying a value assigned once does the same.
template <class T>
struct AssignWritesAll
    : std::integral_constant<bool, std::is_arithmetic<T>::value || std::is_enum<T>::value> {};
template <>
struct AssignWritesAll<std::string> : std::true_type {};
template <>
struct AssignWritesAll<UniqueVarName> : std::true_type {};
template <>
struct AssignWritesAll<znVector2> : std::true_type {};
template <>
struct AssignWritesAll<znVector3> : std::true_type {};
template <>
struct AssignWritesAll<VIColor> : std::true_type {};
template <>
struct AssignWritesAll<UVQuad> : std::true_type {};
template <>
struct AssignWritesAll<std::vector<gePolylineNode>> : std::true_type {};
template <>
struct AssignWritesAll<std::vector<znVector2>> : std::true_type {};

// ---- finiteness ------------------------------------------------------------------------------
// A level may give NaN, an infinity or a number beyond a float's range, which the member takes
// as an infinity; from there it spreads into everything computed from it.

// Whether a member type holds floating-point numbers anywhere.
template <class T>
struct HoldsFloats
    : std::integral_constant<bool, !(std::is_integral<T>::value || std::is_enum<T>::value ||
                                     std::is_base_of<std::string, T>::value ||
                                     std::is_same<T, GOResource>::value || std::is_same<T, VIColor>::value)> {};
template <class T, class A>
struct HoldsFloats<std::vector<T, A>> : HoldsFloats<T> {};

template <class T>
bool FiniteMember(const T& m);

inline bool FiniteMember(const gePolylineNode& n) {
  return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.r);
}

// Walks a record's members as its JSON visitors do.
class FiniteVisitor {
 public:
  template <class T>
  void operator()(const char*, const T& value) {
    ok = ok && FiniteMember(value);
  }
  template <class T>
  void operator()(const char*, const T& value, const Json::Value&) {
    ok = ok && FiniteMember(value);
  }
  bool ok = true;
};

template <class T, class = void>
struct HasEnumerate : std::false_type {};
template <class T>
struct HasEnumerate<T, std::void_t<decltype(std::declval<T&>()._enumerate(std::declval<FiniteVisitor&>()))>>
    : std::true_type {};

template <class T>
struct IsSequence : std::is_array<T> {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, size_t N>
struct IsSequence<std::array<T, N>> : std::true_type {};

template <class T>
bool FiniteMember(const T& m) {
  if constexpr (!HoldsFloats<T>::value) {
    return true;
  } else if constexpr (std::is_floating_point<T>::value) {
    return std::isfinite(m);
  } else if constexpr (IsSequence<T>::value) {
    for (const auto& item : m)
      if (!FiniteMember(item)) return false;
    return true;
  } else if constexpr (HasEnumerate<T>::value) {
    FiniteVisitor v;
    // _enumerate is one template for reading and writing, hence non-const; this only reads.
    const_cast<T&>(m)._enumerate(v);
    return v.ok;
  } else {
    return JsonNumbersFinite(FieldType<T>::Get(m));
  }
}

// Moves a member by an editor's offset; positions move, everything else stays.
template <class T>
void TranslateMember(T&, const znVector2&) {}
inline void TranslateMember(znVector2& v, const znVector2& d) { v += d; }
inline void TranslateMember(znVector3& v, const znVector2& d) {
  v.x += d.x;
  v.y += d.y;
}
inline void TranslateMember(LinearSpline& s, const znVector2& d) {
  s.a += d;
  s.b += d;
}
inline void TranslateMember(std::vector<znVector2>& v, const znVector2& d) {
  for (znVector2& p : v) p += d;
}
inline void TranslateMember(std::vector<gePolylineNode>& nodes, const znVector2& d) {
  for (gePolylineNode& n : nodes) {
    n.x += d.x;
    n.y += d.y;
  }
}

// A default in the form the field's own get accessor writes after assigning it; null when the
// field would refuse it. Resources are compared by name, not resolved.
template <class T>
Json::Value CanonicalFieldValue(const Json::Value& def) {
  if constexpr (std::is_same<T, GOResource>::value) {
    return def;
  } else {
    T tmp{};
    if (!FieldType<T>::Assign(tmp, def)) return Json::Value();
    return FieldType<T>::Get(tmp);
  }
}

}  // namespace Zarnith

#pragma once
// JSON records: plain types list their members once in a template `_enumerate(v)` calling
// v("name", member) per member; Serializer writes them, Deserializer reads them back.
//
// The protocol is open: a type gains a JSON form by declaring, in namespace Zarnith,
//   Json::Value serializeJson(const T&);
//   bool deserializeJson(T&, const Json::Value&);
// (found by argument-dependent lookup when a record containing T is visited).
#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zarnith {

// Text of a JSON document the way every document of the engine is written: each real in the
// fewest of 7, 8 or 9 significant digits that read back as the same float (the engine keeps
// its numbers in floats), non-finite numbers as NaN/-Infinity/Infinity. `JsonToText` is
// compact (one line), `JsonToStyledText` indented.
std::string JsonToText(const Json::Value& v);
std::string JsonToStyledText(const Json::Value& v);
// The same writer, kept by callers that write many documents: making one costs more than
// writing a small object.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(bool styled);
  ~JsonTextWriter();
  JsonTextWriter(const JsonTextWriter&) = delete;
  JsonTextWriter& operator=(const JsonTextWriter&) = delete;
  std::string Text(const Json::Value& v);

 private:
  std::unique_ptr<Json::StreamWriter> writer_;
  std::ostringstream os_;
};
// Parses text (special floats allowed). False, with the reason in *error when given, on
// malformed input; never throws.
bool JsonFromText(const std::string& text, Json::Value& out, std::string* error = nullptr);
bool JsonFromText(const char* begin, const char* end, Json::Value& out,
                  std::string* error = nullptr);
// The same through jsoncpp's reader alone: JsonFromText reads plain texts by a quicker way of
// its own, and this is the reference that way must agree with.
bool JsonFromTextPlain(const char* begin, const char* end, Json::Value& out,
                       std::string* error = nullptr);

// ---- scalars -------------------------------------------------------------------------------

inline Json::Value serializeJson(bool v) { return Json::Value(v); }
inline Json::Value serializeJson(float v) { return Json::Value(static_cast<double>(v)); }
inline Json::Value serializeJson(double v) { return Json::Value(v); }
inline Json::Value serializeJson(const std::string& v) { return Json::Value(v); }
// Without this a string literal would convert to bool.
inline Json::Value serializeJson(const char* v) { return Json::Value(v); }

template <class T>
std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, Json::Value>
serializeJson(T v) {
  if (std::is_signed<T>::value) return Json::Value(static_cast<Json::Int64>(v));
  return Json::Value(static_cast<Json::UInt64>(v));
}

template <class T>
std::enable_if_t<std::is_enum<T>::value, Json::Value> serializeJson(T v) {
  return Json::Value(static_cast<Json::Int64>(v));
}

inline bool deserializeJson(bool& out, const Json::Value& v) {
  if (!v.isBool()) return false;
  out = v.asBool();
  return true;
}

inline bool deserializeJson(float& out, const Json::Value& v) {
  if (!v.isNumeric()) return false;
  out = static_cast<float>(v.asDouble());
  return true;
}

inline bool deserializeJson(double& out, const Json::Value& v) {
  if (!v.isNumeric()) return false;
  out = v.asDouble();
  return true;
}

inline bool deserializeJson(std::string& out, const Json::Value& v) {
  if (!v.isString()) return false;
  out = v.asString();
  return true;
}

// Any integral JSON value that fits 64 bits; the result is truncated to the target's width
// like a C cast. Never throws (jsoncpp's asInt/asUInt would on out-of-range values).
bool jsonIntegral(const Json::Value& v, Json::Int64& out);

template <class T>
std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, bool>
deserializeJson(T& out, const Json::Value& v) {
  Json::Int64 i;
  if (!jsonIntegral(v, i)) return false;
  out = static_cast<T>(i);
  return true;
}

template <class T>
std::enable_if_t<std::is_enum<T>::value, bool> deserializeJson(T& out, const Json::Value& v) {
  Json::Int64 i;
  if (!jsonIntegral(v, i)) return false;
  out = static_cast<T>(i);
  return true;
}

// Containers, declared ahead so that records holding them find them (plain lookup, since
// ADL would not look in this namespace for std::vector<float>).
template <class T, size_t N> Json::Value serializeJson(const T (&items)[N]);
template <class T, size_t N> Json::Value serializeJson(const std::array<T, N>& items);
template <class T> Json::Value serializeJson(const std::vector<T>& items);
template <class T, size_t N> bool deserializeJson(T (&items)[N], const Json::Value& v);
template <class T, size_t N> bool deserializeJson(std::array<T, N>& items, const Json::Value& v);
template <class T> bool deserializeJson(std::vector<T>& items, const Json::Value& v);

// ---- records -------------------------------------------------------------------------------

class Serializer {
 public:
  explicit Serializer(Json::Value& target) : target_(target) {}
  template <class T>
  void operator()(const char* name, const T& value) {
    target_[name] = serializeJson(value);
  }
  // The default only matters when reading; records pass it to both visitors alike.
  template <class T>
  void operator()(const char* name, const T& value, const Json::Value&) {
    (*this)(name, value);
  }

 private:
  Json::Value& target_;
};

class Deserializer {
 public:
  explicit Deserializer(const Json::Value* source) : source_(source) {}
  // Reads one member; once a member failed, later ones are left untouched.
  template <class T>
  void operator()(const char* name, T& value, const Json::Value& def = Json::Value()) {
    if (!ok) return;
    const Json::Value* member =
        source_->isObject() ? source_->find(name, name + std::strlen(name)) : nullptr;
    ok = deserializeJson(value, member ? *member : def);
  }

  bool ok = true;

 private:
  const Json::Value* source_;
};

template <class T>
auto _serialize(const T& record)
    -> decltype(const_cast<T&>(record)._enumerate(std::declval<Serializer&>()), Json::Value()) {
  Json::Value out(Json::objectValue);
  Serializer s(out);
  // _enumerate is one template for both directions, hence non-const; writing only reads.
  const_cast<T&>(record)._enumerate(s);
  return out;
}

template <class T>
auto serializeJson(const T& record) -> decltype(_serialize(record)) {
  return _serialize(record);
}

template <class T>
auto deserializeJson(T& record, const Json::Value& v)
    -> decltype(record._enumerate(std::declval<Deserializer&>()), bool()) {
  if (!v.isObject()) return false;
  Deserializer d(&v);
  record._enumerate(d);
  return d.ok;
}

// ---- containers ----------------------------------------------------------------------------

template <class T, size_t N>
Json::Value serializeJson(const T (&items)[N]) {
  Json::Value out(Json::arrayValue);
  for (size_t i = 0; i < N; ++i) out.append(serializeJson(items[i]));
  return out;
}

template <class T, size_t N>
Json::Value serializeJson(const std::array<T, N>& items) {
  Json::Value out(Json::arrayValue);
  for (const T& item : items) out.append(serializeJson(item));
  return out;
}

template <class T>
Json::Value serializeJson(const std::vector<T>& items) {
  Json::Value out(Json::arrayValue);
  for (const T& item : items) out.append(serializeJson(item));
  return out;
}

// A fixed array takes exactly N elements; a wrong size changes nothing.
template <class T, size_t N>
bool deserializeJson(T (&items)[N], const Json::Value& v) {
  if (!v.isArray() || v.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (!deserializeJson(items[i], v[static_cast<Json::ArrayIndex>(i)])) return false;
  return true;
}

template <class T, size_t N>
bool deserializeJson(std::array<T, N>& items, const Json::Value& v) {
  if (!v.isArray() || v.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (!deserializeJson(items[i], v[static_cast<Json::ArrayIndex>(i)])) return false;
  return true;
}

// The vector takes the array's length first; on a failing element the earlier ones stay written.
template <class T>
bool deserializeJson(std::vector<T>& items, const Json::Value& v) {
  if (!v.isArray()) return false;
  items.resize(v.size());
  for (Json::ArrayIndex i = 0; i < v.size(); ++i)
    if (!deserializeJson(items[i], v[i])) return false;
  return true;
}

}  // namespace Zarnith

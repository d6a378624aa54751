#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <string_view>
#include <system_error>

#include "engine/data/records.h"

namespace Zarnith {

namespace {

// Every real is first written so that it reads back as the same double.
std::unique_ptr<Json::StreamWriter> NewWriter(bool styled) {
  Json::StreamWriterBuilder b;
  b["precision"] = 17;
  b["precisionType"] = "significant";
  b["useSpecialFloats"] = true;
  b["emitUTF8"] = true;
  b["indentation"] = styled ? "   " : "";
  return std::unique_ptr<Json::StreamWriter>(b.newStreamWriter());
}

char* WriteDigits(char* text, size_t size, double value, int digits) {
  return std::to_chars(text, text + size, value, std::chars_format::general, digits).ptr;
}

// As the engine reads a number: a double, kept as a float.
bool ReadsBackAs(const char* begin, const char* end, float kept) {
  double back = 0;
  std::from_chars(begin, end, back);
  return static_cast<float>(back) == kept;
}

// The real as the engine keeps it, a float: in the fewest of 7, 8 or 9 significant digits that
// read back as that float. Seven, as every document was written before, mostly do; nine digits
// of the float itself always do. A number beyond a float keeps seven.
void AppendReal(std::string& out, double value) {
  const float kept = static_cast<float>(value);
  char text[32];
  char* end = WriteDigits(text, sizeof text, value, 7);
  if (std::isfinite(kept) && !ReadsBackAs(text, end, kept)) {
    end = WriteDigits(text, sizeof text, value, 8);
    if (!ReadsBackAs(text, end, kept)) end = WriteDigits(text, sizeof text, double(kept), 9);
  }
  out.append(text, end);
  // Still a real when read back, as jsoncpp writes one.
  if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end) out += ".0";
}

// The writer's text with each real written as AppendReal writes it. Integers, special floats
// and strings stay as they are.
std::string FloatReals(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto number_char = [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, text.size());
      out.append(text, i, j - i);
      i = j;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t j = i;
      while (j < text.size() && number_char(text[j])) ++j;
      const std::string_view number(text.data() + i, j - i);
      double value = 0;
      const std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), value);
      if (number.find_first_of(".eE") != std::string_view::npos && r.ec == std::errc() &&
          r.ptr == number.data() + number.size())
        AppendReal(out, value);
      else
        out.append(number);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

JsonTextWriter::JsonTextWriter(bool styled) : writer_(NewWriter(styled)) {}

JsonTextWriter::~JsonTextWriter() = default;

std::string JsonTextWriter::Text(const Json::Value& v) {
  os_.str(std::string());
  writer_->write(v, &os_);
  return FloatReals(os_.str());
}

std::string JsonToText(const Json::Value& v) {
  thread_local JsonTextWriter writer(false);
  return writer.Text(v);
}

std::string JsonToStyledText(const Json::Value& v) {
  thread_local JsonTextWriter writer(true);
  return writer.Text(v);
}

namespace {

// Making a reader costs more than parsing a small object's text, and a level parses one text
// per object, so each thread keeps one. A parse starts from a clean state, even after the
// last one threw.
Json::CharReader& Reader() {
  thread_local const std::unique_ptr<Json::CharReader> reader = [] {
    Json::CharReaderBuilder b;
    b["allowSpecialFloats"] = true;
    return std::unique_ptr<Json::CharReader>(b.newCharReader());
  }();
  return *reader;
}

// Reads the JSON the engine and its tools write: objects, arrays, strings with the short
// escapes, true, false, null and numbers in JSON's own form. A large level is one text per
// object, and jsoncpp's reader spent most of such a load reading numbers through a string
// stream. Whatever else a text holds (comments, \u escapes, bytes outside printable ASCII in
// strings, special floats, repeated keys, long integers, numbers out of range, trailing
// commas or text, deep nesting, any error) makes Document false, and jsoncpp reads the text.
class QuickReader {
 public:
  QuickReader(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool Document(Json::Value& out) {
    SkipSpace();
    if (!Read(out, 0)) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  static constexpr int kMaxDepth = 64;
  // Up to 18 digits an integer cannot overflow 64 bits.
  static constexpr ptrdiff_t kMaxIntegerDigits = 18;

  // The names most members of a level's records have (a point's coordinates, a node's parts,
  // every object's name), kept for the program's life: a member so named points at the kept
  // text instead of holding a copy of its own, which costs two allocations and a free each.
  static const char* KeptName(const char* b, const char* e) {
    static const auto kOne = [] {
      std::array<std::array<char, 2>, 0x5F> one{};
      for (size_t i = 0; i < one.size(); ++i) one[i] = {static_cast<char>(0x20 + i), 0};
      return one;
    }();
    static constexpr std::string_view kWords[] = {"name", "nodes", "pos", "style", "tex"};
    const std::string_view name(b, static_cast<size_t>(e - b));
    if (name.size() == 1) return Printable(*b) ? kOne[*b - 0x20].data() : nullptr;
    for (const std::string_view w : kWords)
      if (w == name) return w.data();  // a literal's text, ended by its null
    return nullptr;
  }

  // Every value read lands in a fresh null one (the document, a new member or element), whose
  // comments and offsets are as empty as the new value's: only the payloads need trading.
  static void Put(Json::Value& out, Json::Value value) { out.swapPayload(value); }

  static bool Space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  // What may follow a number or a word.
  bool AtDelimiter() const {
    return p_ == end_ || Space(*p_) || *p_ == ',' || *p_ == ']' || *p_ == '}';
  }
  void SkipSpace() {
    while (p_ != end_ && Space(*p_)) ++p_;
  }
  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool Read(Json::Value& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return depth < kMaxDepth && Object(out, depth + 1);
      case '[':
        return depth < kMaxDepth && Array(out, depth + 1);
      case '"':
        return String(out);
      case 't':
        return Word("true", Json::Value(true), out);
      case 'f':
        return Word("false", Json::Value(false), out);
      case 'n':
        return Word("null", Json::Value(), out);
      default:
        return Number(out);
    }
  }

  bool Object(Json::Value& out, int depth) {
    ++p_;
    Put(out, Json::Value(Json::objectValue));
    SkipSpace();
    if (Take('}')) return true;
    std::string key;
    for (;;) {
      const char* kb;
      const char* ke;
      if (!StringText(kb, ke, key)) return false;
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      const Json::ArrayIndex before = out.size();
      const char* kept = KeptName(kb, ke);
      Json::Value& member = kept ? out[Json::StaticString(kept)] : *out.demand(kb, ke);
      if (out.size() == before) return false;  // a repeated key
      if (!Read(member, depth)) return false;
      SkipSpace();
      if (Take('}')) return true;
      if (!Take(',')) return false;
      SkipSpace();
    }
  }

  bool Array(Json::Value& out, int depth) {
    ++p_;
    Put(out, Json::Value(Json::arrayValue));
    SkipSpace();
    if (Take(']')) return true;
    for (;;) {
      if (!Read(out.append(Json::Value()), depth)) return false;
      SkipSpace();
      if (Take(']')) return true;
      if (!Take(',')) return false;
      SkipSpace();
    }
  }

  // The text of the string at p_, between its quotes when it has no escape (in `buffer`, and
  // pointed at, when it has).
  bool StringText(const char*& b, const char*& e, std::string& buffer) {
    if (!Take('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"' && *p_ != '\\') {
      if (!Printable(*p_)) return false;
      ++p_;
    }
    if (p_ == end_) return false;
    if (*p_ == '"') {
      b = start;
      e = p_++;
      return true;
    }
    buffer.assign(start, p_);
    while (p_ != end_ && *p_ != '"') {
      char c = *p_++;
      if (c == '\\') {
        if (p_ == end_) return false;
        switch (*p_++) {
          case '"': c = '"'; break;
          case '\\': c = '\\'; break;
          case '/': c = '/'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          default: return false;
        }
      } else if (!Printable(c)) {
        return false;
      }
      buffer += c;
    }
    if (!Take('"')) return false;
    b = buffer.data();
    e = b + buffer.size();
    return true;
  }

  static bool Printable(char c) { return c >= 0x20 && c < 0x7F; }

  bool String(Json::Value& out) {
    const char* b;
    const char* e;
    std::string buffer;
    if (!StringText(b, e, buffer)) return false;
    Put(out, Json::Value(b, e));
    return true;
  }

  bool Word(const char* word, Json::Value value, Json::Value& out) {
    for (const char* w = word; *w; ++w)
      if (!Take(*w)) return false;
    if (!AtDelimiter()) return false;
    Put(out, std::move(value));
    return true;
  }

  bool Number(Json::Value& out) {
    const char* start = p_;
    const bool negative = Take('-');
    const char* digits = p_;
    if (!Take('0')) {
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    const char* digits_end = p_;
    bool integer = true;
    if (Take('.')) {
      integer = false;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return false;
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (!AtDelimiter()) return false;
    if (integer) {
      if (digits_end - digits > kMaxIntegerDigits) return false;
      Json::Int64 v = 0;
      for (const char* d = digits; d != digits_end; ++d) v = v * 10 + (*d - '0');
      Put(out, Json::Value(negative ? -v : v));
      return true;
    }
    double v = 0;
    const std::from_chars_result r = std::from_chars(start, p_, v);
    if (r.ec != std::errc() || r.ptr != p_) return false;
    Put(out, Json::Value(v));
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool JsonFromText(const char* begin, const char* end, Json::Value& out, std::string* error) {
  Json::Value parsed;
  if (QuickReader(begin, end).Document(parsed)) {
    out = std::move(parsed);
    return true;
  }
  return JsonFromTextPlain(begin, end, out, error);
}

bool JsonFromTextPlain(const char* begin, const char* end, Json::Value& out, std::string* error) {
  Json::CharReader& reader = Reader();
  std::string errs;
  Json::Value parsed;
  bool ok = false;
  try {
    ok = reader.parse(begin, end, &parsed, &errs);
  } catch (const std::exception& e) {  // jsoncpp throws on some pathological inputs
    errs = e.what();
  }
  if (ok) out = std::move(parsed);
  if (!ok && error) *error = errs;
  return ok;
}

bool JsonFromText(const std::string& text, Json::Value& out, std::string* error) {
  return JsonFromText(text.data(), text.data() + text.size(), out, error);
}

bool jsonIntegral(const Json::Value& v, Json::Int64& out) {
  if (!v.isIntegral()) return false;
  if (v.isInt64()) {
    out = v.asInt64();
  } else if (v.isUInt64()) {
    out = static_cast<Json::Int64>(v.asUInt64());
  } else {
    return false;
  }
  return true;
}

}  // namespace Zarnith

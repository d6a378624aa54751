#pragma once
// The text encoding shared by the directory and package text readers and by the text
// writer. Decoding never stops the program: each read returns null on success or the text of
// the failed condition, which the stream keeps as its failure.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace Zarnith {

// Longest string the text reader accepts.
constexpr uint32_t kTextMaxString = 10000;

// Src provides: int Get() (next byte 0..255, or -1 at the end); bool comments (';' starts
// a comment up to the line end); const char* eof_text (failure when the end comes where a
// value must continue); const char* open_quote_text (failure when a string lacks its quote).
template <class Src>
class TextDecoder {
 public:
  explicit TextDecoder(Src& src) : src_(src) {}

  const char* ReadU8(uint8_t& out) {
    uint64_t v = 0;
    if (const char* err = ReadDigits(v, 255, "res <= 255")) return err;
    out = static_cast<uint8_t>(v);
    return nullptr;
  }

  const char* ReadU32(uint32_t& out) {
    uint64_t v = 0;
    if (const char* err = ReadDigits(v, UINT32_MAX, "value fits in u32")) return err;
    out = static_cast<uint32_t>(v);
    return nullptr;
  }

  const char* ReadI32(int32_t& out) {
    int c = 0;
    if (const char* err = SkipBlanks(c)) return err;
    bool negative = c == '-';
    if (negative) c = src_.Get();
    uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    uint64_t v = 0;
    if (const char* err = DigitsFrom(c, v, limit, "value fits in i32")) return err;
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return nullptr;
  }

  // The grammar: [-|+]digits[.digits*[(e|E)[+|-]digits]]; the validated token is converted
  // to the nearest float, so " %.8e" output reads back bit-exactly. from_chars finds the same
  // value as strtof several times faster (a mesh is mostly floats); strtof, the reference,
  // still decides what from_chars refuses, values outside the float range above all.
  const char* ReadF32(float& out) {
    int c = 0;
    if (const char* err = SkipBlanks(c)) return err;
    token_.clear();
    if (c == '-') token_ += '-';
    if (c == '-' || c == '+') c = src_.Get();
    if (!CopyDigits(c)) return "have_digits";
    if (!IsEnd(c)) {
      if (c != '.') return "c == '.'";
      token_ += '.';
      c = src_.Get();
      CopyDigits(c);
      if (!IsEnd(c)) {
        if (const char* err = ReadExponent(c)) return err;
      }
    }
    float v = 0;
    const char* end = token_.data() + token_.size();
    const std::from_chars_result r = std::from_chars(token_.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end) v = std::strtof(token_.c_str(), nullptr);
    if (!std::isfinite(v)) return "value within float range";
    out = v;
    return nullptr;
  }

  const char* ReadStr(std::string& out) {
    int c = 0;
    if (const char* err = SkipBlanks(c)) return err;
    if (c != '"') return src_.open_quote_text;
    out.clear();
    for (;;) {
      c = src_.Get();
      if (c == '\\') c = src_.Get();
      else if (c == '"') return nullptr;
      if (c < 0) return src_.eof_text;
      if (out.size() >= kTextMaxString) return "cur < 10000";
      out += static_cast<char>(c);
    }
  }

 private:
  static bool IsEnd(int c) { return c <= 32; }  // blank or end of input
  static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

  // Skips blanks and comments; c receives the first byte of the next token.
  const char* SkipBlanks(int& c) {
    for (;;) {
      c = src_.Get();
      if (c < 0) return src_.eof_text;
      if (src_.comments && c == ';') {
        while (c >= 0 && c != '\r' && c != '\n') c = src_.Get();
        if (c < 0) return src_.eof_text;
        continue;
      }
      if (c > 32) return nullptr;
    }
  }

  const char* ReadDigits(uint64_t& v, uint64_t limit, const char* overflow) {
    int c = 0;
    if (const char* err = SkipBlanks(c)) return err;
    return DigitsFrom(c, v, limit, overflow);
  }

  // At least one digit, then digits up to the end of the token.
  const char* DigitsFrom(int c, uint64_t& v, uint64_t limit, const char* overflow) {
    do {
      if (!IsDigit(c)) return "c >= '0' && c <= '9'";
      v = v * 10 + uint64_t(c - '0');
      if (v > limit) return overflow;
      c = src_.Get();
    } while (!IsEnd(c));
    return nullptr;
  }

  // Appends digits to the token; c is left on the first non-digit.
  bool CopyDigits(int& c) {
    bool any = false;
    while (IsDigit(c)) {
      token_ += static_cast<char>(c);
      any = true;
      c = src_.Get();
    }
    return any;
  }

  const char* ReadExponent(int c) {
    if (c != 'e' && c != 'E') return "c == 'e' || c == 'E'";
    token_ += 'e';
    c = src_.Get();
    bool negative = c == '-';
    if (c == '-' || c == '+') {
      token_ += static_cast<char>(c);
      c = src_.Get();
    }
    size_t first = token_.size();
    if (!CopyDigits(c)) return "have_digits";
    if (!IsEnd(c)) return "c <= 32";
    // Only the upper bound matters: tiny values round to subnormals or zero in strtof.
    long ex = 0;
    for (size_t i = first; i < token_.size() && ex <= 38; ++i) ex = ex * 10 + (token_[i] - '0');
    if (!negative && ex > 38) return "ex >= -38 && ex <= 38";
    return nullptr;
  }

  Src& src_;
  std::string token_;
};

// Text encoding of single values, each with its leading space, appended to out.
// EncodeTextF32 returns false (nothing appended) for a float the encoding cannot hold.
void EncodeTextI32(int32_t v, std::string& out);
void EncodeTextU32(uint32_t v, std::string& out);
bool EncodeTextF32(float v, std::string& out);
void EncodeTextStr(const std::string& s, std::string& out);

}  // namespace Zarnith

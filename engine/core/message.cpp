#include "engine/core/message.h"

#include <cstdio>

namespace Zarnith {

namespace {

thread_local IMessageRoute* route = nullptr;

// The length of the UTF-8 sequence a byte of 0x80 or above starts, by the byte alone; 0 for a
// byte that starts none.
size_t LeadLength(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// Whether `s`, a sequence of the length its lead byte says, is a character of printable text:
// not cut short, no overlong form, no surrogate, nothing past U+10FFFF, no C1 control (a
// terminal may act on those).
bool IsTextCharacter(std::string_view s, size_t n) {
  if (s.size() < n) return false;
  unsigned long code = static_cast<unsigned char>(s[0]) & (0x7f >> n);
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xc0) != 0x80) return false;
    code = code << 6 | (c & 0x3f);
  }
  static constexpr unsigned long kLeast[] = {0, 0, 0xa0, 0x800, 0x10000};
  return code >= kLeast[n] && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}

}  // namespace

IMessageRoute* RouteMessages(IMessageRoute* to) noexcept {
  IMessageRoute* before = route;
  route = to;
  return before;
}

std::string FormatText(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char local[512];
  const int n = std::vsnprintf(local, sizeof local, format, args);
  std::string text;
  if (n > 0 && n < static_cast<int>(sizeof local)) {
    text.assign(local, static_cast<size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<size_t>(n));
    std::vsnprintf(&text[0], text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

void AppendPrintable(std::string& out, std::string_view text, size_t most) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t at = 0;
  // What is shown depends on the first `most` bytes alone (and on whether there are more).
  while (at < text.size() && at < most) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const size_t n = LeadLength(c);
      // A character the cut goes through is left out whole.
      if (n > 0 && at + n > most && text.size() > most) break;
      if (n > 0 && IsTextCharacter(text.substr(at, n), n)) {
        out.append(text.data() + at, n);
        at += n;
        continue;
      }
    }
    ++at;
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (at < text.size()) out += "...[cut at byte " + std::to_string(at) + "]";
}

std::string Printable(std::string_view text, size_t most) {
  std::string out;
  AppendPrintable(out, text, most);
  return out;
}

void EngineMessage(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  try {
    std::string text = FormatText(format, args);
    if (!text.empty()) {
      if (text.back() == '\n') text.pop_back();
      if (route) {
        route->Take(text.data(), text.size());
      } else {
        std::string shown = Printable(text, kLineShown);
        shown += '\n';
        std::fwrite(shown.data(), 1, shown.size(), stderr);
      }
    }
  } catch (...) {
    // Without the memory for it, the line is dropped; the engine goes on.
  }
  va_end(args);
}

}  // namespace Zarnith

/*
 * Appends single values as text tokens, each led by the space that separates it from the one
 * before, in the form TextDecoder reads.
 */
#include "engine/io/textcodec.h"

#include <cstdio>

namespace Zarnith {

namespace {
template <class... A>
void Append(std::string& out, const char* fmt, A... args) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, fmt, args...);
  out.append(buf, static_cast<size_t>(n));
}
}  // namespace

void EncodeTextI32(int32_t v, std::string& out) { Append(out, " %d", v); }

void EncodeTextU32(uint32_t v, std::string& out) { Append(out, " %u", v); }

bool EncodeTextF32(float v, std::string& out) {
  if (!std::isfinite(v)) return false;
  // Nine significant digits identify a float exactly; 1.5 becomes " 1.50000000e+00".
  Append(out, " %.8e", static_cast<double>(v));
  return true;
}

void EncodeTextStr(const std::string& s, std::string& out) {
  out += " \"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace Zarnith

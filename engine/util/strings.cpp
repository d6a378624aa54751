/*
 * Converts, pads, shortens and splits text, counting lengths in bytes. The pointer form of
 * SplitString copies its text and hands it to the string form.
 */
#include "engine/util/strings.h"

#include <cstdio>

namespace Zarnith {

float StringToF32(const char* text) {
  float v = 0;
  if (!text || std::sscanf(text, "%f", &v) != 1) return 0;
  return v;
}

std::string IntToStr(int v) { return std::to_string(v); }

std::string StringPadCut(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

std::string TruncateStr(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  // s is longer than n here, so s[n] exists. For "aé" and n = 2, byte 2 is a continuation byte, so
  // cut drops to 1 and "a" plus the ellipsis results.
  size_t cut = n;
  // Back off over continuation bytes so the cut falls before a whole character.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut) + "\xE2\x80\xA6";
}

std::vector<std::string> SplitString(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // After the last piece start is size() + 1, which ends the loop. In "a,,b" start takes the
  // values 0, 2, 3 and 5, and the empty piece at 2 is dropped.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::vector<std::string> SplitString(const char* text, char separator) {
  return SplitString(std::string(text ? text : ""), separator);
}

}  // namespace Zarnith

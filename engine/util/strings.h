#pragma once
#include <string>
#include <vector>

namespace Zarnith {

// The leading number of text; 0 when there is none.
float StringToF32(const char* text);
std::string IntToStr(int v);
// Exactly n characters: cut, or padded with blanks.
std::string StringPadCut(const std::string& s, size_t n);
// s itself when at most n bytes long, else its first n bytes (backed off to a whole UTF-8
// character) followed by an ellipsis.
std::string TruncateStr(const std::string& s, size_t n);
// The non-empty pieces between separators, in order.
std::vector<std::string> SplitString(const char* text, char separator);
std::vector<std::string> SplitString(const std::string& text, char separator);

}  // namespace Zarnith

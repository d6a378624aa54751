#pragma once
// Helpers shared by the readers of XML descriptions (textures, fonts).
#include <string>

#include "engine/data/xml.h"

namespace Zarnith {

class FileSystem;

// Reads the file whole through the file system and parses it; false when it cannot be opened,
// is too large or does not parse.
bool LoadXmlFile(FileSystem* fs, const std::string& path, slim::XmlDocument& doc);

// UTF-8 form of a wide string.
std::string NarrowString(const std::wstring& w);

// A whole decimal integer, with optional blanks around it and an optional sign; false for
// anything else (empty, trailing junk, out of the long range).
bool ParseWholeInt(const std::wstring& text, long& out);

// The longest leading decimal integer (leading blanks and a sign allowed); 0 without digits.
// Saturates instead of overflowing.
long ParseLeadingInt(const std::wstring& text);

}  // namespace Zarnith

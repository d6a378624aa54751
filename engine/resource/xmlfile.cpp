/*
 * Loads XML descriptions through a size-limited copy in memory, and turns wide text such as their
 * attribute values into UTF-8 or integers.
 */
#include "engine/resource/xmlfile.h"

#include <cerrno>
#include <cwchar>
#include <memory>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/resource/tokens.h"

namespace Zarnith {

namespace {
// Descriptions are a few kilobytes; a font with every glyph stays far below this.
constexpr uint32_t kMaxXmlBytes = 4u << 20;
}  // namespace

bool LoadXmlFile(FileSystem* fs, const std::string& path, slim::XmlDocument& doc) {
  // A null file system gives a null stream, so it fails like a file that cannot be opened.
  std::unique_ptr<ReadStream> s(fs ? fs->OpenBinary(path.c_str()) : nullptr);
  std::vector<uint8_t> bytes;
  if (!s || !ReadWholeStream(s.get(), bytes, kMaxXmlBytes)) return false;
  return doc.loadFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string NarrowString(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    uint32_t c = uint32_t(wc);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // U+00E9 gives C3 A9: the upper five bits go in the lead byte, the low six in the next.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      // The reader decodes at most three-byte sequences, so every character fits here.
      c &= 0xFFFF;
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool ParseWholeInt(const std::wstring& text, long& out) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  // wcstol sets errno on overflow but never clears it, so an ERANGE left from before would reject
  // a good number.
  errno = 0;
  long v = std::wcstol(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  while (*end == L' ' || *end == L'\t' || *end == L'\r' || *end == L'\n') ++end;
  if (*end != 0) return false;
  out = v;
  return true;
}

// "12px" gives 12.
long ParseLeadingInt(const std::wstring& text) { return std::wcstol(text.c_str(), nullptr, 10); }

}  // namespace Zarnith

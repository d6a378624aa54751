#include "engine/resource/texture.h"

#include <string>

#include "engine/resource/xmlfile.h"

namespace Zarnith {

namespace {

// Columns or rows of the image: an explicit count, else the pixel size over the tile size.
// Counts below 1 (written as such, or from a tile larger than the image, zero or negative)
// become 1: nothing downstream can divide a texture into no tiles.
uint32_t TileCount(const slim::XmlNode* image, const wchar_t* count_name, const wchar_t* size_name,
                   uint32_t pixels, uint32_t kept) {
  long count = long(kept);
  if (const slim::XmlAttribute* a = image->findAttribute(count_name)) {
    count = ParseLeadingInt(a->value);
  } else if (const slim::XmlAttribute* a = image->findAttribute(size_name)) {
    long size = ParseLeadingInt(a->value);
    if (size > 0) count = long(pixels) / size;
  }
  return count < 1 ? 1u : uint32_t(count > long(UINT32_MAX) ? UINT32_MAX : count);
}

void SetFromAttribute(const slim::XmlNode* image, const wchar_t* name, uint32_t& field) {
  if (const slim::XmlAttribute* a = image->findAttribute(name)) field = uint32_t(ParseLeadingInt(a->value));
}

}  // namespace

void ZNTexture::LoadMetaData(FileSystem* fs, const char* path) {
  slim::XmlDocument doc;
  if (!LoadXmlFile(fs, std::string(path) + ".xml", doc)) return;
  const slim::XmlNode* image = doc.findChild(L"image");
  if (!image) return;
  SetFromAttribute(image, L"filter", filter);
  SetFromAttribute(image, L"wrapx", wrapx);
  SetFromAttribute(image, L"wrapy", wrapy);
  x_tiles = TileCount(image, L"x_tiles", L"x_tilesize", GetWidth(), x_tiles);
  y_tiles = TileCount(image, L"y_tiles", L"y_tilesize", GetHeight(), y_tiles);
}

}  // namespace Zarnith

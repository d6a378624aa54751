/*
 * Builds a bitmap font from an XML description whose metrics node names a texture and whose
 * character nodes give glyph rectangles in pixels. The rectangles are stored as fractions of the
 * texture's size, so the texture is registered, loaded through AddUser and queried before the
 * first glyph is read. The font holds one user of that texture until it is destroyed.
 */
#include "engine/resource/font.h"

#include <memory>

#include "engine/core/check.h"
#include "engine/io/filesystem.h"
#include "engine/resource/texture.h"
#include "engine/resource/xmlfile.h"

namespace Zarnith {

namespace {

constexpr size_t kMaxTextureName = 1024;

// The text of the child element `name`, as an integer; false when missing or not a number.
bool ChildInt(const slim::XmlNode* node, const wchar_t* name, long& out) {
  const slim::XmlNode* child = node->findChild(name);
  return child && ParseWholeInt(child->value, out);
}

}  // namespace

ZNFont* ZNFont::Create(const char* path, FileSystem* fs) {
  slim::XmlDocument doc;
  if (!LoadXmlFile(fs, path, doc)) return nullptr;
  const slim::XmlNode* metrics = doc.findChild(L"fontMetrics");
  const slim::XmlAttribute* file = metrics ? metrics->findAttribute(L"file") : nullptr;
  if (!file) return nullptr;
  std::string texture_name = NarrowString(file->value);
  if (texture_name.size() > kMaxTextureName) return nullptr;

  ResourceManager& mgr = ResourceManager::GetInstance();
  std::unique_ptr<ZNFont> font(new ZNFont());
  font->texture_id_ = mgr.GetResId(fs->ResolveRelLink(path, texture_name.c_str()).c_str(), ZNRESCLASS_TEXTURE);
  mgr.AddUser(font->texture_id_);  // held from here on; the destructor gives it back
  // When the texture fails to load, Query answers with the fallback texture, and the glyphs are
  // then scaled by the fallback's size.
  auto* tex = dynamic_cast<ZNTexture*>(mgr.Query(font->texture_id_, ZNRESCLASS_TEXTURE));
  ZN_CHECK(tex != nullptr);
  const float width = float(tex->GetWidth()), height = float(tex->GetHeight());
  // Leaving here deletes the font, and its destructor gives the texture's user back.
  if (width <= 0 || height <= 0) return nullptr;  // no glyph could be placed on it

  slim::NodeIterator it;
  for (const slim::XmlNode* c = metrics->findFirstChild(L"character", it); c;
       c = metrics->findNextChild(L"character", it)) {
    const slim::XmlAttribute* key_attr = c->findAttribute(L"key");
    long key, x, y, w, h;
    // A faulty character is skipped without failing the font, and its code stays unavailable.
    if (!key_attr || !ParseWholeInt(key_attr->value, key) || key < 0 || key > 255) continue;
    if (!ChildInt(c, L"x", x) || !ChildInt(c, L"y", y) || !ChildInt(c, L"width", w) || !ChildInt(c, L"height", h))
      continue;
    font->is_available_[key] = true;
    // For example, x = 32 on a texture 256 wide becomes 0.125. A repeated key overwrites the
    // earlier rectangle.
    font->chars_[key] = {float(x) / width, float(y) / height, float(w) / width, float(h) / height};
  }
  return font.release();
}

ZNFont::~ZNFont() {
  if (texture_id_ != kNoResId) ResourceManager::GetInstance().RemoveUser(texture_id_);
}

ZNFont::CharDescriptor ZNFont::GetCharDescriptor(uint8_t code) const {
  ZN_CHECK(is_available_[code]);
  return chars_[code];
}

}  // namespace Zarnith

// Feeds arbitrary bytes to the font description reader, over an in-memory file system whose
// every image is a 256 x 128 texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/filesystem.h"
#include "engine/io/memorystream.h"
#include "engine/resource/font.h"
#include "engine/resource/texture.h"

namespace {

using namespace Zarnith;

// Serves the current input under a single name. The bytes are borrowed, not copied, and the object
// outlives each input, so both fields must be set again before a font is read.
class OneFileSystem : public FileSystem {
 public:
  const uint8_t* data = nullptr;
  uint32_t size = 0;

  ReadStream* OpenText(const char*) override { return nullptr; }
  ReadStream* OpenBinary(const char* name) override {
    return std::string(name) == "font.xml" ? MemoryStream::FromBuffer(data, size) : nullptr;
  }
  WriteStream* WriteText(const char*) override { return nullptr; }
  WriteStream* WriteBinary(const char*) override { return nullptr; }
  RawTextWriter* WriteRawText(const char*) override { return nullptr; }
  std::string ResolveRelLink(const char* base, const char* rel) override {
    return ExtractPathFromFullName(base) + rel;
  }
  bool GetTimeStamp(const char*, int64_t&) override { return false; }
  std::vector<std::string> ListFiles(const char*) override { return {}; }
  bool Delete(const char*) override { return false; }
};

class FixedTexture : public ZNTexture {
 public:
  uint32_t GetWidth() const override { return 256; }
  uint32_t GetHeight() const override { return 128; }
};

class TextureLoader : public IResourceLoader {
 public:
  // Ignores the name and never fails, so whatever image name the input gives, the reader gets a
  // texture and goes on.
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override { return new FixedTexture; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OneFileSystem fs;
  static TextureLoader loader;
  fs.data = data;
  fs.size = uint32_t(size);
  // The manager is shared between inputs, so it is emptied first; the loader is registered after
  // that, on the instance the font will use.
  ResourceManager::ResetInstanceForTests();
  ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &loader);
  std::unique_ptr<ZNFont> font(ZNFont::Create("font.xml", &fs));
  // Null is the normal answer to a malformed description. The counter is an int because a uint8_t
  // would wrap from 255 to 0 and the loop would never end.
  if (font)
    for (int c = 0; c < 256; ++c)
      if (font->IsAvailable(uint8_t(c))) font->GetCharDescriptor(uint8_t(c));
  return 0;
}

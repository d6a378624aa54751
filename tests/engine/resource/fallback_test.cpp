// The generated fallback set loads through the real readers: the sound engine's decoders,
// SDL2_image for textures, and the manager's own font, mesh and wire readers.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/system.h"
#include "engine/io/filesystem.h"
#include "engine/resource/font.h"
#include "engine/resource/mesh.h"
#include "engine/resource/texture.h"
#include "engine/resource/tokens.h"
#include "engine/sound/sound_fmod.h"
#include "tests/engine/resource/resource_fakes.h"

namespace Zarnith {
namespace {

#ifdef ZN_FALLBACK_ROOT

// Decodes the image as the screen renderer does, without a graphics context.
class ImageLoader : public IResourceLoader {
 public:
  ZNResource* LoadResource(const char* name, ZNResourceClass, FileSystem* fs) override {
    std::unique_ptr<ReadStream> s(fs->OpenBinary(name));
    std::vector<uint8_t> bytes;
    if (!s || !ReadWholeStream(s.get(), bytes, 1u << 24)) return nullptr;
    SDL_Surface* image = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!image) return nullptr;
    auto* tex = new FakeTexture(uint32_t(image->w), uint32_t(image->h));
    SDL_FreeSurface(image);
    tex->LoadMetaData(fs, name);
    return tex;
  }
};

TEST(FallbackSet, EveryFallbackLoads) {
  const std::string old_root = System::root_dir;
  System::root_dir = ZN_FALLBACK_ROOT;
  FileSystemOS fs;
  std::unique_ptr<SoundEngineFMOD> sound(SoundEngineFMOD::Create(&fs, MixOutput::Manual));
  ASSERT_TRUE(sound);
  SoundResourceLoader sound_loader(sound.get());
  ImageLoader image_loader;
  {
    ResourceManager::ResetInstanceForTests();
    ResourceManager& mgr = ResourceManager::GetInstance();
    mgr.SetLoader(ZNRESCLASS_SOUND_SAMPLE, &sound_loader);
    mgr.SetLoader(ZNRESCLASS_SOUND_STREAM, &sound_loader);
    mgr.SetLoader(ZNRESCLASS_TEXTURE, &image_loader);
    testing::internal::CaptureStderr();
    mgr.Init(&fs, nullptr);
    testing::internal::GetCapturedStderr();
    // Without a catalogue the fallbacks take the ids 0 to 6, one per class.
    ASSERT_EQ(mgr.GetResCount(), kResClassCount);
    for (uint32_t id = 0; id < kResClassCount; ++id) {
      mgr.AddUser(id);
      EXPECT_TRUE(mgr.IsValidForQuery(id)) << mgr.GetResName(id);
    }
    // What the fallbacks are made of is usable too.
    auto* tex = dynamic_cast<ZNTexture*>(mgr.Query(ZNRESCLASS_TEXTURE, ZNRESCLASS_TEXTURE));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->filter, 0u);
    auto* font = dynamic_cast<ZNFont*>(mgr.Query(ZNRESCLASS_FONT, ZNRESCLASS_FONT));
    ASSERT_TRUE(font);
    EXPECT_TRUE(mgr.IsValidForQuery(font->GetTextureID()));
    for (uint8_t code : {uint8_t('A'), uint8_t('z'), uint8_t(0xE9)}) {
      ASSERT_TRUE(font->IsAvailable(code)) << int(code);
      ZNFont::CharDescriptor d = font->GetCharDescriptor(code);
      EXPECT_GT(d.width, 0);
      EXPECT_LE(d.x + d.width, 1);
      EXPECT_LE(d.y + d.height, 1);
    }
    auto* amesh = dynamic_cast<ZNAnimMesh*>(mgr.Query(ZNRESCLASS_ANIMMESH, ZNRESCLASS_ANIMMESH));
    ASSERT_TRUE(amesh);
    EXPECT_EQ(amesh->GetActionCount(), 2u);
    for (uint32_t c = 0; c < kResClassCount; ++c) mgr.RemoveUser(c);
    ResourceManager::ResetInstanceForTests();
  }
  System::root_dir = old_root;
}

#endif

}  // namespace
}  // namespace Zarnith

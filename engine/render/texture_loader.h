#pragma once
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"

namespace Zarnith {

// Lets the resource manager load textures through a renderer:
// ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &loader).
class RendererTextureLoader : public IResourceLoader {
 public:
  explicit RendererTextureLoader(Renderer* renderer) : renderer_(renderer) {}
  ZNResource* LoadResource(const char* name, ZNResourceClass, FileSystem* fs) override {
    return renderer_->LoadResource(name, fs);
  }

 private:
  Renderer* renderer_;
};

}  // namespace Zarnith

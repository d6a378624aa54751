#include "engine/object/goresource.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {

// Object resource handles resolve through the process-wide resource manager unless a test
// plugs in another catalogue.
class ResourceManagerCatalog : public IResourceCatalog {
 public:
  uint32_t GetResId(const char* name, uint32_t res_class) override {
    return ResourceManager::GetInstance().GetResId(name, static_cast<ZNResourceClass>(res_class));
  }
  std::string GetResName(uint32_t id) override {
    return ResourceManager::GetInstance().GetResName(id);
  }
  void AddUser(uint32_t id) override { ResourceManager::GetInstance().AddUser(id); }
  void RemoveUser(uint32_t id) override { ResourceManager::GetInstance().RemoveUser(id); }
};

ResourceManagerCatalog manager_catalog;

}  // namespace

IResourceCatalog* GOResource::catalog = &manager_catalog;

}  // namespace Zarnith

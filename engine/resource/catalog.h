/*
 * Forwards each call on a resource handle to the process-wide manager, fetched anew every time, so
 * the catalogue keeps no state of its own and goes on working after the manager instance is
 * replaced.
 */
#pragma once
#include "engine/object/goresource.h"
#include "engine/resource/resource.h"

namespace Zarnith {

// Resolves game objects' resource handles through the process-wide manager.
class ResourceManagerCatalog : public IResourceCatalog {
 public:
  uint32_t GetResId(const char* name, uint32_t res_class) override {
    return ResourceManager::GetInstance().GetResId(name, ZNResourceClass(res_class));
  }
  std::string GetResName(uint32_t id) override { return ResourceManager::GetInstance().GetResName(id); }
  void AddUser(uint32_t id) override { ResourceManager::GetInstance().AddUser(id); }
  void RemoveUser(uint32_t id) override { ResourceManager::GetInstance().RemoveUser(id); }
};

}  // namespace Zarnith

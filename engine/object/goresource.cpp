#include "engine/object/goresource.h"

#include <cstdio>

#include "engine/core/message.h"

namespace Zarnith {

uint32_t GOResource::cur_class = 7;

GOResource::GOResource(const GOResource& o) : unresolved_(o.unresolved_) { Hold(o.id); }

GOResource& GOResource::operator=(const GOResource& o) {
  unresolved_ = o.unresolved_;
  Hold(o.id);
  return *this;
}

GOResource::~GOResource() { Hold(kGONoResource); }

void GOResource::Hold(uint32_t new_id) {
  if (new_id == id) return;
  // Register the new user first: releasing the last user of a resource that is taken again
  // would destroy and reload it.
  if (new_id != kGONoResource && catalog) catalog->AddUser(new_id);
  if (id != kGONoResource && catalog) catalog->RemoveUser(id);
  id = new_id;
}

void GOResource::Set(const char* path, uint32_t res_class) {
  unresolved_.clear();
  if (!path || !*path) {
    Hold(kGONoResource);
    return;
  }
  uint32_t new_id = catalog ? catalog->GetResId(path, res_class) : kGONoResource;
  if (new_id == kGONoResource) {
    EngineMessage("Unknown resource %s (class %u)\n", path, res_class);
    unresolved_ = path;
  }
  Hold(new_id);
}

std::string GOResource::GetName() const {
  if (id == kGONoResource || !catalog) return unresolved_;
  return catalog->GetResName(id);
}

}  // namespace Zarnith

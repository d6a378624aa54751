/*
 * Turns a path into a resource held for the caller: the manager gives the id, a user is registered
 * on it, and for meshes the object is then queried and its type checked before the cast.
 */
#include "engine/resource/use.h"

#include "engine/core/check.h"
#include "engine/resource/mesh.h"

namespace Zarnith {

namespace {

uint32_t Use(const char* path, ZNResourceClass res_class) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  uint32_t id = mgr.GetResId(path, res_class);
  // The call inside the check is what registers the user, so it must still run if the check is
  // changed.
  ZN_CHECK(mgr.AddUser(id));
  return id;
}

// Takes the resource and checks that it is of the kind the caller draws.
ZNResource* UseOfKind(const char* path, ZNResourceClass res_class, uint32_t& id, const char* check_text) {
  id = Use(path, res_class);
  ZNResource* res = ResourceManager::GetInstance().Query(id, res_class);
  // The static_cast in UseMesh and UseAnimMesh relies on this check.
  ZN_CHECK_MSG(res->GetResourceType() == res_class, check_text);
  return res;
}

}  // namespace

uint32_t UseTexture(const char* path) { return Use(path, ZNRESCLASS_TEXTURE); }
uint32_t UseSound(const char* path) { return Use(path, ZNRESCLASS_SOUND_SAMPLE); }
uint32_t UseStreamSound(const char* path) { return Use(path, ZNRESCLASS_SOUND_STREAM); }

ZNMesh* UseMesh(const char* path, uint32_t& id) {
  return static_cast<ZNMesh*>(UseOfKind(path, ZNRESCLASS_MESH, id, "res->GetResourceType() == 4"));
}

ZNAnimMesh* UseAnimMesh(const char* path, uint32_t& id) {
  return static_cast<ZNAnimMesh*>(UseOfKind(path, ZNRESCLASS_ANIMMESH, id, "res->GetResourceType() == 5"));
}

}  // namespace Zarnith

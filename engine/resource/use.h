#pragma once
#include <cstdint>

#include "engine/resource/resource.h"

namespace Zarnith {

class ZNAnimMesh;

// Take a resource by name: the id, with one user registered for the caller.
uint32_t UseTexture(const char* path);
uint32_t UseSound(const char* path);
uint32_t UseStreamSound(const char* path);
// As above, storing the id and returning the mesh; stops the program when the id names
// another kind of resource.
ZNMesh* UseMesh(const char* path, uint32_t& id);
ZNAnimMesh* UseAnimMesh(const char* path, uint32_t& id);

}  // namespace Zarnith

/*
 * Reflects a mesh's position, scale and resource, and draws it with a matrix built anew on each
 * Render, so a changed field shows in the next frame.
 */
#include "testbed/basicgameobjects/mesh_object.h"

#include "engine/math/matrix.h"
#include "engine/render/renderer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {
}  // namespace

bool GOMesh::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOMesh");
  AddField("pos", &GOMesh::pos, false, znVector3(0, 0, 0), kFieldTranslatable);
  AddField("scale", &GOMesh::scale, false, 0.0f);
  AddField("mesh_id", &GOMesh::mesh_id, false, Json::Value(""), ZNRESCLASS_MESH);
  return true;
}

void GOMesh::Render(Renderer* r) {
  if (!mesh_id.IsSet()) return;
  ZNMesh* mesh = ResourceManager::GetInstance().GetMesh(mesh_id);
  if (!mesh) return;
  // The scale stands before the translation, so pos stays in unscaled world units.
  r->DrawMesh(mesh, znMatrix44::ModelToWorld() * znMatrix44::Scale(znVector3(scale, scale, scale)) *
                        znMatrix44::Translate(pos));
}

}  // namespace Zarnith

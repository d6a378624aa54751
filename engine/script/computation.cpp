/*
 * Runs up to three Lua scripts on behalf of a level object and cleans up what they leave behind.
 * Each entry point skips an empty script, otherwise sets its parameters on the object, if it has
 * any, and hands the script to RunScript with the environment from GetNamespace. Sounds played and
 * objects made along the way are recorded by id or handle, and the destructor walks those records.
 * The factory at the end creates the object by type id.
 */
#include "engine/script/computation.h"

#include <algorithm>

#include "engine/core/system.h"
#include "engine/level/level.h"
#include "engine/object/goresource.h"
#include "engine/script/failure_report.h"

namespace Zarnith {

namespace {

// Linking the core factory brings the script API with it, ready for System::Init.
const bool api_installed = (InstallLuaApi(), true);

const ObjectCreatorTable& CoreCreators() {
  static const ObjectCreatorTable table({MakeObjectCreator<GOComputation>()});
  return table;
}

}  // namespace

GOComputation::~GOComputation() {
  if (GOResource::catalog)
    for (uint32_t id : played_) GOResource::catalog->RemoveUser(id);
  if (Level* lev = dynamic_cast<Level*>(GetLevel()))
    for (int handle : owned_)
      if (GameObject* go = lev->GetObjectByHandle(handle)) lev->DestroyObject(go, false);
  ReleaseNamespace();
  ForgetFailuresOf(GetHandle());
}

bool GOComputation::Describe() {
  if (!GONonVisual::Describe()) return false;
  SetName("GOComputation");
  AddField("script", &GOComputation::script, false, Json::Value(""));
  AddField("on_notify", &GOComputation::on_notify, false, Json::Value(""));
  AddField("on_initgo", &GOComputation::on_initgo, false, Json::Value(""));
  AddField("persistent_namespace", &GOComputation::persistent_namespace, false, false);
  return true;
}

bool GOComputation::InitStatic() {
  if (!GONonVisual::InitStatic()) return false;
  // Released first, so that a repeated call does not leak the earlier environment, and one with
  // persistent_namespace now off leaves kNoLuaRef.
  ReleaseNamespace();
  if (persistent_namespace) {
    ns_ = MakeNamespace();
    ns_generation_ = System::lua_generation;
  }
  return true;
}

void GOComputation::ReleaseNamespace() {
  // A reference into a closed state means nothing to the state of today.
  if (ns_generation_ == System::lua_generation) FreeNamespace(ns_);
  ns_ = kNoLuaRef;
}

int GOComputation::GetNamespace() {
  // kNoLuaRef passes through unchanged. A kept environment from an older interpreter state is
  // replaced by a new one, so globals stored there are lost.
  if (ns_ != kNoLuaRef && ns_generation_ != System::lua_generation) {
    ns_ = MakeNamespace();
    ns_generation_ = System::lua_generation;
  }
  return ns_;
}

void GOComputation::AddOwned(GameObject* go) {
  // Now and then the handles of objects gone meanwhile are dropped: a script that makes and
  // deletes an owned object every step would grow the list for good.
  const size_t n = owned_.size();
  Level* lev = dynamic_cast<Level*>(GetLevel());
  // True only when n is a power of two from 64 up: 64 & 63 is 0, 65 & 64 is not. Sweeps thus grow
  // rarer as the list grows.
  if (lev && n >= 64 && (n & (n - 1)) == 0)
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [lev](int handle) { return !lev->GetObjectByHandle(handle); }),
                 owned_.end());
  owned_.push_back(go->GetHandle());
}

void GOComputation::Update(float dt) {
  if (script.IsEmpty()) return;
  SetF32Param("dt", dt);
  RunScript(this, script, "update", GetNamespace());
}

void GOComputation::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (on_notify.IsEmpty()) return;
  // Handle -1 stands for no sender.
  SetI32Param("sender", sender ? sender->GetHandle() : -1);
  SetU32Param("param", code);
  SetU32Param("ext_param", param);
  RunScript(this, on_notify, "on_notify", GetNamespace());
}

void GOComputation::InitGO() {
  if (!on_initgo.IsEmpty()) RunScript(this, on_initgo, "initgo", GetNamespace());
}

void* GOComputation::PlaySound(const std::string& name) {
  IResourceCatalog* catalog = GOResource::catalog;
  uint32_t id = catalog ? catalog->GetResId(name.c_str(), 0) : kGONoResource;
  Level* lev = dynamic_cast<Level*>(GetLevel());
  if (id == kGONoResource || !lev) return nullptr;
  // Only the first play of an id adds a user, matching the single RemoveUser per id in the
  // destructor.
  if (played_.insert(id).second) catalog->AddUser(id);
  return lev->Play(id, false, -1.0f, 0.0f);
}

GameObject* GOFactoryCore::CreateObject(int id) {
  (void)api_installed;
  return CoreCreators().Create(id);
}

std::vector<int> GOFactoryCore::GetIds() { return CoreCreators().ids; }

}  // namespace Zarnith

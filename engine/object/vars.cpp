/*
 * Binds an object's named variables to its level's global or local dictionary, and publishes a
 * TFunction in the level's function dictionary. Variable access without a level fails a check,
 * while registration then quietly does nothing.
 */
#include "engine/object/vars.h"

#include "engine/object/gameobject.h"
#include "engine/object/levelinterface.h"

namespace Zarnith {

namespace {

ILevel* RequireLevel(ILevel* level) {
  ZN_CHECK_MSG(level, "named variables need the object to be in a level");
  return level;
}

}  // namespace

VarProxy<int> GameObject::GVarI(const std::string& n) {
  return {RequireLevel(level)->GetGlobalVars(), n};
}
VarProxy<float> GameObject::GVarF(const std::string& n) {
  return {RequireLevel(level)->GetGlobalVars(), n};
}
VarProxy<std::string> GameObject::GVarS(const std::string& n) {
  return {RequireLevel(level)->GetGlobalVars(), n};
}
VarProxy<znVector2> GameObject::GVarV(const std::string& n) {
  return {RequireLevel(level)->GetGlobalVars(), n};
}
VarProxy<int> GameObject::LVarI(const std::string& n) {
  return {RequireLevel(level)->GetLocalVars(), n};
}
VarProxy<std::string> GameObject::LVarS(const std::string& n) {
  return {RequireLevel(level)->GetLocalVars(), n};
}
VarProxy<znVector2> GameObject::LVarV(const std::string& n) {
  return {RequireLevel(level)->GetLocalVars(), n};
}

void TFunction::RegisterFunc() {
  if (registered_ || !owner_ || !name_ || name_->empty() || !owner_->GetLevel()) return;
  MapFuncDictionary* funcs = owner_->GetLevel()->GetFuncDictionary();
  // On refusal registered_ stays false, so a later UnregisterFunc leaves the dictionary alone.
  if (!funcs->RegisterFunction(*name_, this)) return;
  registered_ = true;
  // Dictionary and name are kept as they were at registration, because the owner may since have
  // changed level or name and removal must still find this entry.
  registered_in_ = funcs;
  registered_name_ = *name_;
}

void TFunction::UnregisterFunc() {
  if (!registered_) return;
  registered_in_->UnregisterFunction(registered_name_);
  registered_ = false;
  registered_in_ = nullptr;
}

}  // namespace Zarnith

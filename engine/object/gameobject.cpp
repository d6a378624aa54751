/*
 * Gives objects a field list shared by their type and drives loading, saving and editing through
 * it. Describe fills the list on first use, and lookups, loads and saves go through it. A load
 * runs in a fixed order in LoadFresh: clean up, static fields, InitStatic, dynamic fields,
 * InitDynamic. Changing a static field of a live object saves it to JSON and reloads it, so that a
 * failed change can be rolled back from an earlier snapshot. The small hooks at the top do nothing
 * or give a neutral answer.
 */
#include "engine/object/gameobject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/message.h"
#include "engine/object/levelinterface.h"

namespace Zarnith {

IEngine* GameObject::engine = nullptr;

GameObject::~GameObject() = default;

void GameObject::Render(Renderer*) {}
void GameObject::RenderParticles(Renderer*) {}

AABB2 GameObject::GetAABB() {
  constexpr float inf = std::numeric_limits<float>::infinity();
  return AABB2({-inf, -inf}, {inf, inf});
}

std::pair<float, float> GameObject::GetZRange() { return {-1e38f, 1e38f}; }

// With the base range the sum is -1e38 + 1e38, so the order is 0; infinite ends would give NaN
// here.
float GameObject::GetZOrder() {
  std::pair<float, float> z = GetZRange();
  return (z.first + z.second) / 2;
}

void GameObject::Update(float) {}
bool GameObject::Is(const char*) { return false; }
void GameObject::Snap(SnapProcessor*) {}
bool GameObject::InitDynamic() { return true; }
void GameObject::CleanUp() {}
CollisionShape* GameObject::GetCollisionShape() { return nullptr; }
bool GameObject::UpdateCollisionShape() { return false; }
void GameObject::InitGO() {}
void GameObject::SaveState(WriteStream*, uint32_t) {}
void GameObject::LoadState(ReadStream*, uint32_t) {}
void GameObject::DynamicMoveTo(const znVector2&) {}
void GameObject::AdvanceSound(float) {}
uint32_t GameObject::GetObjNodesOptions() { return 0; }
bool GameObject::IsNonVisual() { return false; }

// ---- description ---------------------------------------------------------------------------

bool GameObject::Describe() {
  // True means this call registered the type; false means the list already stood, so the base
  // fields are not added twice.
  if (go_metadata.count(GetId())) return false;
  // A note, not a failure: a script whose call makes the first object of a type must not be
  // told it failed, so this line goes past the route of script failures.
  fprintf(stderr, "Describing object id=%d\n", GetId());
  go_metadata[GetId()];
  AddField("name", &GameObject::name, false, Json::Value(""));
  AddField("style", &GameObject::style, false, Json::Value(""));
  return true;
}

void GameObject::AddFieldDescriptor(const FieldDescr& field) {
  FieldList& fields = go_metadata[GetId()];
  for (const FieldDescr& f : fields) {
    if (f.name != field.name) continue;
    EngineMessage("Field %s declared twice in object id=%d\n", field.name.c_str(), GetId());
    ZN_FAIL("field names are unique within a type");
  }
  fields.push_back(field);
  // The whole name order is rebuilt after each addition, since a new name can land anywhere.
  // Fields declared as name, style, layer sort to layer, name, style, so by_name becomes 2, 0, 1.
  std::vector<uint32_t> order(fields.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&fields](uint32_t a, uint32_t b) { return fields[a].name < fields[b].name; });
  for (uint32_t k = 0; k < order.size(); ++k) fields[k].by_name = order[k];
}

void GameObject::SetName(const std::string& display_name) { go_names[GetId()] = display_name; }

const FieldList& GameObject::Fields() {
  Describe();
  return go_metadata[GetId()];
}

const FieldDescr* GameObject::FindField(const std::string& field_name) {
  for (const FieldDescr& f : Fields())
    if (f.name == field_name) return &f;
  return nullptr;
}

bool GameObject::FieldDefVal(const std::string& field_name, const Json::Value& value) {
  for (FieldDescr& f : go_metadata[GetId()]) {
    if (f.name != field_name) continue;
    f.initval = value;
    // The ready-made default was built from the old initval; without this AssignInitval would go
    // on assigning the old value.
    if (f.make_assign_initval) f.assign_initval = f.make_assign_initval(value);
    return true;
  }
  EngineMessage("FieldDefVal: field not found: %s\n", field_name.c_str());
  return false;
}

void GameObject::SetFieldMetaData(const std::string& field_name, const std::string& metadata) {
  for (FieldDescr& f : go_metadata[GetId()]) {
    if (f.name != field_name) continue;
    f.metadata = metadata;
    return;
  }
  EngineMessage("SetFieldMetaData: field not found: %s\n", field_name.c_str());
}

// Erasing the list invalidates every FieldDescr pointer and reference into it. The next Describe
// for this id registers the type afresh.
void GameObject::ClearMetadata(int id) {
  auto it = go_metadata.find(id);
  if (it != go_metadata.end()) {
    EngineMessage("Cleared metadata for id=%d\n", id);
    go_metadata.erase(it);
  }
  go_names.erase(id);
}

// ---- field access --------------------------------------------------------------------------

bool GameObject::AssignField(const std::string& field_name, const Json::Value& value) {
  const FieldDescr* f = FindField(field_name);
  return f && AssignField(f, value);
}

bool GameObject::AssignField(const FieldDescr* field, const Json::Value& value) {
  return field->assign(this, value);
}

Json::Value GameObject::GetField(const FieldDescr* field) { return field->get(this); }

Json::Value GameObject::GetFieldByName(const std::string& field_name) {
  const FieldDescr* f = FindField(field_name);
  return f ? GetField(f) : Json::Value();
}

Json::Value GameObject::GetNumberFieldByName(const std::string& field_name) {
  const FieldDescr* f = FindField(field_name);
  // kFieldInt also covers enumerations, so they pass; bools and strings have codes of their own
  // and give null.
  if (!f || (f->type != kFieldInt && f->type != kFieldFloat && f->type != kFieldU32)) return Json::Value();
  return GetField(f);
}

bool GameObject::AssignFieldRS(const FieldDescr* field, ReadStream* s) {
  return field->load(this, s, field->flags);
}

// Resource fields are skipped, so those members stay as construction left them.
void GameObject::AssignDefaults() {
  for (const FieldDescr& f : Fields())
    if (f.type != kFieldResource) AssignInitval(f, this);
}

// Reads the static fields in declaration order, so the stream must hold them in that order. A
// failure leaves the fields read before it changed.
bool GameObject::LoadSerial(ReadStream* s) {
  for (const FieldDescr& f : Fields())
    if (!f.dynamic && !AssignFieldRS(&f, s)) return false;
  return true;
}

bool GameObject::AssignAndUpdate(const std::string& field_name, const Json::Value& value) {
  const FieldDescr* f = FindField(field_name);
  if (!f) return false;
  // Taken before the assignment, because a failing one may still write part of the member, such as
  // the x of a point.
  Json::Value before = initialised_ ? SaveJV(true, false) : Json::Value();
  bool ok = AssignField(f, value);
  // A dynamic field needs no rebuild of the static part, so InitDynamic is enough and the reload
  // is skipped.
  if (ok && f->dynamic) {
    InitDynamic();
    return true;
  }
  ok = ok && Reload();
  // A failed Reload puts back its own snapshot, which already holds the new value; this one goes
  // back to before the edit.
  if (!ok && initialised_) RestoreFrom(before);
  return ok;
}

bool GameObject::Reload() { return LoadJV(SaveJV(true, false), true); }

// ---- loading and saving --------------------------------------------------------------------

void GameObject::TellNotFinite(const FieldDescr& f, const Json::Value& given) {
  std::string shown = JsonToText(given);
  // 37 characters plus the dots make 40, so a longer text is cut to exactly the limit.
  if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  auto type = go_names.find(GetId());
  std::string who = type != go_names.end() ? type->second : "id=" + std::to_string(GetId());
  if (!name.empty()) who += " " + JsonToText(Json::Value(name));
  EngineMessage("%s: field %s is not finite (%s); it keeps its default\n", who.c_str(), f.name.c_str(),
                shown.c_str());
}

void FindFieldMembersPlain(const FieldList& fields, const Json::Value& json, const Json::Value** out) {
  for (const FieldDescr& f : fields) *out++ = json.find(f.name.data(), f.name.data() + f.name.size());
}

namespace {

// The order of an object's member names.
int CompareNames(const char* a, size_t a_size, const std::string& b) {
  const int c = std::memcmp(a, b.data(), std::min(a_size, b.size()));
  if (c != 0) return c;
  return a_size < b.size() ? -1 : a_size > b.size() ? 1 : 0;
}

}  // namespace

// Merges two sorted sequences. With fields layer, name, style and members extra, name: extra sorts
// before layer and is skipped, name stops the search for layer, which stays null, and is then
// taken for name. CompareNames must order names as both the JSON object and by_name do, or members
// would be missed.
void FindFieldMembers(const FieldList& fields, const Json::Value& json, const Json::Value** out) {
  const size_t n = fields.size();
  std::fill(out, out + n, nullptr);
  Json::Value::const_iterator member = json.begin();
  const Json::Value::const_iterator end = json.end();
  for (size_t k = 0; k < n && member != end; ++k) {
    const uint32_t i = fields[k].by_name;
    ZN_CHECK_MSG(i < n, "field order within its list");
    const std::string& name = fields[i].name;
    int c = -1;
    while (member != end) {
      const char* name_end = nullptr;
      const char* member_name = member.memberName(&name_end);
      c = CompareNames(member_name, static_cast<size_t>(name_end - member_name), name);
      if (c >= 0) break;
      ++member;
    }
    // A member that sorts after this field is kept for the next one. If the members ran out, c is
    // still negative and end is not dereferenced.
    if (c == 0) out[i] = &*member++;
  }
}

bool GameObject::AssignFields(const Json::Value& json, bool dynamic, bool report) {
  const FieldList& fields = Fields();
  // Members by field, found in one walk; a type's list is short, so it mostly fits here.
  const Json::Value* kept[64];
  std::vector<const Json::Value*> more;
  const Json::Value** members = kept;
  if (fields.size() > std::size(kept)) {
    more.resize(fields.size());
    members = more.data();
  }
  // A null json holds no members, so the fields of this pass all take their defaults.
  if (json.isObject())
    FindFieldMembers(fields, json, members);
  else
    FindFieldMembersPlain(fields, json, members);
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDescr& f = fields[i];
    if (f.dynamic != dynamic) continue;
    const Json::Value* member = members[i];
    // An absent member means the default; one that is present but null is still handed to assign.
    bool ok = member ? f.assign(this, *member) : AssignInitval(f, this);
    // Run-time state may hold what it likes; what a level gives is checked.
    if (ok && member && !dynamic && f.finite && !f.finite(this)) {
      TellNotFinite(f, *member);
      // The member already holds the bad number, for instance 1e39 stored in a float as infinity,
      // so the default has to overwrite it.
      ok = f.assign(this, f.initval);
    }
    if (ok) continue;
    if (report) EngineMessage("Failed to assign field %s\n", f.name.c_str());
    return false;
  }
  return true;
}

bool GameObject::LoadFresh(const Json::Value& json, bool with_dynamic) {
  // Runs on a first load too, and again when a failed load is restored, so an override must cope
  // with having nothing to clean up.
  CleanUp();
  if (!AssignFields(json, false, true)) return false;
  ZN_CHECK_MSG(!init_static_check, "!init_static_check");
  // The base InitStatic clears this flag. An override that returns without calling the base, even
  // to report failure, stops at the check below.
  init_static_check = true;
  bool ok = InitStatic();
  ZN_CHECK_MSG(!init_static_check, "!init_static_check");
  if (!ok) {
    EngineMessage("InitStatic failed\n");
    return false;
  }
  // Must follow InitStatic, which resets the dynamic fields to their defaults and would wipe saved
  // state assigned earlier.
  if (with_dynamic && !AssignFields(json, true, true)) return false;
  InitDynamic();
  initialised_ = true;
  return true;
}

void GameObject::RestoreFrom(const Json::Value& saved) {
  // While this is set, a LoadJV reached from within the restore takes no snapshot and starts no
  // restore of its own, so failures cannot recurse.
  restoring_ = true;
  LoadFresh(saved, true);
  restoring_ = false;
}

bool GameObject::LoadJV(const Json::Value& json, bool with_dynamic) {
  if (!json.isObject()) return false;
  Describe();
  // A live object that fails to reload is put back as it was rather than left torn down.
  bool can_restore = initialised_ && !restoring_;
  // The snapshot includes dynamic state even when with_dynamic is false, so a failed load also
  // gives back the run-time values. It must precede LoadFresh, which begins by cleaning up.
  Json::Value before = can_restore ? SaveJV(true, false) : Json::Value();
  if (LoadFresh(json, with_dynamic)) return true;
  if (can_restore) RestoreFrom(before);
  return false;
}

bool GameObject::InitStatic() {
  init_static_check = false;
  const FieldList& fields = Fields();
  // The static fields have just been assigned, so the level can index the object by its current
  // name; without a level there is nothing to update.
  if (level) level->UpdateNamed(this);
  for (const FieldDescr& f : fields)
    if (f.dynamic && !AssignInitval(f, this)) return false;
  return true;
}

Json::Value GameObject::SaveJV(bool with_state, bool omit_defaults) {
  Json::Value out(Json::objectValue);
  for (const FieldDescr& f : Fields()) {
    if (f.dynamic && !with_state) continue;
    Json::Value value = f.get(this);
    // Compared with the default as get would write it. Loading fills an absent member from the
    // same initval, so leaving it out loses nothing while the default stays the same.
    if (omit_defaults && value == f.canonical(f.initval)) continue;
    out[f.name] = value;
  }
  return out;
}

bool GameObject::UpdateStatic(const Json::Value& json) {
  Describe();
  Json::Value before = initialised_ ? SaveJV(true, false) : Json::Value();
  CleanUp();
  // Static fields missing from json go to their defaults here, while Reload carries the dynamic
  // values across. CleanUp thus runs a second time inside Reload.
  if (AssignFields(json, false, false) && Reload()) return true;
  if (initialised_) RestoreFrom(before);
  return false;
}

bool GameObject::Load(const char* json_text, bool with_dynamic) {
  Json::Value json;
  // Parsing comes first, so bad text leaves the object untouched.
  if (!JsonFromText(json_text, json)) {
    EngineMessage("Json parsing failure\n");
    return false;
  }
  return LoadJV(json, with_dynamic);
}

std::string GameObject::Save(bool with_state, bool omit_defaults) {
  return JsonToText(SaveJV(with_state, omit_defaults));
}

// ---- notifications -------------------------------------------------------------------------

void GameObject::SendNotification(GameObject* target, uint32_t code, uint32_t param) {
  // A null target drops the notification.
  if (target) target->ProcessNotification(this, code, param);
}

void GameObject::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  EngineMessage("%d: Unhandled notification %u from %d (extp=%u)\n", GetId(), code,
          sender ? sender->GetId() : -1, param);
}

void GameObject::InvalidateCS(CollisionShape* shape) {
  if (!level) return;
  // The world learns whether there is a shape, not which one. A layer without a world is skipped.
  if (World* world = level->GetWorld(static_cast<uint32_t>(layer))) world->Touch(this, shape != nullptr, world_hint);
}

}  // namespace Zarnith

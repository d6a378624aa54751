#pragma once
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/collision/collidable.h"
#include "engine/collision/world.h"
#include "engine/core/check.h"
#include "engine/object/editing.h"
#include "engine/object/field.h"
#include "engine/object/fieldtypes.h"
#include "engine/object/vars.h"
#include "engine/render/graphics_collection.h"
#include "engine/render/renderable.h"

namespace Zarnith {

class IEngine;
class ILevel;
class ReadStream;
class WriteStream;

// Base of every object that lives in a level. Persistent state is listed field by field in
// Describe; loading, saving and editing all work from that list.
class GameObject : public IRenderable, public ICollidable {
 public:
  using CollectionPosition = std::list<GameObject*>::iterator;

  GameObject() = default;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // IRenderable
  void Render(Renderer* r) override;
  void RenderParticles(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override;
  float GetZOrder() override;
  ~GameObject() override;

  virtual void Update(float dt);
  virtual int GetId() = 0;
  virtual bool Is(const char* what);
  virtual void Snap(SnapProcessor* snap);
  // Registers the type's fields the first time; false when they were already registered (a
  // derived Describe then returns at once).
  virtual bool Describe();
  virtual bool InitDynamic();
  // Derived versions must reach this one; LoadJV checks that they do.
  virtual bool InitStatic();
  // Releases what the previous InitStatic built, before a reload.
  virtual void CleanUp();
  // Reassigns the static fields and reloads; on failure the object is restored as it was.
  virtual bool UpdateStatic(const Json::Value& json);
  virtual bool LoadJV(const Json::Value& json, bool with_dynamic);
  virtual bool LoadSerial(ReadStream* s);
  virtual Json::Value SaveJV(bool with_state, bool omit_defaults);
  virtual void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param);
  CollisionShape* GetCollisionShape() override;
  bool UpdateCollisionShape() override;
  virtual void InitGO();
  virtual void SaveState(WriteStream* s, uint32_t flags);
  virtual void LoadState(ReadStream* s, uint32_t flags);
  virtual void Translate(const znVector2& offset);
  virtual void DynamicMoveTo(const znVector2& pos);
  virtual void AdvanceSound(float dt);
  virtual std::vector<ObjNode> GetObjNodes();
  virtual uint32_t SetObjNodes(const std::vector<ObjNode>& nodes, std::vector<bool>& selection,
                               NodeOperation op);
  virtual uint32_t GetObjNodesOptions();
  virtual bool IsNonVisual();

  ILevel* GetLevel() const { return level; }
  const std::string& GetName() const { return name; }
  int GetHandle() const { return handle; }
  int GetLayer() const { return layer; }
  const std::string& GetStyle() const { return style; }
  bool IsStatic() const { return static_flag; }
  bool IsHidden() const override { return hidden; }
  bool IsMarked() const override { return marked; }

  // Gives every field its default, so that an object not yet loaded starts as a load from an
  // empty record would leave it. Resources stay unset: asking the catalogue for them would load
  // textures for objects made only to be described; a load resolves them.
  void AssignDefaults();

  // Parses the text and loads it; "Json parsing failure" on malformed text.
  bool Load(const char* json_text, bool with_dynamic);
  // Compact one-line JSON of SaveJV.
  std::string Save(bool with_state, bool omit_defaults);

  void SendNotification(GameObject* target, uint32_t code, uint32_t param);

  // Named variables of the object's level; the object must be in a level.
  VarProxy<int> GVarI(const std::string& name);
  VarProxy<float> GVarF(const std::string& name);
  VarProxy<std::string> GVarS(const std::string& name);
  VarProxy<znVector2> GVarV(const std::string& name);
  VarProxy<int> LVarI(const std::string& name);
  VarProxy<std::string> LVarS(const std::string& name);
  VarProxy<znVector2> LVarV(const std::string& name);

  // Field access by name; Describe is called first.
  bool AssignField(const std::string& name, const Json::Value& value);
  bool AssignField(const FieldDescr* field, const Json::Value& value);
  Json::Value GetField(const FieldDescr* field);
  // Null when the type has no such field.
  Json::Value GetFieldByName(const std::string& name);
  // The field's JSON when it can be a number (the integer and float types, and records); null
  // for the others, whose JSON is not made (a node list's is as long as the list).
  Json::Value GetNumberFieldByName(const std::string& name);
  bool AssignFieldRS(const FieldDescr* field, ReadStream* s);
  // Assigns and then reinitialises: a dynamic field through InitDynamic, a static one by a
  // full reload from the object's own state.
  bool AssignAndUpdate(const std::string& name, const Json::Value& value);

  // Tells the world of the object's layer, when in a level, that the object moved or (with a
  // shape) rebuilt its shapes; checks the layer.
  void InvalidateCS(CollisionShape* shape);

  static void ClearMetadata(int id);

  static IEngine* engine;

  // Written by the level that holds the object; the object itself never changes them.
  CollectionPosition collection_pos;
  World::Position world_pos;
  uint32_t world_hint = World::kNoHint;
  GraphicsCollection::Position graphics_pos;
  bool marked = false;
  bool static_flag = false;
  bool hidden = false;
  int layer = -1;
  ILevel* level = nullptr;
  int handle = -1;

  // Registering fields (from Describe). The default is given in the field's JSON form, or as a
  // value of the member's type. It is the only statement of the default: the factory assigns
  // it (AssignDefaults), so a member's own initial value only keeps it defined until then.
  template <class T, class C>
  void AddField(const std::string& name, T C::*member, bool dynamic, const Json::Value& def,
                uint32_t flags = 0);
  template <class T, class C, class D,
            class = std::enable_if_t<!std::is_convertible<D, Json::Value>::value ||
                                     std::is_same<D, T>::value>>
  void AddField(const std::string& name, T C::*member, bool dynamic, const D& def,
                uint32_t flags = 0) {
    AddField(name, member, dynamic, FieldType<T>::Get(T(def)), flags);
  }
  // A field whose default is the member type's default value.
  template <class T, class C>
  void AddFieldF(const std::string& name, T C::*member, uint32_t flags, bool dynamic) {
    AddField(name, member, dynamic, FieldType<T>::Get(T{}), flags);
  }
  // Refuses a second field of the same name in one type.
  void AddFieldDescriptor(const FieldDescr& field);
  void SetName(const std::string& display_name);
  bool FieldDefVal(const std::string& name, const Json::Value& value);
  template <class T, class = std::enable_if_t<!std::is_convertible<T, Json::Value>::value>>
  bool FieldDefVal(const std::string& name, const T& value) {
    return FieldDefVal(name, FieldType<T>::Get(value));
  }
  void SetFieldMetaData(const std::string& name, const std::string& metadata);

 protected:
  bool init_static_check = false;
  std::string style;
  UniqueVarName name;

 private:
  const FieldList& Fields();
  const FieldDescr* FindField(const std::string& name);
  // Assigns the fields of one kind from json (defaults for missing members). A static field
  // given a number that is not finite keeps its default, which is told.
  bool AssignFields(const Json::Value& json, bool dynamic, bool report);
  void TellNotFinite(const FieldDescr& f, const Json::Value& given);
  bool LoadFresh(const Json::Value& json, bool with_dynamic);
  void RestoreFrom(const Json::Value& saved);
  // Reloads from the object's own complete state, so InitStatic rebuilds what depends on it.
  // Straight from JSON values, with no trip through text.
  bool Reload();

  // Set once a load has completed, so that a failed reload can put the object back.
  bool initialised_ = false;
  bool restoring_ = false;
};

// The C part of go, or a stop when go has none: the plain dynamic_cast, the reference for
// FieldOwner.
template <class C>
C* FieldOwnerPlain(GameObject* go) {
  C* tmp = dynamic_cast<C*>(go);
  ZN_CHECK_MSG(tmp, "tmp");
  return tmp;
}

// As FieldOwnerPlain. A level loads thousands of objects of a few types and every field access
// cast anew, so where the C part lies in the whole object is kept per most-derived type and
// place of the GameObject part in it (each thread keeps its own few).
template <class C>
C* FieldOwner(GameObject* go) {
  struct Seen {
    const std::type_info* type = nullptr;
    ptrdiff_t go_at = 0;
    ptrdiff_t c_at = 0;
  };
  constexpr int kSeen = 8;
  thread_local Seen seen[kSeen];
  thread_local int next = 0;
  if (!go) return FieldOwnerPlain<C>(go);
  char* top = static_cast<char*>(dynamic_cast<void*>(go));
  const std::type_info* type = &typeid(*go);
  const ptrdiff_t go_at = reinterpret_cast<char*>(go) - top;
  for (const Seen& s : seen)
    if (s.type == type && s.go_at == go_at) return reinterpret_cast<C*>(top + s.c_at);
  C* c = FieldOwnerPlain<C>(go);
  seen[next] = Seen{type, go_at, reinterpret_cast<char*>(c) - top};
  next = (next + 1) % kSeen;
  return c;
}

template <class T, class C>
void GameObject::AddField(const std::string& name, T C::*member, bool dynamic,
                          const Json::Value& def, uint32_t flags) {
  auto self = [](GameObject* go) -> C* { return FieldOwner<C>(go); };
  FieldDescr f;
  f.flags = flags;
  f.name = name;
  f.initval = def;
  f.type = FieldType<T>::code;
  f.dynamic = dynamic;
  f.assign = [self, member, flags](GameObject* go, const Json::Value& v) {
    GOResource::cur_class = flags;
    return FieldType<T>::Assign(self(go)->*member, v);
  };
  f.get = [self, member](GameObject* go) { return FieldType<T>::Get(self(go)->*member); };
  f.load = [](GameObject*, ReadStream*, uint32_t) -> bool {
    ZN_FAIL("!\"no loader available\"");
  };
  if (flags & kFieldTranslatable)
    f.translate = [self, member](GameObject* go, const znVector2& d) {
      TranslateMember(self(go)->*member, d);
    };
  if constexpr (AssignWritesAll<T>::value && std::is_default_constructible<T>::value &&
                std::is_copy_assignable<T>::value) {
    f.make_assign_initval = [self, member](const Json::Value& initval) -> FieldDescr::DefaultFn {
      T made{};
      if (!FieldType<T>::Assign(made, initval)) return nullptr;
      return [self, member, made](GameObject* go) {
        self(go)->*member = made;
        return true;
      };
    };
    f.assign_initval = f.make_assign_initval(def);
  }
  f.canonical = &CanonicalFieldValue<T>;
  if constexpr (HoldsFloats<T>::value)
    f.finite = [self, member](GameObject* go) { return FiniteMember(self(go)->*member); };
  AddFieldDescriptor(f);
}

// An object with a position and no visuals of its own; draws its box in debug mode.
class GONonVisual : public GameObject {
 public:
  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override;
  float GetZOrder() override;
  bool Describe() override;
  bool IsNonVisual() override;

  znVector2 pos;
  float z = 0;
};

}  // namespace Zarnith

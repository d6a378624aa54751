// The engine's functions as scripts see them. Each works on the current level and object
// (System::cur_level, System::cur_object). A function that cannot work without a level, an
// engine or save data raises a Lua error naming itself; the script's runner reports it.

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/message.h"
#include "engine/core/system.h"
#include "engine/input/input.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/lua/interpreter.h"
#include "engine/object/gameobject.h"
#include "engine/resource/resource.h"
#include "engine/script/computation.h"
#include "engine/script/failure_report.h"
#include "engine/script/guards.h"
#include "engine/script/script.h"
#include "engine/script/script_host.h"

namespace Zarnith {

namespace {

constexpr const char* kSelf = "$self";

// ---- what a function works on -------------------------------------------------------------

extern const luaL_Reg kApi[];
extern const size_t kApiSize;

const char* ApiName(lua_CFunction f);

// The API name of the running function, whatever name the script called it by.
const char* CalledName(lua_State* L) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar)) return "?";
  lua_CFunction running = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  return ApiName(running);
}

Level* RequireLevel(lua_State* L) {
  if (!System::cur_level) luaL_error(L, "%s: no current level", CalledName(L));
  return System::cur_level;
}

IScriptHost* RequireHost(lua_State* L) {
  IScriptHost* host = GetScriptHost(RequireLevel(L));
  if (!host) luaL_error(L, "%s: the level's engine keeps no save game", CalledName(L));
  return host;
}

// The host, when its engine keeps save data.
IScriptHost* RequireSaveHost(lua_State* L) {
  IScriptHost* host = RequireHost(L);
  if (!host->GetSaveVars()) luaL_error(L, "%s: no save data", CalledName(L));
  return host;
}

// Arguments are read where Lua keeps them (they live on the stack for the whole call): a call
// that succeeds builds no string of its own.
const char* CheckString(lua_State* L, int arg) { return luaL_checkstring(L, arg); }

uint32_t CheckU32(lua_State* L, int arg) { return static_cast<uint32_t>(luaL_checkunsigned(L, arg)); }
uint32_t OptU32(lua_State* L, int arg) { return static_cast<uint32_t>(luaL_optunsigned(L, arg, 0)); }

// What a script gives the engine to keep (a variable, a time) is a finite number: a NaN would
// reach every object that reads it.
float CheckFloat(lua_State* L, int arg) {
  const float v = static_cast<float>(luaL_checknumber(L, arg));
  if (!std::isfinite(v)) luaL_error(L, "%s: argument #%d is not a finite number", CalledName(L), arg);
  return v;
}

// A string the engine keeps, of at most `limit` bytes.
const char* CheckKept(lua_State* L, int arg, size_t limit, const char* what, size_t* size = nullptr) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, arg, &len);
  if (len > limit)
    luaL_error(L, "%s: %s is longer than %d bytes", CalledName(L), what, static_cast<int>(limit));
  if (size) *size = len;
  return s;
}

const char* CheckName(lua_State* L, int arg) {
  return CheckKept(L, arg, kScriptMaxNameBytes, "the name");
}

// Fails the call when the level already holds `limit` of what `count` counts.
void CheckRoom(lua_State* L, size_t count, size_t limit, const char* what) {
  if (count >= limit)
    luaL_error(L, "%s: the level holds %d %s already", CalledName(L), static_cast<int>(limit), what);
}

void CheckEventRoom(lua_State* L, Level* level) {
  CheckRoom(L, level->PendingEvents(), kScriptMaxEvents, "timed events");
}

// The call that queues an event: what the engine says when it runs is told as its failure.
EventCaller Caller(lua_State* L) {
  return {System::cur_object ? System::cur_object->GetHandle() : -1, CurrentRunLabel(), CalledName(L)};
}

// "$self" is the current level; other names go through the engine's level names. Null
// without a current level.
Level* LevelArg(lua_State* L, int arg) {
  const char* name = CheckString(L, arg);
  Level* cur = System::cur_level;
  if (!cur) return nullptr;
  return std::strcmp(name, kSelf) == 0 ? cur : cur->GetNamedLevel(name);
}

GameObject* NamedObject(Level* level, const char* name) {
  return level ? level->GetNamedObject(name) : nullptr;
}

// The current object is the sender; scripts run outside any object send as nobody.
void Send(GameObject* target, uint32_t code, uint32_t param) {
  if (!target) return;
  if (System::cur_object)
    System::cur_object->SendNotification(target, code, param);
  else
    target->ProcessNotification(nullptr, code, param);
}

// ---- variables ----------------------------------------------------------------------------
// A variable function picks its dictionary from the leading arguments, then takes the
// variable's name at kName (and the value after it).

// A dictionary; `map` is the same when it can count what scripts make there (every dictionary
// of the engine can). In the save game every variable counts (`all_count`): it outlives the
// session, and its file does not say who made a variable.
struct Vars {
  IDictionary* dict;
  MapDictionary* map;
  bool all_count = false;
};
using DictFn = Vars (*)(lua_State*);

Vars Of(MapDictionary* map) { return {map, map}; }

Vars LevelVars(lua_State* L) { return Of(RequireLevel(L)); }

// The engine is the levels' dictionary of engine variables (GetGlobalVars).
Vars EngineVars(lua_State* L) {
  IEngineServices* engine = RequireLevel(L)->GetEngine();
  if (!engine) luaL_error(L, "%s: the level has no engine", CalledName(L));
  return Of(engine);
}

Vars SaveVars(lua_State* L) {
  IDictionary* vars = RequireSaveHost(L)->GetSaveVars();
  return {vars, dynamic_cast<MapDictionary*>(vars), true};
}

Vars LevelSaveVars(lua_State* L) {
  return {RequireSaveHost(L)->GetLevelSaveVars(CheckU32(L, 1)), nullptr};
}

// The level named by the first argument; a current level is required all the same.
Level* ArgLevelOfCurrent(lua_State* L) {
  RequireLevel(L);
  return LevelArg(L, 1);
}

Vars NamedLevelVars(lua_State* L) { return Of(ArgLevelOfCurrent(L)); }

Vars GlobalStateVars(lua_State* L) {
  Level* level = ArgLevelOfCurrent(L);
  return Of(level ? &level->GetGlobalState() : nullptr);
}

Vars LocalStateVars(lua_State* L) {
  Level* level = ArgLevelOfCurrent(L);
  return Of(level ? &level->GetLocalState() : nullptr);
}

template <class T>
T CheckValue(lua_State* L, int arg);
template <>
int32_t CheckValue<int32_t>(lua_State* L, int arg) {
  return static_cast<int32_t>(luaL_checkinteger(L, arg));
}
template <>
float CheckValue<float>(lua_State* L, int arg) { return CheckFloat(L, arg); }
template <>
std::string CheckValue<std::string>(lua_State* L, int arg) {
  size_t size = 0;
  const char* s = CheckKept(L, arg, kScriptMaxStringBytes, "the value", &size);
  return std::string(s, size);
}
template <>
bool CheckValue<bool>(lua_State* L, int arg) { return lua_toboolean(L, arg) != 0; }

// Booleans are stored as the integers 1 and 0; integers go to Lua as numbers.
void PushVar(lua_State* L, IDictionary* d, const char* name, int32_t*) { lua_pushnumber(L, d->GetVariableI(name)); }
void PushVar(lua_State* L, IDictionary* d, const char* name, float*) { lua_pushnumber(L, d->GetVariableF(name)); }
void PushVar(lua_State* L, IDictionary* d, const char* name, std::string*) {
  const std::string v = d->GetVariableS(name);
  lua_pushlstring(L, v.data(), v.size());
}
void PushVar(lua_State* L, IDictionary* d, const char* name, bool*) {
  lua_pushboolean(L, d->GetVariableI(name) != 0);
}

// Booleans are kept as the integers 1 and 0.
template <class T>
using Stored = std::conditional_t<std::is_same<T, bool>::value, int32_t, T>;

template <class T>
Stored<T> ToStored(const T& v) {
  return v;
}
template <>
int32_t ToStored<bool>(const bool& v) {
  return v ? 1 : 0;
}

template <class T>
constexpr uint32_t kVarTypeOf = std::is_same<T, std::string>::value ? kVarString
                                : std::is_same<T, float>::value     ? kVarFloat
                                                                    : kVarInt;

// A variable the script would make past the cap is refused before it is made; what objects
// and the level put in the dictionary does not count.
template <class T>
void StoreVar(lua_State* L, const Vars& v, const char* name, const T& value) {
  MapDictionary* map = v.map;
  if (!map) luaL_error(L, "%s: the dictionary cannot count the variables of scripts", CalledName(L));
  const Stored<T> stored = ToStored(value);
  if (!v.all_count) {
    if (!map->SetCounted(name, stored, kScriptMaxVariables)) {
      if (map->CountedCount() >= kScriptMaxVariables)
        luaL_error(L, "%s: the dictionary holds %d variables made by scripts already", CalledName(L),
                   static_cast<int>(kScriptMaxVariables));
      luaL_error(L, "%s: the dictionary holds %d variables, the most it takes", CalledName(L),
                 static_cast<int>(MapDictionary::kMaxVariables));
    }
    return;
  }
  if (map->VariableCount() >= kScriptMaxVariables && !map->Holds(name, kVarTypeOf<Stored<T>>))
    luaL_error(L, "%s: the save game holds %d variables already", CalledName(L),
               static_cast<int>(kScriptMaxVariables));
  map->SetVariable(name, stored);
}

// nil when the dictionary is not found.
template <DictFn Dict, int kName, class T>
int GetVarFn(lua_State* L) {
  const Vars v = Dict(L);
  const char* name = CheckString(L, kName);
  if (!v.dict) {
    lua_pushnil(L);
    return 1;
  }
  PushVar(L, v.dict, name, static_cast<T*>(nullptr));
  return 1;
}

// Nothing when the dictionary is not found.
template <DictFn Dict, int kName, class T>
int SetVarFn(lua_State* L) {
  const Vars v = Dict(L);
  const char* name = CheckName(L, kName);
  const T value = CheckValue<T>(L, kName + 1);
  if (v.dict) StoreVar<T>(L, v, name, value);
  return 0;
}

// ---- input and sound ----------------------------------------------------------------------

template <bool (InputProcessor::*Query)(uint8_t)>
int KeyFn(lua_State* L) {
  uint8_t key = static_cast<uint8_t>(luaL_checkinteger(L, 1));
  InputProcessor* input = System::cur_level ? System::cur_level->GetInput() : nullptr;
  lua_pushboolean(L, input && (input->*Query)(key));
  return 1;
}

// The sound must be one of the data's: a name the engine would keep for good otherwise.
int PlaySoundFn(lua_State* L) {
  const char* name = CheckName(L, 1);
  Level* level = System::cur_level;
  if (!level) return 0;
  ResourceManager::DataNamesOnly data_names;
  if (auto* owner = dynamic_cast<GOComputation*>(System::cur_object)) {
    owner->PlaySound(name);
  } else {
    const uint32_t id = ResourceManager::GetInstance().GetResId(name, ZNRESCLASS_SOUND_SAMPLE);
    if (id != kGONoResource) {
      level->AttachResource(id);
      level->Play(id, false, -1.0f, 0.0f);
    }
  }
  if (const char* refused = data_names.Refused()) return luaL_error(L, "play_sound: %s", refused);
  return 0;
}

// ---- notifications ------------------------------------------------------------------------

int NotifyFn(lua_State* L) {
  const char* name = CheckString(L, 1);
  uint32_t code = CheckU32(L, 2), param = OptU32(L, 3);
  Send(NamedObject(System::cur_level, name), code, param);
  return 0;
}

int NotifyLevelFn(lua_State* L) {
  const char* level_name = CheckString(L, 1);
  const char* name = CheckString(L, 2);
  uint32_t code = CheckU32(L, 3), param = OptU32(L, 4);
  Level* cur = System::cur_level;
  Level* level = cur ? cur->GetNamedLevel(level_name) : nullptr;
  Send(NamedObject(level, name), code, param);
  return 0;
}

int NotifyHandleFn(lua_State* L) {
  int handle = static_cast<int>(luaL_checkinteger(L, 1));
  uint32_t code = CheckU32(L, 2), param = OptU32(L, 3);
  Level* cur = System::cur_level;
  auto* engine = cur ? cur->GetEngine() : nullptr;
  Send(engine ? engine->GetObjectByHandle(handle) : nullptr, code, param);
  return 0;
}

int NotifyDelayedFn(lua_State* L) {
  const char* name = CheckString(L, 1);
  float delay = CheckFloat(L, 2);
  uint32_t code = CheckU32(L, 3), param = OptU32(L, 4);
  Level* level = System::cur_level;
  if (!level) return 0;
  GameObject* target = std::strcmp(name, kSelf) == 0 ? System::cur_object : NamedObject(level, name);
  if (!target) return 0;
  CheckEventRoom(L, level);
  level->AddNotifyEvent(delay, System::cur_object, target, code, param, Caller(L));
  return 0;
}

// ---- level control ------------------------------------------------------------------------

int SetLevelStateFn(lua_State* L) {
  Level* level = LevelArg(L, 1);
  uint32_t state = CheckU32(L, 2);
  if (level) level->SetState(state);
  return 0;
}

int SetLevelStateDelayedFn(lua_State* L) {
  Level* level = LevelArg(L, 1);
  float delay = CheckFloat(L, 2);
  uint32_t state = CheckU32(L, 3);
  if (!level) return 0;
  CheckEventRoom(L, level);
  level->AddLevelStateEvent(delay, state, Caller(L));
  return 0;
}

int SetSuspendedFn(lua_State* L) {
  Level* level = LevelArg(L, 1);
  if (level) level->SetSuspended(lua_toboolean(L, 2) != 0);
  return 0;
}

int FadeOutFn(lua_State* L) {
  Level* level = LevelArg(L, 1);
  float delay = CheckFloat(L, 2), fade = CheckFloat(L, 3);
  if (!level) return 0;
  CheckEventRoom(L, level);
  level->AddSoundFadeoutEvent(delay, fade, Caller(L));
  return 0;
}

int LevelTimeFn(lua_State* L) {
  lua_pushnumber(L, RequireLevel(L)->GetTime());
  return 1;
}

int GetSourceFn(lua_State* L) {
  Level* level = ArgLevelOfCurrent(L);
  if (level)
    lua_pushlstring(L, level->GetSource().data(), level->GetSource().size());
  else
    lua_pushnil(L);
  return 1;
}

// ---- objects ------------------------------------------------------------------------------

// What the engine says while a created object loads, kept until it is known whether the load
// fails the run.
class HeldMessages final : public IMessageRoute {
 public:
  void Take(const char* line, size_t size) noexcept override {
    try {
      lines_.emplace_back(line, size);
    } catch (...) {
    }
  }
  void PassOn() {
    for (const std::string& line : lines_) EngineMessage("%s\n", line.c_str());
  }

 private:
  std::vector<std::string> lines_;
};

bool CreateObject(lua_State* L) {
  const char* name = CheckName(L, 1);
  int id = static_cast<int>(luaL_checkinteger(L, 2));
  const char* json = CheckKept(L, 3, kScriptMaxObjectJsonBytes, "the JSON text");
  bool owned = lua_toboolean(L, 4) != 0;
  Level* level = RequireLevel(L);
  CheckRoom(L, level->GetObjectCount(), kScriptMaxObjects, "objects");
  auto* owner = dynamic_cast<GOComputation*>(System::cur_object);
  if (owned && !owner) {
    EngineMessage("lua: trying to create an owned object (id = %d) with invalid current object\n", id);
    return false;
  }
  auto* engine = level->GetEngine();
  // What the engine says while the object is made is passed on, unless a name its resources
  // give fails the run (which then tells why).
  HeldMessages held;
  GameObject* go;
  bool loaded = false;
  std::string refused;
  {
    MessageRouteScope hold(&held);
    go = engine ? engine->CreateObject(id) : nullptr;
    if (go) {
      // The object's resources must be the data's: a name the engine would keep for good.
      ResourceManager::DataNamesOnly data_names;
      loaded = go->Load(json, false);
      if (data_names.Refused()) refused = data_names.Refused();
    }
  }
  if (go && (!refused.empty() || !loaded)) delete go;
  if (!refused.empty()) luaL_error(L, "create_object: %s", refused.c_str());
  held.PassOn();
  if (!go) {
    EngineMessage("lua: Engine::CreateObject failed for id = %d\n", id);
    return false;
  }
  if (!loaded) {
    EngineMessage("lua: loading json failed for id = %d\n", id);
    return false;
  }
  level->AddObject(go, Level::kCurrentLayer, -1);
  if (owned) owner->AddOwned(go);
  if (*name && !level->SetObjectName(go, name)) {
    EngineMessage("lua: failed to set object name (%s)\n", name);
    return false;
  }
  return true;
}

int CreateObjectFn(lua_State* L) {
  lua_pushboolean(L, CreateObject(L));
  return 1;
}

// A script of an object runs inside its level's own pass over objects (an update, a
// notification, an entry), which may still stand on the object: an immediate removal takes it
// out of the level at once (its name is free again) and leaves the deleting to the end of
// the step.
int DeleteObjectFn(lua_State* L) {
  const char* name = CheckString(L, 1);
  bool immediate = lua_toboolean(L, 2) != 0;
  Level* level = System::cur_level;
  if (!level || !level->HasNamedObject(name)) return 0;
  GameObject* go = level->GetNamedObject(name);
  if (!immediate)
    level->DestroyObject(go, false);
  else if (System::cur_object)
    level->DetachObject(go);
  else
    level->DestroyObject(go, true);
  return 0;
}

int GetFieldFFn(lua_State* L) {
  const char* name = CheckString(L, 1);
  const char* field = CheckString(L, 2);
  Level* level = System::cur_level;
  if (!level || !level->HasNamedObject(name)) return 0;
  Json::Value v = level->GetNamedObject(name)->GetNumberFieldByName(field);
  if (!v.isNumeric()) return 0;
  lua_pushnumber(L, v.asDouble());
  return 1;
}

// ---- save game and misc -------------------------------------------------------------------

// Writing or reading the save game takes as long as the game holds (a whole save game of long
// texts, some 14 MB, a tenth of a second): the run's time is looked at before and after each,
// so a run out of time starts none and ends after the one that ran past its time.
void ChargeSaveGame(lua_State* L) { ChargeScriptCall(L, kScriptLookEvery); }

int SaveGameFn(lua_State* L) {
  IScriptHost* host = RequireHost(L);
  ChargeSaveGame(L);
  host->SaveGame();
  ChargeSaveGame(L);
  return 0;
}

int LoadGameFn(lua_State* L) {
  IScriptHost* host = RequireHost(L);
  ChargeSaveGame(L);
  const bool loaded = host->LoadGame();
  ChargeSaveGame(L);
  lua_pushboolean(L, loaded);
  return 1;
}

int ResetSaveFn(lua_State* L) {
  RequireSaveHost(L)->ResetSaveData();
  return 0;
}

int CPrintFn(lua_State* L) {
  size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  ChargeScriptCall(L, 1 + size / LUA_METERBYTES);
  if (System::cprinter) System::cprinter(text);
  return 0;
}

// A function that reaches into levels, objects, resources or the save game: what the engine
// says meanwhile is told as a failure of the calling script.
// Such a call does work of the engine's the meter does not see (a created object loads, a
// notified object answers), up to a millisecond or so: each is charged as that much, so the run's
// time is looked at every few dozen of them.
constexpr uint64_t kEngineCallUnits = 1024;

template <lua_CFunction F>
int Told(lua_State* L) {
  static const char* const name = ApiName(&Told<F>);
  ChargeScriptCall(L, kEngineCallUnits);
  EngineMessages messages(System::cur_level, System::cur_object, CurrentRunLabel(), name);
  return F(L);
}

extern const luaL_Reg kApi[] = {
    {"getvi", GetVarFn<LevelVars, 1, int32_t>},
    {"getvf", GetVarFn<LevelVars, 1, float>},
    {"getvs", GetVarFn<LevelVars, 1, std::string>},
    {"getGvi", GetVarFn<EngineVars, 1, int32_t>},
    {"getGvf", GetVarFn<EngineVars, 1, float>},
    {"getGvs", GetVarFn<EngineVars, 1, std::string>},
    {"setvi", SetVarFn<LevelVars, 1, int32_t>},
    {"setvf", SetVarFn<LevelVars, 1, float>},
    {"setvs", SetVarFn<LevelVars, 1, std::string>},
    {"setGvi", SetVarFn<EngineVars, 1, int32_t>},
    {"setGvf", SetVarFn<EngineVars, 1, float>},
    {"setGvs", SetVarFn<EngineVars, 1, std::string>},
    {"get_lev_glob_st_i", GetVarFn<GlobalStateVars, 2, int32_t>},
    {"get_lev_glob_st_f", GetVarFn<GlobalStateVars, 2, float>},
    {"get_lev_glob_st_s", GetVarFn<GlobalStateVars, 2, std::string>},
    {"get_lev_loc_st_i", GetVarFn<LocalStateVars, 2, int32_t>},
    {"get_lev_loc_st_f", GetVarFn<LocalStateVars, 2, float>},
    {"get_lev_loc_st_s", GetVarFn<LocalStateVars, 2, std::string>},
    {"get_save_i", GetVarFn<SaveVars, 1, int32_t>},
    {"get_save_f", GetVarFn<SaveVars, 1, float>},
    {"get_save_s", GetVarFn<SaveVars, 1, std::string>},
    {"get_lsave_i", GetVarFn<LevelSaveVars, 2, int32_t>},
    {"get_lsave_f", GetVarFn<LevelSaveVars, 2, float>},
    {"get_lsave_s", GetVarFn<LevelSaveVars, 2, std::string>},
    {"set_save_i", SetVarFn<SaveVars, 1, int32_t>},
    {"set_save_f", SetVarFn<SaveVars, 1, float>},
    {"set_save_s", SetVarFn<SaveVars, 1, std::string>},
    {"setvb", SetVarFn<LevelVars, 1, bool>},
    {"getvb", GetVarFn<LevelVars, 1, bool>},
    {"setGvb", SetVarFn<EngineVars, 1, bool>},
    {"getGvb", GetVarFn<EngineVars, 1, bool>},
    {"set_save_b", SetVarFn<SaveVars, 1, bool>},
    {"lsetvi", SetVarFn<NamedLevelVars, 2, int32_t>},
    {"lsetvf", SetVarFn<NamedLevelVars, 2, float>},
    {"lsetvs", SetVarFn<NamedLevelVars, 2, std::string>},
    {"lsetvb", SetVarFn<NamedLevelVars, 2, bool>},
    {"just_pressed", KeyFn<&InputProcessor::isJustPressed>},
    {"pressed", KeyFn<&InputProcessor::isPressed>},
    {"play_sound", Told<PlaySoundFn>},
    {"notify", Told<NotifyFn>},
    {"notifyG", Told<NotifyLevelFn>},
    {"notifyH", Told<NotifyHandleFn>},
    {"notify_delayed", Told<NotifyDelayedFn>},
    {"set_level_state", Told<SetLevelStateFn>},
    {"set_level_state_delayed", Told<SetLevelStateDelayedFn>},
    {"set_suspended", Told<SetSuspendedFn>},
    {"create_object", Told<CreateObjectFn>},
    {"delete_object", Told<DeleteObjectFn>},
    {"level_time", LevelTimeFn},
    {"save_game", Told<SaveGameFn>},
    {"load_game", Told<LoadGameFn>},
    {"reset_save", Told<ResetSaveFn>},
    {"get_source", GetSourceFn},
    {"fade_out", Told<FadeOutFn>},
    {"get_fieldf", Told<GetFieldFFn>},
    {"cprint", Told<CPrintFn>},
};
extern const size_t kApiSize = sizeof(kApi) / sizeof(kApi[0]);

const char* ApiName(lua_CFunction f) {
  for (size_t i = 0; i < kApiSize; ++i)
    if (kApi[i].func == f) return kApi[i].name;
  return "?";
}

}  // namespace

void RegisterLuaApi(lua_State* L) {
  for (size_t i = 0; i < kApiSize; ++i) {
    const luaL_Reg& f = kApi[i];
    lua_pushcclosure(L, f.func, 0);
    lua_setglobal(L, f.name);
  }
}

void InstallLuaApi() {
  System::lua_api_installer = [](lua_State* L) {
    RegisterLuaApi(L);
    LimitScriptRuns(L);
  };
}

}  // namespace Zarnith

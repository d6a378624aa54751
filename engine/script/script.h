#pragma once
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/object/fieldtypes.h"
#include "engine/script/guards.h"

struct lua_State;

namespace Zarnith {

class GameObject;

// Registry reference meaning "none": no chunk, or a fresh environment per run.
constexpr int kNoLuaRef = -2;

// One chunk compiled in the program's Lua state (System::L) and kept in its registry. Its JSON
// form is the source text.
class LuaScript {
 public:
  LuaScript() = default;
  // Failures name the chunk so: "<chunk_name>:<line>: ...".
  explicit LuaScript(const char* chunk_name) : chunk_name_(chunk_name) {}
  LuaScript(const LuaScript&) = delete;
  LuaScript& operator=(const LuaScript&) = delete;
  ~LuaScript() { Release(); }

  // False for anything but a JSON string, or when the text does not compile ("LUA: <error>"
  // on standard error); an empty text holds no chunk.
  bool _deserialize(const Json::Value& json);
  Json::Value _serialize() const { return Json::Value(source_); }
  bool IsEmpty() const { return ref_ == kNoLuaRef; }
  const std::string& GetSource() const { return source_; }

  // Runs the chunk with the environment table `ns` (kNoLuaRef: a fresh table that reads
  // through to the globals and is dropped afterwards). A run-time error prints "LUARUN: ...",
  // goes to the engine's error state under `label` when a level and object are current, and
  // answers false. A failure is told as ReportScriptFailure tells it.
  bool Run(const char* label, int ns);

 private:
  bool Compile();
  bool IsCurrent() const;
  void Release();

  std::string source_;
  std::string chunk_name_ = "script";
  // The step round in which a run of it spent the step's budget (ScriptStepRound).
  uint64_t rest_round_ = UINT64_MAX;
  int ref_ = kNoLuaRef;
  // The state the reference belongs to (System::lua_generation); a state made since needs
  // the chunk compiled again.
  uint32_t generation_ = 0;
};

template <>
struct FieldType<LuaScript> {
  static constexpr uint32_t code = kFieldScript;
  static bool Assign(LuaScript& m, const Json::Value& v) { return m._deserialize(v); }
  static Json::Value Get(const LuaScript& m) { return m._serialize(); }
};

// Runs a script on behalf of an object: the object and its level are current while it runs,
// and the previous ones come back afterwards (scripts may run scripts).
bool RunScript(GameObject* go, LuaScript& script, const char* label, int ns);

// An environment table that keeps what scripts set and reads the globals through; freed with
// FreeNamespace. kNoLuaRef when the state has no room for it.
int MakeNamespace();
void FreeNamespace(int ref);

// Lua globals holding numbers (set as they are, whatever a script did). The names the engine
// sets every step ("dt", "sender", "param", "ext_param") cost a few stores, no protected call.
void SetI32Param(const char* name, int32_t v);
void SetU32Param(const char* name, uint32_t v);
void SetF32Param(const char* name, float v);

// What a script may make the engine keep beyond its own memory (which the state's ceiling,
// System::kLuaMemoryCeiling, holds). A call that would pass one fails the run, naming the
// function. Shipped levels keep a few dozen variables of at most a few hundred bytes, hold
// about sixty objects and queue a handful of events.
constexpr size_t kScriptMaxNameBytes = 256;          // a variable's or created object's name
constexpr size_t kScriptMaxStringBytes = 8192;       // a string variable's value
constexpr size_t kScriptMaxVariables = 2048;         // variables scripts make in a dictionary
constexpr size_t kScriptMaxObjects = 2048;           // objects of a level
constexpr size_t kScriptMaxObjectJsonBytes = 16384;  // the fields of a created object
constexpr size_t kScriptMaxEvents = 4096;            // timed events waiting in a level

// Runs a whole chunk of the program's own code (its script library) in the global environment,
// then seals what it made (SealProgramChunk): from then on its functions see the globals
// read-only, as scripts do. On failure `error` gets the message.
bool RunLuaText(const std::string& text, const char* chunk_name, std::string* error);

// Whether `text` compiles as a level script in L, a state of its own that only compiles
// (System::NewCompilerState): in protected mode, so that a state out of memory fails the text,
// not the program, and within the bound a level's script has when the engine loads it. On
// failure `error` gets the message, and `too_long` whether the bound ended the compiling.
bool CompileScriptText(lua_State* L, const std::string& text, const char* chunk_name, std::string* error,
                       bool* too_long = nullptr);

// The label of the object's run going on ("update", "on_notify", "initgo"), or null.
const char* CurrentRunLabel();

// Registers the engine's functions as globals of L (the 56 of the script API).
void RegisterLuaApi(lua_State* L);
// Makes a new state's script world: the hook that holds every run of a script to its budget,
// its time bound and a stop of the program; library functions that count their work; the
// read-only globals and libraries, without what reaches files, other programs, the
// interpreter's own state or another object's script (see sandbox.h). Raises when the state
// runs out of memory.
void LimitScriptRuns(lua_State* L);
// Makes System::Init register the functions and set the hook in every state it makes.
void InstallLuaApi();

}  // namespace Zarnith

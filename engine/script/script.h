#pragma once
#include <json/json.h>

#include <cstdint>
#include <string>

#include "engine/object/fieldtypes.h"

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
// FreeNamespace.
int MakeNamespace();
void FreeNamespace(int ref);

// Lua globals holding numbers.
void SetI32Param(const char* name, int32_t v);
void SetU32Param(const char* name, uint32_t v);
void SetF32Param(const char* name, float v);

// Instructions one run of a script may take (a script run by a script shares the budget of
// the first): far above what any real script needs. Beyond it the run fails with the Lua
// error "script ran too long", as do runs of a program asked to end (SIGINT, SIGTERM).
// Nothing a script does gets past that end: it holds for every thread and message handler
// until the outermost run returns.
constexpr uint64_t kScriptInstructionBudget = 100000000;
// The budget of the runs to come (tests use a small one); answers the one before.
uint64_t SetScriptInstructionBudget(uint64_t instructions);
// Work a library function does for a script outside the interpreter (matching a pattern)
// counts as `steps` instructions of the run. False once the run must end: the function stops
// and returns EndScriptRun(L), which raises the error that ends the run.
bool ChargeScriptRun(uint64_t steps);
int EndScriptRun(lua_State* L);

// Runs a whole chunk of text in the global environment; on failure `error` gets the message.
bool RunLuaText(const std::string& text, const char* chunk_name, std::string* error);

// Registers the engine's functions as globals of L (the 56 of the script API).
void RegisterLuaApi(lua_State* L);
// Sets the hook that holds every run of a script to its budget and stops scripts of a program
// asked to end.
void LimitScriptRuns(lua_State* L);
// Makes System::Init register the functions and set the hook in every state it makes.
void InstallLuaApi();

}  // namespace Zarnith

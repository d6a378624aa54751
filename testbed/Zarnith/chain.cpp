#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/logging.h"
#include "engine/core/message.h"
#include "engine/core/system.h"
#include "engine/engine/engine.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "engine/util/strings.h"
#include "testbed/Zarnith/shell.h"

namespace Zarnith {

Engine* theEngine = nullptr;

namespace {
constexpr const char* kDefaultLevel = "data/levels/hex/main.lev";
constexpr uint32_t kQuitState = 999;

// A failure that ends the chain: into the log, and always one line on standard error.
void ChainFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ChainFailure(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ZN_LOG("ENGINE", "%s", line);
  EngineMessage("%s\n", line);
}

// "name=integer" into the dictionary (the options were checked before).
void ApplyVars(const std::vector<std::string>& values, IDictionary* dict) {
  for (const std::string& v : values) {
    std::string name;
    int32_t value = 0;
    if (ParseVarAssignment(v, name, value) == VarAssignment::kOk)
      dict->SetVariable(name.c_str(), value);
  }
}

// Why a level's path in "NEXT_LEVEL", which scripts write, names no level file of the game's
// data ("" when it does). Paths given on the command line are the user's own choice.
std::string WhyNotDataLevel(const std::string& path) {
  std::string why = ResourceManager::WhyNotDataFile(path.c_str(), theEngine->GetFileSystem());
  constexpr const char kLevelExt[] = ".lev";
  const size_t n = sizeof kLevelExt - 1;
  if (why.empty() && (path.size() < n || path.compare(path.size() - n, n, kLevelExt) != 0))
    why = "not a level file (\"" + std::string(kLevelExt) + "\")";
  return why;
}

// The package finds a name whatever the case of its letters, so a level is known by its path in
// lower case: another spelling of a level loaded already is that level, not one more copy.
std::string LevelKey(std::string path) {
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return path;
}

// The engine's initial state dictionaries go to the played level's, and are emptied.
void TakeInitialState(IDictionary* global_state, IDictionary* local_state) {
  IDictionary::Assign(theEngine->GetGlobalStateInit(), global_state);
  IDictionary::Assign(theEngine->GetLocalStateInit(), local_state);
  theEngine->GetGlobalStateInit()->Clear();
  theEngine->GetLocalStateInit()->Clear();
}

// Loads the levels named on the command line and plays the first.
bool RunCommandLine() {
  Level* base = nullptr;
  for (const std::string& value : System::GetArgValues("level")) {
    size_t bar = value.find('|');
    std::string path = value.substr(0, bar);
    Level* level = nullptr;
    if (bar == std::string::npos) {
      level = theEngine->LoadLevel(path.c_str(), nullptr, nullptr);
    } else if (bar + 1 < value.size()) {
      level = theEngine->LoadLevelNamed(path.c_str(), value.c_str() + bar + 1, nullptr, nullptr);
    } else {
      ChainFailure("Invalid level identifier: %s", value.c_str());
      return false;
    }
    if (!level) {
      ChainFailure("Failed to load level %s: %s", value.c_str(), theEngine->GetLoadFailure().c_str());
      return false;
    }
    if (!base) base = level;
  }
  if (!base) {
    ChainFailure("No level given with -level");
    return false;
  }
  ApplyVars(System::GetArgValues("lvar"), &base->GetLocalState());
  ApplyVars(System::GetArgValues("gvar"), &base->GetGlobalState());
  theEngine->SetFocusLevel(base);
  RunLevel(base);
  return true;
}

// The level chain across cycles.
class Chain {
 public:
  // False when the chain ended on a failure.
  bool Play();

 private:
  enum class Cycle { kNext, kEnd, kFailed };
  Cycle PlayCycle();
  bool LoadLevels(const std::vector<LevelInfo>& infos, Level*& base, bool& base_fresh);
  void UnloadUnkept(const std::set<std::string>& keep);

  std::map<std::string, Level*> loaded_;
};

bool Chain::Play() {
  for (;;) {
    Cycle c = PlayCycle();
    if (c != Cycle::kNext) return c == Cycle::kEnd;
  }
}

Chain::Cycle Chain::PlayCycle() {
  std::vector<LevelInfo> infos;
  std::set<std::string> keep;
  std::string bad;
  if (!ParseLevelList(theEngine->GetVariableS("NEXT_LEVEL"), infos, keep, bad)) {
    EngineMessage("Invalid level identifier: %s\n", bad.c_str());
    return Cycle::kFailed;
  }
  int32_t primary = theEngine->GetVariableI("PRIMARY_ORDER");
  if (primary < 0 || static_cast<size_t>(primary) >= infos.size()) {
    ChainFailure("Invalid PRIMARY_ORDER (%u, n_levels = %u)", static_cast<uint32_t>(primary),
                 static_cast<uint32_t>(infos.size()));
    return Cycle::kFailed;
  }
  for (const LevelInfo& info : infos) {
    const std::string why = WhyNotDataLevel(info.path);
    if (!why.empty()) {
      ChainFailure("Failed to load level %s: %s", info.path.c_str(), why.c_str());
      return Cycle::kFailed;
    }
  }
  infos[primary].primary = true;
  theEngine->SetVariable("NEXT_LEVEL", std::string());
  theEngine->SetVariable("PRIMARY_ORDER", int32_t{0});

  ResourceManager::GetInstance().SetLockResources(true);
  std::set<std::string> kept;
  for (const std::string& path : keep) kept.insert(LevelKey(path));
  UnloadUnkept(kept);
  Level* base = nullptr;
  bool base_fresh = false;
  bool loaded = LoadLevels(infos, base, base_fresh);
  ResourceManager::GetInstance().SetLockResources(false);
  if (!loaded) return Cycle::kFailed;
  theEngine->SortLevels();

  // A fresh base level got the initial state when it was loaded; a kept one gets it now, and
  // loses the state it ended with last time, which would end it again at once.
  if (!base_fresh) {
    TakeInitialState(&base->GetGlobalState(), &base->GetLocalState());
    base->SaveObjectsState();
    base->SetState(0);
  }
  theEngine->SetFocusLevel(base);

  int state = RunLevel(base);
  IDictionary::Assign(&base->GetLocalState(), theEngine->GetLocalStateRes());
  IDictionary::Assign(&base->GetGlobalState(), theEngine->GetGlobalStateRes());
  if (state == 0 || state == static_cast<int>(kQuitState)) {
    theEngine->UnloadAllLevels();
    loaded_.clear();
    return Cycle::kEnd;
  }
  theEngine->SetVariable("LAST_STATE", static_cast<int32_t>(state));
  return Cycle::kNext;
}

void Chain::UnloadUnkept(const std::set<std::string>& keep) {
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    theEngine->UnloadLevel(it->second);
    it = loaded_.erase(it);
  }
}

bool Chain::LoadLevels(const std::vector<LevelInfo>& infos, Level*& base, bool& base_fresh) {
  for (size_t i = 0; i < infos.size(); ++i) {
    const LevelInfo& info = infos[i];
    const std::string key = LevelKey(info.path);
    Level*& level = loaded_[key];
    if (!level) {
      MapDictionary global_state, local_state;
      if (info.primary) {
        // Moved, not copied: whatever the level's first update puts into the engine's initial
        // dictionaries is meant for the next level.
        TakeInitialState(&global_state, &local_state);
      }
      level = theEngine->LoadLevel(info.path.c_str(), info.primary ? &global_state : nullptr,
                                   info.primary ? &local_state : nullptr);
      if (!level) {
        loaded_.erase(key);
        ChainFailure("Failed to load level %s: %s", info.path.c_str(),
                     theEngine->GetLoadFailure().c_str());
        return false;
      }
      if (info.primary) base_fresh = true;
    }
    level->SetOrderNumber(static_cast<uint32_t>(i));
    if (!theEngine->SetLevelName(level, info.name.c_str())) {
      ChainFailure("Failed to set level name %s for %s: another level is named so",
                   info.name.c_str(), info.path.c_str());
      return false;
    }
    if (info.primary) base = level;
  }
  return true;
}
}  // namespace

bool ParseLevelList(const std::string& next, std::vector<LevelInfo>& out,
                    std::set<std::string>& keep, std::string& bad) {
  out.clear();
  keep.clear();
  std::vector<std::string> parts = SplitString(next, ';');
  if (parts.empty()) parts.push_back(kDefaultLevel);
  for (const std::string& part : parts) {
    std::vector<std::string> fields = SplitString(part, '|');
    if (fields.empty() || fields.size() > 2) {
      bad = part;
      return false;
    }
    LevelInfo info;
    info.path = fields[0];
    if (fields.size() == 2) info.name = fields[1];
    if (info.path[0] == '&') {
      info.path.erase(0, 1);
      keep.insert(info.path);
    }
    out.push_back(info);
  }
  return true;
}

int RunLevel(Level* level) {
  for (;;) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;
    if (quit || System::StopRequested()) return 0;
    if (uint32_t state = level->GetState()) return static_cast<int>(state);
    theEngine->Process(false, false);
  }
}

bool Run() {
  if (System::HasArg("level")) return RunCommandLine();
  return Chain().Play();
}

void Cleanup() {
  delete theEngine;
  theEngine = nullptr;
}

}  // namespace Zarnith

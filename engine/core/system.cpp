#include "engine/core/system.h"

#include <SDL.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/core/check.h"
#include "engine/lua/interpreter.h"

namespace Zarnith {

System::ArgMap System::args;
std::string System::root_dir = ".";
SDL_Window* System::windowHandle = nullptr;
uint32_t System::init_time = 0;
int System::deploy = 0;
lua_State* System::L = nullptr;
uint32_t System::lua_generation = 0;
Level* System::cur_level = nullptr;
GameObject* System::cur_object = nullptr;
void (*System::cprinter)(const char*) = nullptr;
void (*System::lua_api_installer)(lua_State*) = nullptr;

namespace {

struct KeyName {
  const char* name;
  int scancode;
};

// Scripts name keys by these; the values are SDL scancodes.
const KeyName kKeyNames[] = {
    {"DIK_F1", 58},      {"DIK_F2", 59},       {"DIK_F3", 60},       {"DIK_F4", 61},
    {"DIK_F5", 62},      {"DIK_F6", 63},       {"DIK_F7", 64},       {"DIK_F8", 65},
    {"DIK_F9", 66},      {"DIK_F10", 67},      {"DIK_F11", 68},      {"DIK_F12", 69},
    {"DIK_LEFT", 80},    {"DIK_RIGHT", 79},    {"DIK_UP", 82},       {"DIK_DOWN", 81},
    {"DIK_HOME", 74},    {"DIK_END", 77},      {"DIK_PGDN", 78},     {"DIK_PGUP", 75},
    {"DIK_A", 4},        {"DIK_B", 5},         {"DIK_C", 6},         {"DIK_D", 7},
    {"DIK_E", 8},        {"DIK_F", 9},         {"DIK_G", 10},        {"DIK_H", 11},
    {"DIK_I", 12},       {"DIK_J", 13},        {"DIK_K", 14},        {"DIK_L", 15},
    {"DIK_M", 16},       {"DIK_N", 17},        {"DIK_O", 18},        {"DIK_P", 19},
    {"DIK_Q", 20},       {"DIK_R", 21},        {"DIK_S", 22},        {"DIK_T", 23},
    {"DIK_U", 24},       {"DIK_V", 25},        {"DIK_W", 26},        {"DIK_X", 27},
    {"DIK_Y", 28},       {"DIK_Z", 29},        {"DIK_ESCAPE", 41},   {"DIK_RETURN", 40},
    {"DIK_SPACE", 44},   {"DIK_LCONTROL", 224}, {"DIK_RCONTROL", 228}, {"DIK_0", 39},
    {"DIK_1", 30},       {"DIK_2", 31},        {"DIK_3", 32},        {"DIK_4", 33},
    {"DIK_5", 34},       {"DIK_6", 35},        {"DIK_7", 36},        {"DIK_8", 37},
    {"DIK_9", 38},       {"DIK_LALT", 226},    {"DIK_RALT", 230},    {"DIK_LSHIFT", 225},
    {"DIK_RSHIFT", 229}, {"DIK_INSERT", 73},   {"DIK_DELETE", 76},
};

// What a state holds in all, against the ceiling: the program's state, and the states that
// only compile scripts (the level compiler's).
struct LuaMemory {
  size_t in_use = 0;
};
LuaMemory program_memory, compiler_memory;
// Set by the signal handler, read by the thread that runs scripts and by their watchdog.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may set it");

// The standard allocator, with a ceiling on what the state holds in all.
void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  size_t& in_use = static_cast<LuaMemory*>(ud)->in_use;
  const size_t old = ptr ? osize : 0;  // without a block, osize tells the kind of object
  if (nsize == 0) {
    std::free(ptr);
    in_use -= old;
    return nullptr;
  }
  if (nsize > old && nsize - old > System::kLuaMemoryCeiling - in_use) return nullptr;
  void* block = std::realloc(ptr, nsize);
  // Lua counts on shrinking never failing; the old block still serves.
  if (!block) return nsize <= old ? ptr : nullptr;
  in_use = in_use - old + nsize;
  return block;
}

// Straight to the descriptor: the library aborts right after, and nothing may stand between.
int LuaPanic(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  dprintf(STDERR_FILENO, "Lua: unprotected error: %s\n", text ? text : "(not a string)");
  return 0;  // Lua aborts
}

// A state starts from what the others on its counter hold: it frees all it took when it closes.
lua_State* NewState(LuaMemory* memory) {
  lua_State* L = lua_newstate(&LuaAlloc, memory);
  if (L) lua_atpanic(L, &LuaPanic);
  return L;
}

// Scripts stop within a few instructions of a stop, but one call into Lua's library can run
// for ages without one (a pattern that backtracks over a long text): the program gets a grace
// period, then ends without its cleanup.
void OnStopGraceOver(int) {
  static const char kLine[] = "The program did not end within its grace period after the stop signal\n";
  ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  _exit(1);
}

void OnStopSignal(int) {
  stop_requested.store(true, std::memory_order_relaxed);
  alarm(System::kStopGraceSeconds);
}

// Runs protected: a state that cannot even be set up fails one check, not the library's abort.
int SetUpLua(lua_State* L) {
  luaL_openlibs(L);
  if (System::lua_api_installer) System::lua_api_installer(L);
  for (const KeyName& k : kKeyNames) {
    lua_pushinteger(L, k.scancode);
    lua_setglobal(L, k.name);
  }
  lua_pushinteger(L, System::deploy);
  lua_setglobal(L, "deploy");
  return 0;
}

void OpenLua() {
  System::L = NewState(&program_memory);
  ZN_CHECK(System::L);
  ++System::lua_generation;
  lua_pushcfunction(System::L, &SetUpLua);
  ZN_CHECK_MSG(lua_pcall(System::L, 0, 0, 0) == LUA_OK, "setting up the Lua state");
}

}  // namespace

void System::ParseArgs(int argc, char** argv) {
  std::vector<std::string> words;
  words.reserve(argc > 0 ? argc : 0);
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
  ParseArgs(words);
}

void System::ParseArgs(const std::vector<std::string>& words) {
  args.clear();
  std::vector<std::string>* current = nullptr;
  for (const std::string& word : words) {
    if (word.size() > 1 && word[0] == '-') {
      current = &args[word.substr(1)];
      current->clear();
    } else if (current) {
      current->push_back(word);
    }
  }
}

bool System::HasArg(const std::string& key) { return args.count(key) != 0; }

std::string System::GetArgValue(const std::string& key) {
  auto it = args.find(key);
  if (it == args.end() || it->second.empty()) return std::string();
  return it->second.front();
}

std::vector<std::string> System::GetArgValues(const std::string& key) {
  auto it = args.find(key);
  return it == args.end() ? std::vector<std::string>() : it->second;
}

float System::GetRealTime() { return (SDL_GetTicks() - init_time) * 0.001f; }

void System::GetSystemTime(SystemTime* out) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  out->year = static_cast<uint32_t>(local.tm_year);
  out->month = static_cast<uint32_t>(local.tm_mon);
  out->day = static_cast<uint32_t>(local.tm_mday);
  out->hour = static_cast<uint32_t>(local.tm_hour);
  out->minute = static_cast<uint32_t>(local.tm_min);
  out->second = static_cast<uint32_t>(local.tm_sec);
}

std::string System::GetClipboardText() {
  char* text = SDL_GetClipboardText();
  if (!text) return std::string();
  std::string result(text);
  SDL_free(text);
  return result;
}

bool System::SetClipboardText(const std::string& text) {
  return SDL_SetClipboardText(text.c_str()) == 0;
}

bool System::IsFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool System::YesNoQuery(const std::string& title, const std::string& message, bool yes_is_default) {
  const Uint32 kDefault = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  const SDL_MessageBoxButtonData buttons[2] = {
      {yes_is_default ? kDefault : 0u, 0, "Yes"},
      {yes_is_default ? 0u : kDefault, 1, "No"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.window = windowHandle;
  data.title = title.c_str();
  data.message = message.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  return pressed == 0;
}

bool System::GetOpenFName(std::string&, const std::string&, const std::string&) { return false; }
bool System::GetSaveFName(std::string&, const std::string&, const std::string&) { return false; }
bool System::GetColor(VIColor&) { return false; }
void System::SetCursor(int) {}

void System::Init(SDL_Window* window) {
  // Without the allocator's fast bins a free coalesces at once. With them, the millions of
  // small blocks a script's garbage frees were coalesced all in one go at the next large
  // request: a third of a second that no meter can cut.
  mallopt(M_MXFAST, 0);
  windowHandle = window;
  init_time = SDL_GetTicks();
  ShutDown();
  OpenLua();
}

void System::ShutDown() {
  if (L) lua_close(L);
  L = nullptr;
}

size_t System::LuaMemoryInUse() { return L ? program_memory.in_use : 0; }

lua_State* System::NewCompilerState() { return NewState(&compiler_memory); }

void System::InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction grace {};
  grace.sa_handler = &OnStopGraceOver;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, nullptr);
}

bool System::StopRequested() { return stop_requested.load(std::memory_order_relaxed); }

}  // namespace Zarnith

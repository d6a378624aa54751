#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SDL_Window;
struct lua_State;

namespace Zarnith {

struct VIColor;
class GameObject;
class Level;

// Local calendar time.
struct SystemTime {
  uint32_t year;    // years since 1900
  uint32_t month;   // 0 to 11
  uint32_t day;     // day of month
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
};

// Process-wide services: the command line, the data root, clocks, the window and a few
// host conveniences. Everything is static; there is one program.
class System {
 public:
  using ArgMap = std::map<std::string, std::vector<std::string>>;

  static ArgMap args;
  static std::string root_dir;
  static SDL_Window* windowHandle;
  static uint32_t init_time;
  static int deploy;

  // The program's one Lua state, and the level and object of the script that runs (null
  // outside scripts).
  static lua_State* L;
  // Counts the states Init has made, so that what was kept in an older (closed) state is
  // recognised even when the new state reuses its address.
  static uint32_t lua_generation;
  static Level* cur_level;
  static GameObject* cur_object;
  // Where "cprint" sends its text; nothing prints while it is null.
  static void (*cprinter)(const char* text);
  // Registers the engine's Lua functions in a new state. The script area installs it, so that
  // the core stays free of levels and objects.
  static void (*lua_api_installer)(lua_State* L);

  // Parses every argv word (argv[0] included; it is never under a key).
  static void ParseArgs(int argc, char** argv);
  // Replaces `args`. "-key" opens a key (a repeated key starts its list afresh); any other
  // word, "-" alone included, is a value of the open key or ignored before the first key.
  static void ParseArgs(const std::vector<std::string>& words);
  static bool HasArg(const std::string& key);
  static std::string GetArgValue(const std::string& key);
  static std::vector<std::string> GetArgValues(const std::string& key);

  // Prefix for "*" paths: the working directory.
  static std::string GetUserDir() { return std::string(); }
  // Seconds since Init.
  static float GetRealTime();
  static void GetSystemTime(SystemTime* out);
  static SDL_Window* GetHandle() { return windowHandle; }

  static std::string GetClipboardText();
  static bool SetClipboardText(const std::string& text);
  static bool IsFileExists(const std::string& path);
  static bool YesNoQuery(const std::string& title, const std::string& message, bool yes_is_default);

  // No native dialogs on this platform.
  static bool GetOpenFName(std::string& out, const std::string& filter, const std::string& title);
  static bool GetSaveFName(std::string& out, const std::string& filter, const std::string& title);
  static bool GetColor(VIColor& out);
  static void SetCursor(int cursor);

  // Also (re)creates the Lua state: standard libraries, the engine's functions, the key-name
  // globals and "deploy".
  static void Init(SDL_Window* window);

  // The most memory the Lua state may hold: beyond it an allocation fails, which fails the
  // script that asked ("not enough memory"), not the machine.
  static constexpr size_t kLuaMemoryCeiling = size_t(256) << 20;
  static size_t LuaMemoryInUse();
  // A state that only compiles scripts, outside the program's (the level compiler makes one):
  // the same ceiling and panic handler, no libraries; closed with lua_close. The compiler
  // states alive at once hold the ceiling between them.
  static lua_State* NewCompilerState();

  // From now on SIGINT and SIGTERM ask the program to end: the frame loop returns and scripts
  // stop where they are. A second such signal ends the process at once, and so does the first
  // when the program has not ended kStopGraceSeconds after it (exit code 1).
  // An instrumented build's cleanup alone may take longer than a second on a loaded machine.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr unsigned kStopGraceSeconds = 4;
#else
  static constexpr unsigned kStopGraceSeconds = 1;
#endif
  static void InstallStopSignals();
  static bool StopRequested();
  // Closes the Lua state.
  static void ShutDown();
};

}  // namespace Zarnith

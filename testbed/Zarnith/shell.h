#pragma once
// The program around the engine: command-line options, the display choice, the level chain.
#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Zarnith {

class Engine;
class Level;

// The one engine of the program, made by main and deleted by Cleanup.
extern Engine* theEngine;

struct ShellOptions {
  bool windowed = false;
  bool sized = false;  // both "width" and "height" were given
  int width = 0;
  int height = 0;
};

// Reads the options from System::args; `words` is the command line they came from. False,
// with the reason in `error`, when "width" or "height" is present but not a positive integer,
// or a value of "lvar" or "gvar" is not a name, "=" and a 32-bit integer.
bool ReadShellOptions(ShellOptions& out, const std::vector<std::string>& words,
                      std::string& error);

enum class VarAssignment { kOk, kNoAssignment, kMalformed };
// "name=integer" (a name of at least one character; decimal, within 32 bits, nothing around
// it). A text without "=" is no assignment; one without a name or number is a bad one.
VarAssignment ParseVarAssignment(const std::string& text, std::string& name, int32_t& value);

// The display-mode questions the choice asks; SDL answers them in the program.
class DisplayModeQuery {
 public:
  virtual ~DisplayModeQuery() = default;
  virtual bool Desktop(SDL_DisplayMode& out) = 0;
  virtual bool Closest(const SDL_DisplayMode& wanted, SDL_DisplayMode& out) = 0;
};

class SDLDisplayModeQuery : public DisplayModeQuery {
 public:
  bool Desktop(SDL_DisplayMode& out) override;
  bool Closest(const SDL_DisplayMode& wanted, SDL_DisplayMode& out) override;
};

struct DisplayChoice {
  bool fullscreen = false;
  int width = 0;
  int height = 0;
  SDL_DisplayMode mode{};        // applied to the window in full screen
  std::vector<std::string> log;  // lines for the engine log
};

DisplayChoice ChooseDisplay(const ShellOptions& options, DisplayModeQuery& query);

// One entry of a cycle of the chain.
struct LevelInfo {
  std::string path;
  std::string name;
  bool primary = false;
};

// Splits a "NEXT_LEVEL" value. False, with the offending entry in `bad`, on an entry that is
// not "path" or "path|name". Paths given with "&" lose it and join `keep`.
bool ParseLevelList(const std::string& next, std::vector<LevelInfo>& out,
                    std::set<std::string>& keep, std::string& bad);

// Registers the game's object families, in lookup order after the engine's own.
void RegisterFamilies(Engine* engine);

// Plays the level until its state is set (its state) or the user quits (0).
int RunLevel(Level* level);
// Chooses and plays levels until the chain ends. False when it ended on a failure, which has
// then been reported on standard error.
bool Run();
void Cleanup();

}  // namespace Zarnith

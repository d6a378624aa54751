#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/engine/engine.h"
#include "testbed/Zarnith/shell.h"
#include "testbed/gamelogic/savedata.h"

using namespace Zarnith;

namespace {
char WindowName[] = "QUORVANDEL";
constexpr Uint32 kSDLSubsystems = 0x7231;  // timer, audio, video, joystick, haptic, controller, events
constexpr int kWindowPos = 100;

// A start-up failure: into the log, and one line on standard error.
int StartFailure(const char* format) {
  ZN_LOG("ENGINE", format, SDL_GetError());
  fprintf(stderr, format, SDL_GetError());
  fprintf(stderr, "\n");
  return 1;
}

EngineInitInfo MakeInitInfo(SDL_Window* window, const DisplayChoice& display) {
  EngineInitInfo info;
  info.window = window;
  info.hide_cursor = display.fullscreen;
  info.use_package = !System::HasArg("realfs");
  info.no_vsync = System::HasArg("novsync");
  info.binary_levels = true;
  info.no_sound = System::HasArg("nosound");
  info.width = display.width;
  info.height = display.height;
  info.aspect = 16.0f / 9.0f;
  info.pause_unrendered = true;
  info.save_data = new WelmioSaveData;
  return info;
}

void ShutDown(SDL_Window* window) {
  Cleanup();
  SDL_DestroyWindow(window);
  SDL_Quit();
  // Stopped by a signal, the program has a grace period to end in, and closing the Lua state
  // frees a script's heap one object at a time: millions of small strings take longer than
  // that. The system takes the memory back whole.
  if (!System::StopRequested()) System::ShutDown();
}
}  // namespace

int main(int argc, char** argv) {
  System::ParseArgs(argc, argv);
  logger.level = System::HasArg("log") ? 1 : 0;
  ShellOptions options;
  std::string error;
  if (!ReadShellOptions(options, std::vector<std::string>(argv, argv + argc), error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // SIGINT and SIGTERM end the program even while a script runs, which SDL's own handlers
  // (a quit event no one polls then) cannot do.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  System::InstallStopSignals();
  if (SDL_Init(kSDLSubsystems) != 0) return StartFailure("SDL Init Error: %s");

  SDLDisplayModeQuery query;
  DisplayChoice display = ChooseDisplay(options, query);
  for (const std::string& line : display.log) ZN_LOG("ENGINE", "%s", line.c_str());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (display.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
  // No multisampling: on a machine without a GPU (Mesa's llvmpipe) 4x multisampling nearly
  // doubles the cost of the default level's frame, past half the frame time.
  SDL_Window* window = SDL_CreateWindow(WindowName, kWindowPos, kWindowPos, display.width,
                                        display.height, flags);
  if (!window) return StartFailure("CreateWindow error: %s");
  if (display.fullscreen) SDL_SetWindowDisplayMode(window, &display.mode);

  System::deploy = 1;
  theEngine = Engine::CreateEngine(MakeInitInfo(window, display));
  bool ok = theEngine != nullptr;
  if (!ok) {
    fprintf(stderr, "The engine could not be started\n");
  } else {
    RegisterFamilies(theEngine);
    ok = Run();
  }
  ShutDown(window);
  return ok ? 0 : 1;
}

// znedithost [-realfs] [-nosound] [-log] [-so LIBRARY...] [-level PATH...]
// Starts the engine as the program does (package "data.bin", or the directory with
// "-realfs"; run it from the build folder), loads the object libraries and then the levels
// named, and answers the JSON requests read from standard input, one a line, each with one
// line on standard output (see host.h). Ends at the end of input or on a "quit" request.
#include <SDL.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/engine/engine.h"
#include "testbed/Zarnith/shell.h"
#include "tools/edithost/host.h"

using namespace Zarnith;

int main(int argc, char** argv) {
  System::ParseArgs(argc, argv);
  logger.level = System::HasArg("log") ? 1 : 0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "SDL Init Error: %s\n", SDL_GetError());
    return 1;
  }
  EngineInitInfo info;
  info.window = SDL_CreateWindow("znedithost", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 info.width, info.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!info.window) {
    fprintf(stderr, "CreateWindow error: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  info.use_package = !System::HasArg("realfs");
  info.no_sound = System::HasArg("nosound");
  // The host draws no frames; its levels must not wait for one.
  info.pause_unrendered = false;
  Engine* engine = Engine::CreateEngine(info);
  int status = 0;
  if (!engine) {
    fprintf(stderr, "The engine could not be started\n");
    status = 1;
  } else {
    RegisterFamilies(engine);
    for (const std::string& lib : System::GetArgValues("so"))
      if (uint32_t code = engine->LoadSO(lib))
        fprintf(stderr, "LoadSO %s: %u\n", lib.c_str(), code);
    for (const std::string& path : System::GetArgValues("level"))
      if (!engine->LoadLevel(path.c_str(), nullptr, nullptr))
        fprintf(stderr, "Failed to load level %s: %s\n", path.c_str(),
                engine->GetLoadFailure().c_str());
    {
      EditHost host(engine);
      std::string line;
      while (!host.QuitRequested() && std::getline(std::cin, line)) {
        std::string answer = host.Answer(line);
        fprintf(stdout, "%s\n", answer.c_str());
        fflush(stdout);
      }
    }
    // The engine unloads its levels before the libraries whose code their objects run.
    delete engine;
  }
  // The window, and with it the GL driver, stays until the process ends: unloading the
  // driver strands its own allocations, which a leak checker would blame on the host.
  System::ShutDown();
  return status;
}

#pragma once
#include <cstdint>

struct SDL_Window;

namespace Zarnith {

class SaveData;

// What the engine is built from; the program fills it from its command line.
struct EngineInitInfo {
  SDL_Window* window = nullptr;
  bool hide_cursor = false;
  bool use_package = true;
  bool no_vsync = false;
  bool binary_levels = true;
  bool no_sound = false;
  int32_t width = 800;
  int32_t height = 450;
  float aspect = 16.0f / 9.0f;
  // Levels are suspended while no frame can be drawn.
  bool pause_unrendered = true;
  // Owned by the engine once it is created (also when creation fails).
  SaveData* save_data = nullptr;
};

}  // namespace Zarnith

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/core/system.h"
#include "testbed/Zarnith/shell.h"

namespace Zarnith {

namespace {
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 450;

// A whole decimal number from 1 up, nothing around it.
bool ParsePositive(const std::string& text, int& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < 1 || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// Reads a size option when given; false when it is given but unusable.
bool ReadSize(const char* key, int& out, bool& present, std::string& error) {
  present = System::HasArg(key);
  if (!present) return true;
  std::string value = System::GetArgValue(key);
  if (ParsePositive(value, out)) return true;
  error = std::string("Invalid -") + key + " '" + value + "': a positive whole number is needed";
  return false;
}

std::string DescribeMode(const SDL_DisplayMode& m) {
  return "Display mode: " + std::to_string(m.w) + "x" + std::to_string(m.h) + "px @ " +
         std::to_string(m.refresh_rate) + "hz";
}
}  // namespace

bool ReadShellOptions(ShellOptions& out, std::string& error) {
  out = ShellOptions();
  out.windowed = System::HasArg("windowed");
  bool has_width = false, has_height = false;
  if (!ReadSize("width", out.width, has_width, error)) return false;
  if (!ReadSize("height", out.height, has_height, error)) return false;
  out.sized = has_width && has_height;
  return true;
}

bool SDLDisplayModeQuery::Desktop(SDL_DisplayMode& out) {
  return SDL_GetDesktopDisplayMode(0, &out) == 0;
}

bool SDLDisplayModeQuery::Closest(const SDL_DisplayMode& wanted, SDL_DisplayMode& out) {
  return SDL_GetClosestDisplayMode(0, &wanted, &out) != nullptr;
}

DisplayChoice ChooseDisplay(const ShellOptions& options, DisplayModeQuery& query) {
  DisplayChoice c;
  c.fullscreen = !options.windowed;
  if (!c.fullscreen) {
    c.width = options.sized ? options.width : kWindowWidth;
    c.height = options.sized ? options.height : kWindowHeight;
    return c;
  }
  if (!query.Desktop(c.mode)) {
    c.mode.w = kWindowWidth;
    c.mode.h = kWindowHeight;
  }
  if (options.sized) {
    SDL_DisplayMode wanted{};
    wanted.w = options.width;
    wanted.h = options.height;
    SDL_DisplayMode closest{};
    if (query.Closest(wanted, closest))
      c.mode = closest;
    else
      c.log.push_back("No suitable display mode found! Using desktop display mode.");
  }
  c.log.push_back(DescribeMode(c.mode));
  c.width = c.mode.w;
  c.height = c.mode.h;
  return c;
}

}  // namespace Zarnith

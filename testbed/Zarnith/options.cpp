/*
 * Turns the command line into checked options, and those into a display choice. ReadShellOptions
 * stops at the first bad size or variable and leaves the reason in `error`. ChooseDisplay then
 * works from its result alone and reaches the display through the query object it is given.
 * ParseVarAssignment does the checking here and is public so that code storing the variables can
 * apply the same rules.
 */
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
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
  // strtol stops at the first character it cannot use, so "800px" leaves `end` on the 'p' and is
  // refused. errno catches an overflow of long, and the INT_MAX test matters where long is wider
  // than int.
  if (errno != 0 || *end != '\0' || v < 1 || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// What the command line gave an option: its first value, or else the word after it (a word
// such as "-5" opens an option of its own, yet is what the user meant as the value).
std::string GivenValue(const char* key, const std::vector<std::string>& words) {
  if (!System::GetArgValues(key).empty()) return System::GetArgValue(key);
  const std::string option = std::string("-") + key;
  // Searching from the back makes the last occurrence count. An option that ends the line gives an
  // empty value, which ParsePositive refuses.
  for (size_t i = words.size(); i-- > 0;)
    if (words[i] == option) return i + 1 < words.size() ? words[i + 1] : std::string();
  return std::string();
}

// Reads a size option when given; false when it is given but unusable.
bool ReadSize(const char* key, const std::vector<std::string>& words, int& out, bool& present,
              std::string& error) {
  present = System::HasArg(key);
  if (!present) return true;
  std::string value = GivenValue(key, words);
  if (ParsePositive(value, out)) return true;
  error = std::string("Invalid -") + key + " '" + value + "': a positive whole number is needed";
  return false;
}

// Every value of the option must be "name=value" with a name and a whole number that fits in
// 32 bits.
bool CheckVars(const char* key, std::string& error) {
  for (const std::string& v : System::GetArgValues(key)) {
    std::string name;
    int32_t value = 0;
    if (ParseVarAssignment(v, name, value) == VarAssignment::kOk) continue;
    error = std::string("Invalid -") + key + " '" + v +
            "': NAME=INTEGER with a whole number from -2147483648 to 2147483647 is needed";
    return false;
  }
  return true;
}

std::string DescribeMode(const SDL_DisplayMode& m) {
  return "Display mode: " + std::to_string(m.w) + "x" + std::to_string(m.h) + "px @ " +
         std::to_string(m.refresh_rate) + "hz";
}
}  // namespace

VarAssignment ParseVarAssignment(const std::string& text, std::string& name, int32_t& value) {
  // The first "=" splits the text, so "a=b=3" leaves "b=3" as the number and is malformed. `value`
  // is written only on kOk, but `name` is set before the number is checked.
  size_t eq = text.find('=');
  if (eq == std::string::npos) return VarAssignment::kNoAssignment;
  name = text.substr(0, eq);
  if (name.empty()) return VarAssignment::kMalformed;
  const char* digits = text.c_str() + eq + 1;
  // strtol would skip leading white space, so it is refused here: "a= 5" is malformed, while
  // "a=-5" gives -5.
  if (*digits == '\0' || std::isspace(static_cast<unsigned char>(*digits)))
    return VarAssignment::kMalformed;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(digits, &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return VarAssignment::kMalformed;
  value = static_cast<int32_t>(v);
  return VarAssignment::kOk;
}

bool ReadShellOptions(ShellOptions& out, const std::vector<std::string>& words,
                      std::string& error) {
  out = ShellOptions();
  out.windowed = System::HasArg("windowed");
  bool has_width = false, has_height = false;
  if (!ReadSize("width", words, out.width, has_width, error)) return false;
  if (!ReadSize("height", words, out.height, has_height, error)) return false;
  // A width or height given alone is still checked, but ChooseDisplay then ignores it.
  out.sized = has_width && has_height;
  return CheckVars("lvar", error) && CheckVars("gvar", error);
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
  // A window needs no display mode, so the query is not asked and `mode` stays zeroed.
  if (!c.fullscreen) {
    c.width = options.sized ? options.width : kWindowWidth;
    c.height = options.sized ? options.height : kWindowHeight;
    return c;
  }
  if (!query.Desktop(c.mode)) {
    c.mode.w = kWindowWidth;
    c.mode.h = kWindowHeight;
  }
  // A requested size only replaces the desktop mode when the query finds a match, so `mode` is
  // filled in either way.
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

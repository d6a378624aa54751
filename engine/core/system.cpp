#include "engine/core/system.h"

#include <SDL.h>
#include <sys/stat.h>

#include <ctime>

namespace Zarnith {

System::ArgMap System::args;
std::string System::root_dir = ".";
SDL_Window* System::windowHandle = nullptr;
uint32_t System::init_time = 0;
int System::deploy = 0;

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
  windowHandle = window;
  init_time = SDL_GetTicks();
}

void System::ShutDown() {}

}  // namespace Zarnith

#include "tests/support/shim_program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Zarnith {

namespace fs = std::filesystem;

ShimOutcome RunUnderShim(const ShimOptions& o) {
  const fs::path build = ZN_TEST_BINARY_DIR;
  for (const char* dir : {"data", "internaldata"})
    if (!fs::exists(dir)) fs::create_directory_symlink(build / dir, dir);
  fs::remove("trace.txt");
  std::string frames;
  for (long f : o.shot_frames) frames += (frames.empty() ? "" : ",") + std::to_string(f);
  // In a sanitizer build the software renderer's large per-frame buffers pass through the
  // quarantine of freed memory; at its default 256 MB they keep being mapped afresh, which made a
  // run about twice as slow. 64 MB still holds what the game frees for many frames.
  // The program renders every frame; the GL driver draws only the frames that are kept.
  const std::string command =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_PRELOAD='" + o.shim +
      "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0:quarantine_size_mb=64 ZN_SHIM_CLOCK=1"
      " ZN_SHIM_DRAW=shots ZN_SHIM_TRACE=trace.txt"
      " ZN_SHIM_SHOT=frame%ld.png ZN_SHIM_SHOT_FRAME=" + frames + " ZN_SHIM_PRESS=" + o.presses +
      " timeout --foreground " + std::to_string(o.timeout) + " '" + o.program + "' -windowed -realfs " + o.args +
      " >stdout.txt 2>stderr.txt";
  ShimOutcome out;
  const int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) != 124) out.exit_code = WEXITSTATUS(status);
  std::ifstream err("stderr.txt");
  out.errors.assign(std::istreambuf_iterator<char>(err), {});
  std::ifstream trace("trace.txt");
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    long frame = 0;
    std::string path;
    if (fields >> frame >> path) out.levels.emplace_back(frame, path);
  }
  return out;
}

std::vector<std::string> LevelPaths(const ShimOutcome& outcome) {
  std::vector<std::string> paths;
  for (const auto& level : outcome.levels) paths.push_back(level.second);
  return paths;
}

bool KeepFrame(long frame, const std::string& name) {
  const fs::path shot = "frame" + std::to_string(frame) + ".png";
  if (!fs::exists(shot)) return false;
  const fs::path dir = fs::path(ZN_TEST_BINARY_DIR) / "artifacts";
  fs::create_directories(dir);
  fs::copy_file(shot, dir / (name + ".png"), fs::copy_options::overwrite_existing);
  return true;
}

}  // namespace Zarnith

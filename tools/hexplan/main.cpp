// hexplan: finds a command script for a hex game.
//
//   hexplan [--json] [--words N] [--lookahead N] puzzle.json
//   hexplan --level [--words N] [--lookahead N] level_source.json
//
// The puzzle is a hex game object's JSON ("w", "h", "data", "units", "powerwords", "startpos").
// Prints the script, or with --json the object with "commands" set; a summary goes to stderr.
// With --level the file is a level source: the "commands" of every hex game object in it are
// planned anew and the source is written back in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/hexplan/planner.h"
#include "tools/levelc/levelsource.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: hexplan [--json | --level] [--words N] [--lookahead N] file.json\n");
  return 2;
}

bool read_file(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

constexpr int kHexGameId = 1201;

// Plans the puzzle and reports what the script does; false when the JSON is no puzzle.
bool plan(const Json::Value& fields, const PlanOptions& options, const char* what, std::string& commands) {
  HexPuzzle puzzle;
  if (!Zarnith::deserializeJson(puzzle, fields)) {
    std::fprintf(stderr, "hexplan: %s is not a hex puzzle\n", what);
    return false;
  }
  commands = plan_commands(puzzle, options);
  const PlayResult r = play_commands(puzzle, commands);
  std::fprintf(stderr, "hexplan: %s: %zu commands, %d units locked, %d rows, score %d, %d words\n", what,
               commands.size(), r.units_locked, r.rows_cleared, r.score, r.words);
  return true;
}

// Every hex game of a level source gets a new script; the source is rewritten in place.
int plan_level(const char* path, Json::Value& src, const PlanOptions& options) {
  int games = 0;
  for (Json::Value& layer : src["layers"])
    for (Json::Value& object : layer["objects"]) {
      if (!object["id"].isInt() || object["id"].asInt() != kHexGameId) continue;
      std::string commands;
      const std::string what = std::string(path) + " game " + std::to_string(++games);
      if (!plan(object["fields"], options, what.c_str(), commands)) return 1;
      object["fields"]["commands"] = commands;
    }
  if (games == 0) {
    std::fprintf(stderr, "hexplan: %s holds no hex game\n", path);
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << Zarnith::LevelSourceText(src);
  if (!out.flush()) {
    std::fprintf(stderr, "hexplan: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PlanOptions options;
  bool as_json = false, as_level = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (!std::strcmp(argv[i], "--json")) {
      as_json = true;
    } else if (!std::strcmp(argv[i], "--level")) {
      as_level = true;
    } else if (!std::strcmp(argv[i], "--words") && has_value) {
      options.words_per_unit = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--lookahead") && has_value) {
      options.lookahead = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-' && !path) {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (!path || (as_json && as_level)) return usage();

  std::string text, error;
  Json::Value doc;
  if (!read_file(path, text)) {
    std::fprintf(stderr, "hexplan: cannot read %s\n", path);
    return 1;
  }
  if (!Zarnith::JsonFromText(text, doc, &error)) {
    std::fprintf(stderr, "hexplan: %s is not JSON: %s\n", path, error.c_str());
    return 1;
  }
  if (as_level) return plan_level(path, doc, options);
  std::string commands;
  if (!plan(doc, options, path, commands)) return 1;
  if (as_json) {
    doc["commands"] = commands;
    std::cout << Zarnith::JsonToStyledText(doc) << "\n";
  } else {
    std::cout << commands << "\n";
  }
  return 0;
}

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

// A planned script is carried out to its last character.
void report(const char* what, const PlayResult& r) {
  std::fprintf(stderr, "hexplan: %s: %d commands, %d units locked, %d rows, score %d, %d words\n", what,
               r.commands_used, r.units_locked, r.rows_cleared, r.score, r.words);
}

// Every hex game of a level source gets a new script; the source is rewritten in place.
int plan_level(const char* path, Json::Value& src, const PlanOptions& options) {
  std::vector<PlayResult> games;
  if (!plan_level_source(src, options, games)) {
    std::fprintf(stderr, "hexplan: %s: not a level source, or a hex game in it is not a puzzle\n", path);
    return 1;
  }
  if (games.empty()) {
    std::fprintf(stderr, "hexplan: %s holds no hex game\n", path);
    return 1;
  }
  for (size_t i = 0; i < games.size(); ++i) {
    const std::string what = std::string(path) + " game " + std::to_string(i + 1);
    report(what.c_str(), games[i]);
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
  HexPuzzle puzzle;
  if (!Zarnith::deserializeJson(puzzle, doc)) {
    std::fprintf(stderr, "hexplan: %s is not a hex puzzle\n", path);
    return 1;
  }
  const std::string commands = plan_commands(puzzle, options);
  report(path, play_commands(puzzle, commands));
  if (as_json) {
    doc["commands"] = commands;
    std::cout << Zarnith::JsonToStyledText(doc) << "\n";
  } else {
    std::cout << commands << "\n";
  }
  return 0;
}

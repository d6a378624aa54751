// hexplan: finds a command script for a hex game.
//
//   hexplan [--json] [--words N] [--lookahead N] puzzle.json
//
// The puzzle is a hex game object's JSON ("w", "h", "data", "units", "powerwords", "startpos").
// Prints the script, or with --json the object with "commands" set; a summary goes to stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/hexplan/planner.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: hexplan [--json] [--words N] [--lookahead N] puzzle.json\n");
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

}  // namespace

int main(int argc, char** argv) {
  PlanOptions options;
  bool as_json = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (!std::strcmp(argv[i], "--json")) {
      as_json = true;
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
  if (!path) return usage();

  std::string text, error;
  Json::Value doc;
  if (!read_file(path, text)) {
    std::fprintf(stderr, "hexplan: cannot read %s\n", path);
    return 1;
  }
  HexPuzzle puzzle;
  if (!Zarnith::JsonFromText(text, doc, &error) || !Zarnith::deserializeJson(puzzle, doc)) {
    std::fprintf(stderr, "hexplan: %s is not a hex puzzle %s\n", path, error.c_str());
    return 1;
  }

  const std::string commands = plan_commands(puzzle, options);
  const PlayResult r = play_commands(puzzle, commands);
  std::fprintf(stderr, "hexplan: %zu commands, %d units locked, %d rows, score %d, %d words\n",
               commands.size(), r.units_locked, r.rows_cleared, r.score, r.words);
  if (as_json) {
    doc["commands"] = commands;
    std::cout << Zarnith::JsonToStyledText(doc) << "\n";
  } else {
    std::cout << commands << "\n";
  }
  return 0;
}

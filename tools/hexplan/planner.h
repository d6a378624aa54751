#pragma once
// Offline search for a hex game's command script: each unit is steered to the resting place that
// scores best (rows removed, few buried cells, a low even stack), through power words where the
// route allows them, and locked with a blocked command.

#include <string>
#include <vector>

#include "engine/data/records.h"
#include "objects/hex/board.h"

// The puzzle as a hex game object holds it (same JSON names; absent members take the object's
// defaults).
struct HexPuzzle {
  int w = 20, h = 20;
  std::vector<Cell> data;
  std::vector<Unit> units;
  std::vector<std::string> powerwords{"wild", "bashkort", "mages", "present"};
  std::vector<PAR> startpos;

  template <class V>
  void _enumerate(V& v);
};

struct PlanOptions {
  int words_per_unit = 2;  // power words spelled on one unit's way down, at most
  int lookahead = 8;       // best resting places of a unit tried against the next unit; 0: greedy
};

// What a script does when the game plays it.
struct PlayResult {
  int units_locked = 0;
  int rows_cleared = 0;
  int score = 0;
  int commands_used = 0;  // characters carried out before the game halted or the script ended
  bool halted = false;    // a unit could not be placed, or the units ran out
  int words = 0;          // power-word occurrences in the script
};

// Applies the game's start-up rules: board size caps, off-board cells dropped, a start position
// list of the wrong length ignored.
HexPuzzle normalised(HexPuzzle p);

std::string plan_commands(const HexPuzzle& puzzle, const PlanOptions& options = {});

// Plays a script by the game's rules: one character per step, a blocked command locks the unit
// and brings the next definition.
PlayResult play_commands(const HexPuzzle& puzzle, const std::string& commands);

// Plans anew the "commands" of every hex game object (type id 1201) of a level source (the
// readable form the level compiler takes), in level order, and tells what each script does.
// False when the source is not shaped like one or a game's fields are no puzzle; the source may
// then be partly planned.
bool plan_level_source(Json::Value& source, const PlanOptions& options, std::vector<PlayResult>& games);

template <class V>
void HexPuzzle::_enumerate(V& v) {
  const HexPuzzle defaults;
  v("w", w, Json::Value(defaults.w));
  v("h", h, Json::Value(defaults.h));
  v("data", data, Json::Value(Json::arrayValue));
  v("units", units, Json::Value(Json::arrayValue));
  Json::Value words(Json::arrayValue);
  for (const auto& word : defaults.powerwords) words.append(word);
  v("powerwords", powerwords, words);
  v("startpos", startpos, Json::Value(Json::arrayValue));
}

// A hex game from untrusted JSON: {"state": STATE, "units": [Unit...], "startpos": [PAR...],
// "commands": "..."}. The state must read (or the input is dropped); then the commands are
// played the way the game plays them, with spawns of the units from the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/data/records.h"
#include "objects/hex/board.h"
#include "objects/hex/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value doc;
  const char* text = reinterpret_cast<const char*>(data);
  if (!Zarnith::JsonFromText(text, text + size, doc) || !doc.isObject()) return 0;
  STATE s;
  if (!deserializeJson(s, doc["state"])) return 0;
  std::vector<Unit> units;
  std::vector<PAR> startpos;
  Zarnith::deserializeJson(units, doc["units"]);
  Zarnith::deserializeJson(startpos, doc["startpos"]);
  const std::string commands = doc["commands"].isString() ? doc["commands"].asString() : "";

  size_t next = 0;
  for (size_t i = 0; i < commands.size() && i < 4096; ++i) {
    const int cmd = hex_command_of(static_cast<unsigned char>(commands[i]));
    if (s.can_move(cmd)) {
      s.do_move(cmd);
      continue;
    }
    s.lock_unit();
    if (next >= units.size()) break;
    const Unit& u = units[next];
    const bool placed = next < startpos.size()
                            ? s.spawn_unit_direct(u.pivot, u.members, startpos[next])
                            : s.spawn_unit(u.pivot, u.members);
    ++next;
    if (!placed) break;
  }
  return 0;
}

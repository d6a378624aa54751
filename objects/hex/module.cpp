/*
 * Sets up the command table and the list of object creators that the factory hands out from.
 */
#include "objects/hex/module.h"

#include <memory>

#include "objects/hex/commands.h"
#include "objects/hex/effects.h"
#include "objects/hex/game.h"

using namespace Zarnith;

int move_by_chr[256];

namespace {

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
std::unique_ptr<ObjectCreatorTable>& HexCreators() {
  static std::unique_ptr<ObjectCreatorTable> table;
  return table;
}

}  // namespace

// The creator table doubles as the mark that set-up is done.
void InitHexModule() {
  if (HexCreators()) return;
  for (int c = 0; c < 256; ++c) move_by_chr[c] = hex_command_of(static_cast<unsigned char>(c));
  HexCreators() = std::make_unique<ObjectCreatorTable>(ObjectCreatorList{
      MakeObjectCreator<GOHexTiles>(), MakeObjectCreator<GOHexGame>(), MakeObjectCreator<GOHexLetter>(),
      MakeObjectCreator<GOCollapsedRow>(), MakeObjectCreator<GOHexSparkle>()});
}

// The program entry sets the module up first; a factory made without it still works.
GOFHex::GOFHex() { InitHexModule(); }

// The constructor has run InitHexModule, so the table exists here.
GameObject* GOFHex::CreateObject(int id) { return HexCreators()->Create(id); }

std::vector<int> GOFHex::GetIds() { return HexCreators()->ids; }

#include "objects/hex/commands.h"

#include <gtest/gtest.h>

namespace {

TEST(HexCommands, CharacterTable) {
  const struct {
    unsigned char c;
    int command;
  } cases[] = {
      {'p', 0}, {'\'', 0}, {'3', 0}, {'a', 1}, {'4', 1}, {'l', 2}, {' ', 2}, {'5', 2},
      {'b', 3}, {'2', 3}, {'d', 4}, {'1', 4}, {'k', 5}, {'x', 5},
      // Everything else moves west: upper case, digits not listed, bytes past ASCII.
      {'A', 0}, {'X', 0}, {'6', 0}, {0, 0}, {0x80, 0}, {0xFF, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_command_of(c.c), c.command) << int(c.c);
}

}  // namespace

#pragma once
// Command characters of the hex game's scripts: the character at position i of
// kHexCommandChars stands for command i / 6 (0-3 move west, south-west, south-east, east; 4 and
// 5 rotate clockwise and counter-clockwise). Every other byte moves west.

constexpr char kHexCommandChars[] = "p'!.03aghij4lmno 5bcefy2dqrvz1kstuwx";

constexpr int hex_command_of(unsigned char c) {
  for (int i = 0; kHexCommandChars[i] != 0; ++i)
    if (static_cast<unsigned char>(kHexCommandChars[i]) == c) return i / 6;
  return 0;
}

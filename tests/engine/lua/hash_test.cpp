// Long strings are hashed in full, from the state's seed: keys that differ only where the
// hash of short strings does not look (it samples some 32 characters) fall in chains of their
// own. The chains are read from the table itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/lua/interpreter.h"
// The interpreter's own structures, to see the chains.
#include "lobject.h"
#include "ltable.h"
#include "lstate.h"
#include "lstring.h"

namespace {

// 4,096 keys of 1 KiB that differ in their first two characters only, which the sampled hash
// never reads: under it every one is in the same chain.
std::string Key(int i) {
  std::string key(1024, 'k');
  key[0] = static_cast<char>('a' + i % 64);
  key[1] = static_cast<char>('a' + i / 64);
  return key;
}
constexpr int kKeys = 4096;

TEST(LongStringHash, KeysThatDifferWhereTheSampleDoesNotLookSpreadOverTheTable) {
  std::map<unsigned int, int> sampled;
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = Key(i);
    ++sampled[luaS_hash(key.data(), key.size(), 12345)];
  }
  ASSERT_EQ(sampled.size(), 1u);  // the keys are crafted as the campaign crafted them

  lua_State* L = luaL_newstate();
  lua_newtable(L);
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = Key(i);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushinteger(L, i);
    lua_rawset(L, -3);
  }
  const Table* t = static_cast<const Table*>(lua_topointer(L, -1));
  std::map<int, int> chain;  // main position -> keys there
  int keys = 0;
  for (int i = 0; i < sizenode(t); ++i) {
    const Node* n = gnode(t, i);
    if (ttisnil(gval(n))) continue;
    ++keys;
    ++chain[lmod(rawtsvalue(gkey(n))->tsv.hash, sizenode(t))];
  }
  EXPECT_EQ(keys, kKeys);
  int longest = 0;
  for (const auto& [position, count] : chain) longest = std::max(longest, count);
  // Some 4,096 keys in 4,096 places: a hash that spreads them leaves no chain of more than a
  // handful (the longest of a random spread is about 7).
  EXPECT_LE(longest, 12);
  // And every key is found again by a string made afresh.
  for (int i = 0; i < kKeys; i += 97) {
    const std::string key = Key(i);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tointeger(L, -1), i);
    lua_pop(L, 1);
  }
  lua_close(L);
}

}  // namespace

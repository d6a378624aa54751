// The interpreter's work meter: each kind of work that grows with its operands is charged
// where it is done, so that a meter function that raises ends even one long operation soon
// after its allowance, or before the operation starts when its whole cost is charged first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/interpreter.h"

namespace {

constexpr lua_Integer kNever = INT64_MAX / 4;

// A state whose meter function raises "spent" once a run has charged more than its allowance,
// looking every kLook units, with a count hook that charges the instructions (as the engine's
// does), so that what is charged where no error may be raised is looked at by the next one.
class Metered {
 public:
  static constexpr lua_Integer kLook = 4096;

  Metered() : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    lua_setmeter(L_, &Look, this);
    lua_sethook(L_, &Hook, LUA_MASKCOUNT, 1000);
  }
  ~Metered() { lua_close(L_); }
  Metered(const Metered&) = delete;
  Metered& operator=(const Metered&) = delete;

  // Runs `chunk` with no allowance to keep to; "ok" or the error.
  std::string Setup(const std::string& chunk) { return Run(chunk, kNever); }

  // Runs `chunk` with the meter counting from nothing; "ok" or the error.
  std::string Run(const std::string& chunk, lua_Integer allowance) {
    allowance_ = allowance;
    spent_ = 0;
    lua_meter(L_, Next());
    std::string out = "ok";
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=chunk", "t") != LUA_OK ||
        lua_pcall(L_, 0, 0, 0) != LUA_OK) {
      out = lua_tostring(L_, -1);
      lua_pop(L_, 1);
    }
    spent_ += lua_meter(L_, kNever);
    allowance_ = kNever;
    return out;
  }

  // The value of a global as tostring writes it.
  std::string Global(const char* name) {
    lua_getglobal(L_, name);
    std::string out = luaL_tolstring(L_, -1, nullptr);
    lua_pop(L_, 2);
    return out;
  }

  lua_Integer spent() const { return spent_; }
  lua_State* state() const { return L_; }

 private:
  lua_Integer Next() const {
    const lua_Integer left = allowance_ - spent_;
    return left < kLook ? (left < 0 ? 0 : left) : kLook;
  }

  static void Look(lua_State* L, void* data) {
    auto* self = static_cast<Metered*>(data);
    self->spent_ += lua_meter(L, kNever);
    if (self->spent_ > self->allowance_) {
      lua_pushliteral(L, "spent");
      lua_error(L);
    }
    lua_meter(L, self->Next());
  }

  static void Hook(lua_State* L, lua_Debug*) { lua_charge(L, lua_gethookcount(L)); }

  lua_State* L_;
  lua_Integer allowance_ = kNever;
  lua_Integer spent_ = 0;
};

constexpr lua_Integer kAllowance = 1000000;

// Operations of some millions of units or more, charged as they go: each ends within its last
// charge of the allowance (`most_over` is the largest single charge it makes). (The parser
// catches the error, which load answers.)
struct WorkingCase {
  const char* name;
  const char* setup;
  const char* op;
  lua_Integer most_over;
};

const WorkingCase kWorking[] = {
    {"CompareOfLongStrings", "a = ('x'):rep(2^25) b = ('x'):rep(2^25)", "return a < b", 300},
    {"CompareOfAStringWithItself", "a = ('\\0'):rep(2^25)", "return a <= a", 300},
    {"UpperOfALongString", "a = ('x'):rep(2^24)", "return a:upper()", 1100},
    {"LowerOfALongString", "a = ('X'):rep(2^24)", "return a:lower()", 1100},
    {"ReverseOfALongString", "a = ('x'):rep(2^24)", "return a:reverse()", 1100},
    {"RepeatOfAShortText", "", "return ('x'):rep(2^26)", 4200},
    {"QuotingOfControlCharacters", "a = ('\\1'):rep(2^24)", "return string.format('%q', a)", 1100},
    {"FormatOfManyItems", "f = ('%d'):rep(2^18) args = {} for i = 1, 2^18 do args[i] = i end",
     "return f:format(table.unpack(args))", 1200},
    {"DateOfALongFormat", "f = ('%c'):rep(2^20)", "return os.date(f, 0)", 1200},
    {"MatchOfABigSet", "s = ('c'):rep(200000) set = '[' .. ('b'):rep(2^20) .. ']'", "return s:find(set)",
     70000},
    {"BacktrackingMatch", "s = ('a'):rep(3000) p = ('a*'):rep(12) .. 'b'", "return s:find(p)", 1100},
    {"SubstitutionOverALongString", "s = ('x'):rep(2^22)", "return s:gsub('x', 'yy')", 1100},
    {"PlainFindOfManyNearMisses", "s = ('a'):rep(2^20) p = ('a'):rep(4096) .. 'b'",
     "return s:find(p, 1, true)", 300},
    {"SortOfLongEqualStrings", "a = ('x'):rep(2^24) t = {} for i = 1, 200 do t[i] = a end", "table.sort(t)",
     300},
    {"SortOfManyNumbers", "t = {} for i = 1, 2^20 do t[i] = (i * 7919) % 1000003 end", "table.sort(t)", 10},
    {"ConcatOfALongTable", "a = ('y'):rep(100) t = {} for i = 1, 2^20 do t[i] = a end",
     "return table.concat(t, ',')", 20},
    {"ParseOfAnElseifChain", "chain = 'if x then ' .. ('elseif x then '):rep(20000) .. 'end'",
     "assert(load(chain))", 20100},
};

class MeterWhileWorking : public ::testing::TestWithParam<WorkingCase> {};

TEST_P(MeterWhileWorking, EndsWithinTheAllowance) {
  const WorkingCase& c = GetParam();
  Metered m;
  // The collector's work is charged too, a step at a time: it is kept out of these counts.
  ASSERT_EQ(m.Setup(std::string(c.setup) + " collectgarbage() collectgarbage('stop')"), "ok");
  EXPECT_THAT(m.Run(c.op, kAllowance), ::testing::EndsWith("spent"));
  EXPECT_GT(m.spent(), kAllowance);
  EXPECT_LE(m.spent(), kAllowance + Metered::kLook + c.most_over);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeterWhileWorking, ::testing::ValuesIn(kWorking),
                         [](const auto& info) { return std::string(info.param.name); });

// Operations charged whole before they start (nothing is changed when the charge ends them), or,
// where no error may be raised, looked at by the next instruction: `check` is true afterwards.
struct WholeCase {
  const char* name;
  const char* setup;
  const char* op;
  const char* check;
};

const WholeCase kWhole[] = {
    {"JoiningLongStrings", "a = ('x'):rep(2^25) before = collectgarbage('count')",
     "local s = a .. a done = true", "done == nil and collectgarbage('count') < before + 1024"},
    {"EqualityOfLongStrings", "a = ('x'):rep(2^25) b = ('x'):rep(2^25)", "local e = a == b done = true",
     "done == nil"},
    {"LookupByALongKey", "a = ('k'):rep(2^25) b = ('k'):rep(2^25) t = {[a] = 1}", "local v = t[b] done = true",
     "done == nil"},
    {"InsertAtTheFront", "t = {} for i = 1, 2^21 do t[i] = i end", "table.insert(t, 1, 0)",
     "t[1] == 1 and #t == 2^21"},
    {"RemoveAtTheFront", "t = {} for i = 1, 2^21 do t[i] = i end", "table.remove(t, 1)",
     "t[1] == 1 and #t == 2^21"},
    {"UnpackOfALongTable", "t = {} for i = 1, 2^21 do t[i] = i end", "n = select('#', table.unpack(t))",
     "n == nil"},
    {"ResizeOfALongTable", "t = {} for i = 1, 2^21 do t[i] = i end", "t[#t + 1] = 0", "t[2^21 + 1] == nil"},
    {"NumberOfALongNumeral", "a = ('1'):rep(2^25)", "local n = tonumber(a) done = true", "done == nil"},
    {"ArithmeticOnALongNumeral", "a = ('1'):rep(2^25)", "local n = a + 1 done = true", "done == nil"},
    {"RawEqualityOfLongStrings", "a = ('x'):rep(2^25) b = ('x'):rep(2^25)",
     "local e = rawequal(a, b) done = true", "done == nil"},
    {"RawLookupByALongKey", "a = ('k'):rep(2^25) b = ('k'):rep(2^25) t = {[a] = 1}",
     "local v = rawget(t, b) done = true", "done == nil"},
    {"CollectionOfABigHeap", "t = {} for i = 1, 2^20 do t[i] = {} end", "collectgarbage() done = true",
     "done == nil"},
};

class MeterWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(MeterWhole, EndsBeforeItOrAtTheNextInstruction) {
  const WholeCase& c = GetParam();
  Metered m;
  ASSERT_EQ(m.Setup(c.setup), "ok");
  EXPECT_EQ(m.Run(c.op, kAllowance), "spent");
  EXPECT_EQ(m.Setup(std::string("checked = ") + c.check), "ok");
  EXPECT_EQ(m.Global("checked"), "true");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeterWhole, ::testing::ValuesIn(kWhole),
                         [](const auto& info) { return std::string(info.param.name); });

// The meter's own bookkeeping: what lua_meter answers, a charge from C, and work charged where
// no error may be raised, which the count hook's next call looks at.
TEST(Meter, CountsWhatIsChargedAndLooksWhenTheAllowanceIsSpent) {
  lua_State* L = luaL_newstate();
  int looks = 0;
  lua_setmeter(
      L,
      [](lua_State* L, void* looks) {
        ++*static_cast<int*>(looks);
        lua_meter(L, 100);
      },
      &looks);
  lua_meter(L, 100);
  lua_charge(L, 60);
  EXPECT_EQ(looks, 0);
  lua_charge(L, 60);  // past the allowance: the function looks, and allows 100 more
  EXPECT_EQ(looks, 1);
  lua_charge(L, 30);
  EXPECT_EQ(lua_meter(L, 100), 30);
  lua_chargelater(L, 500);  // no hook: nothing looks until the next charge that may raise
  EXPECT_EQ(looks, 1);
  lua_charge(L, 1);
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(lua_meter(L, -5), 0);  // a negative allowance is none
  lua_charge(L, 1);
  EXPECT_EQ(looks, 3);
  lua_close(L);
}

}  // namespace

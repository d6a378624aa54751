/*
 * Tests the dictionaries that hold named variables, and the one that holds named functions.
 * Numbers and strings are separate kinds, so one name can have both; the tests follow them through
 * direct calls, JSON records and binary streams, including damaged input. Three long tests apply
 * random changes to a dictionary and to a simpler reference side by side, comparing the two after
 * every step, and use ChangeWhole for clearing, copying, moving and streaming. The last tests
 * cover the limit on the number of variables and the function dictionary.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/data/dictionary.h"
#include "engine/data/records.h"
#include "engine/io/memorystream.h"

namespace Zarnith {
namespace {

Json::Value Parse(const char* text) {
  Json::Value v;
  // Not fatal, because GoogleTest's ASSERT macros can't be used in a function that returns a
  // value.
  EXPECT_TRUE(JsonFromText(text, v)) << text;
  return v;
}

// Four variables under three names: a as a number and as a string, b as a float, s as a string. b
// is set before a so that the sorted output can be told from the order of setting.
MapDictionary Sample() {
  MapDictionary d;
  d.SetVariable("b", 2.5f);
  d.SetVariable("a", 7);
  d.SetVariable("a", std::string("x"));
  d.SetVariable("s", std::string("text"));
  return d;
}

// The type numbers are 0 for a string, 1 for an int and 2 for a float. Int and float share one
// entry per name, so setting either replaces the other, while a string of that name is left alone.
TEST(Dictionary, NumericAndStringOfOneNameCoexist) {
  MapDictionary d = Sample();
  EXPECT_TRUE(d.IsDefined("a"));
  EXPECT_EQ(d.GetVariableI("a"), 7);
  EXPECT_EQ(d.GetVariableS("a"), "x");
  EXPECT_FALSE(d.IsDefined("s"));  // strings do not count
  EXPECT_EQ(d.GetVariableS("missing"), "");
  EXPECT_EQ(d.GetVariableF("missing"), 0.f);
  // A float read as int gives its bits, unconverted.
  int32_t bits;
  float f = 2.5f;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ(d.GetVariableI("b"), bits);
  d.SetVariable("b", 3);  // the float becomes an int
  EXPECT_EQ(d.GetVariableI("b"), 3);
  EXPECT_TRUE(d.DeleteVariable("b", 2));  // removes the numeric entry whatever its type
  EXPECT_FALSE(d.IsDefined("b"));
  EXPECT_FALSE(d.DeleteVariable("b", 1));
  // An unknown type is refused even though the name exists.
  EXPECT_FALSE(d.DeleteVariable("a", 3));
  // Removes the string only; the next line finds the number still there.
  EXPECT_TRUE(d.DeleteVariable("a", 0));
  EXPECT_TRUE(d.IsDefined("a"));
}

// A record needs a string name, a known numeric vtype and a val that fits it; delete must be a
// boolean and still needs the vtype. 3000000000 is refused because the largest int32 is
// 2147483647. An int is accepted for a float variable and comes back as 3.0, but 2.5 is not
// accepted for an int.
TEST(Dictionary, JsonRecords) {
  const struct {
    const char* record;
    bool ok;
    const char* after;  // Serialize() of the dictionary afterwards
  } cases[] = {
      {R"({"name":"n","vtype":2,"val":3})", true,
       R"([{"name":"a","val":7,"vtype":1},{"name":"b","val":2.5,"vtype":2},{"name":"n","val":3.0,"vtype":2},{"name":"a","val":"x","vtype":0},{"name":"s","val":"text","vtype":0}])"},
      {R"({"name":"n","vtype":1,"val":2.5})", false, nullptr},
      {R"({"name":"n","vtype":1,"val":"2"})", false, nullptr},
      {R"({"name":"n","vtype":0,"val":2})", false, nullptr},
      {R"({"name":"n","vtype":3,"val":2})", false, nullptr},
      {R"({"name":"n","val":2})", false, nullptr},
      {R"({"name":5,"vtype":1,"val":2})", false, nullptr},
      {R"({"name":"n","vtype":"1","val":2})", false, nullptr},
      {R"({"name":"n","vtype":1,"val":2,"delete":1})", false, nullptr},
      {R"({"name":"n","vtype":1,"val":3000000000})", false, nullptr},
      {R"([1])", false, nullptr},
      {R"({"name":"a","vtype":1,"delete":true})", true,
       R"([{"name":"b","val":2.5,"vtype":2},{"name":"a","val":"x","vtype":0},{"name":"s","val":"text","vtype":0}])"},
      {R"({"name":"a","delete":true})", false, nullptr},
      {R"({"name":"s","vtype":0,"val":"new"})", true,
       R"([{"name":"a","val":7,"vtype":1},{"name":"b","val":2.5,"vtype":2},{"name":"a","val":"x","vtype":0},{"name":"s","val":"new","vtype":0}])"},
  };
  // What a refused record must leave behind; rows with a null after are compared with this.
  const std::string unchanged = JsonToText(Sample().Serialize());
  for (const auto& c : cases) {
    // A fresh dictionary for each row, so that no row depends on the ones before it.
    MapDictionary d = Sample();
    EXPECT_EQ(d.SetVariable(Parse(c.record)), c.ok) << c.record;
    EXPECT_EQ(JsonToText(d.Serialize()), c.after ? c.after : unchanged) << c.record;
  }
}

// SetAllVars replaces the contents: "old" has to disappear. Input whose data is not an array, or
// that is no object at all, is refused and leaves the earlier variables in place.
TEST(Dictionary, JsonRoundTrip) {
  MapDictionary d = Sample(), e;
  e.SetVariable("old", 1);
  Json::Value all(Json::objectValue);
  all["data"] = d.Serialize();
  ASSERT_TRUE(e.SetAllVars(Parse(JsonToText(all).c_str())));
  EXPECT_EQ(JsonToText(e.Serialize()), JsonToText(d.Serialize()));
  EXPECT_FALSE(e.SetAllVars(Parse(R"({"data":{}})")));
  EXPECT_FALSE(e.SetAllVars(Parse(R"([])")));
  EXPECT_EQ(JsonToText(e.Serialize()), JsonToText(d.Serialize()));
}

TEST(Dictionary, StreamRoundTripAndAssign) {
  MapDictionary d = Sample(), e;
  e.SetVariable("old", 1);
  MemoryStream s;
  d.ToStream(&s);
  ASSERT_TRUE(e.FromStream(&s));
  // Reading must use up exactly what was written, or anything stored after the dictionary in the
  // same stream would be read from the wrong place.
  EXPECT_TRUE(s.EOS());
  EXPECT_EQ(JsonToText(e.Serialize()), JsonToText(d.Serialize()));

  MapDictionary f;
  f.SetVariable("old", 1);
  // The source comes first, the target second.
  ASSERT_TRUE(IDictionary::Assign(&d, &f));
  EXPECT_FALSE(f.IsDefined("old"));
  EXPECT_EQ(JsonToText(f.Serialize()), JsonToText(d.Serialize()));

  MemoryStream empty;
  MapDictionary().ToStream(&empty);
  // An empty dictionary is still a count of four zero bytes, and reading it clears the target.
  EXPECT_EQ(empty.Data(), std::vector<uint8_t>(4, 0));
  ASSERT_TRUE(f.FromStream(&empty));
  EXPECT_EQ(f.Serialize().size(), 0u);
}

// Unlike refused JSON, a failed stream read empties the dictionary: neither the variables it had
// nor those read before the damage remain.
TEST(Dictionary, DamagedStreamFailsCleanly) {
  MemoryStream good;
  Sample().ToStream(&good);
  const std::vector<uint8_t>& bytes = good.Data();
  struct Damage {
    const char* what;
    std::vector<uint8_t> data;
  };
  // The count is a little-endian 32-bit number followed by the variables. The huge count must fail
  // on the missing data and not lead to an allocation of that size.
  std::vector<Damage> cases = {
      {"count beyond data", {5, 0, 0, 0}},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'a', 1, 0, 0, 0}},
      {"unknown type", {1, 0, 0, 0, 1, 0, 0, 0, 'a', 7, 0, 0, 0, 0, 0, 0, 0}},
      {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.end() - 12)},
  };
  std::vector<uint8_t> extra = bytes;
  // Raises the lowest byte of the count from 4 to 5, so the read runs past the end after four good
  // variables.
  extra[0] += 1;  // one variable more than written
  cases.push_back({"count one too many", extra});
  for (const auto& c : cases) {
    std::unique_ptr<MemoryStream> s(MemoryStream::FromBuffer(c.data.data(), c.data.size()));
    MapDictionary d = Sample();
    EXPECT_FALSE(d.FromStream(s.get())) << c.what;
    EXPECT_EQ(d.Serialize().size(), 0u) << c.what;
  }
}

// Merges d into other, not the reverse. The int b in other becomes the float 2.5, so the type is
// taken over along with the value.
TEST(Dictionary, MergeIntoOverwritesAndKeeps) {
  MapDictionary d = Sample(), other;
  other.SetVariable("b", 1);
  other.SetVariable("keep", 4.f);
  d.MergeInto(&other);
  EXPECT_EQ(other.GetVariableF("b"), 2.5f);
  EXPECT_EQ(other.GetVariableF("keep"), 4.f);
  EXPECT_EQ(other.GetVariableS("a"), "x");
  EXPECT_EQ(other.GetVariableI("a"), 7);
}

// A vector is stored as one float per component, with the component added to the name, and a bool
// as an int. A vector that was never written reads as the default one.
TEST(Dictionary, TypedAccess) {
  MapDictionary d;
  write_dict<znVector2>::write(&d, "p", znVector2(1, 2));
  EXPECT_EQ(d.GetVariableF("p_x"), 1.f);
  EXPECT_EQ(read_dict<znVector2>::read(&d, "p"), znVector2(1, 2));
  EXPECT_EQ(read_dict<znVector2>::read(&d, "q"), znVector2());
  write_dict<bool>::write(&d, "flag", true);
  EXPECT_EQ(d.GetVariableI("flag"), 1);
  EXPECT_TRUE(read_dict<bool>::read(&d, "flag"));
}

// Gives the two components different values, so that swapping or dropping one would show.
struct Doubler : IFunction {
  znVector2 Compute(float x) override { return {2 * x, -x}; }
};

// What one of the ways a dictionary changes as a whole (`way`, 0 to 3) leaves of it: cleared;
// copied back over a change; moved and back; read back from its stream form, which keeps no
// marks of counted variables.
enum class Whole { kCleared, kSame, kUnmarked };
// Applies one whole-dictionary change and tells the caller how to adjust its model. Any way above
// 2 takes the stream path, so callers reduce their random number modulo 4.
Whole ChangeWhole(MapDictionary& d, uint32_t way) {
  switch (way) {
    case 0:
      d.Clear();
      return Whole::kCleared;
    case 1: {
      MapDictionary copy(d);
      // Added after the copy was taken, so assigning the copy back must remove the variable and
      // its mark. The cap is the largest size_t, so the cap itself can't cause a refusal.
      d.SetCounted("only_in_the_original", 1, size_t(-1));
      d = copy;
      return Whole::kSame;
    }
    case 2: {
      MapDictionary moved(std::move(d));
      // Also checks that a dictionary which has been moved from can be assigned to again.
      d = std::move(moved);
      return Whole::kSame;
    }
    default: {
      MemoryStream s;
      d.ToStream(&s);
      MapDictionary read;
      EXPECT_TRUE(read.FromStream(&s));
      d = read;
      return Whole::kUnmarked;
    }
  }
}

// Numeric variables are also found by hash: every way a dictionary changes (setting, deleting,
// clearing, copying, moving, reading a stream) must find what the plain ordered map holds.
TEST(Dictionary, HashedLookupsFollowTheOrderedVariables) {
  // A fixed seed makes every run take the same steps, so a reported step number can be reached
  // again.
  std::mt19937 rng(7);
  std::map<std::string, int32_t> plain;
  MapDictionary d;
  auto name = [&] {
    return "v" + std::to_string(rng() % 40) + std::string(rng() % 2 ? "_with_a_long_tail" : "");
  };
  for (int step = 0; step < 4000; ++step) {
    const uint32_t op = rng() % 100;
    // 60 in 100 steps set a variable, 25 delete one and 15 change the whole dictionary.
    if (op < 60) {
      const std::string n = name();
      const int32_t v = int32_t(rng() % 1000);
      d.SetVariable(n.c_str(), v);
      plain[n] = v;
    } else if (op < 85) {
      const std::string n = name();
      EXPECT_EQ(d.DeleteVariable(n.c_str(), kVarInt), plain.erase(n) != 0);
    } else if (ChangeWhole(d, (op - 85) % 4) == Whole::kCleared) {
      plain.clear();
    }
    // Looks up all 80 possible names after each step, so a wrong index entry is caught at the step
    // that caused it and not when its name next comes up.
    for (int k = 0; k < 40; ++k)
      for (const char* tail : {"", "_with_a_long_tail"}) {
        const std::string n = "v" + std::to_string(k) + tail;
        auto it = plain.find(n);
        ASSERT_EQ(d.IsDefined(n.c_str()), it != plain.end()) << n << " at step " << step;
        ASSERT_EQ(d.GetVariableI(n.c_str()), it == plain.end() ? 0 : it->second) << n;
      }
  }
  // The loop looks only at the names it knows; the size also catches variables under other names.
  ASSERT_EQ(d.Serialize().size(), plain.size());
}

// A slot keeps where its variable is: through every way a dictionary changes, with other
// variables coming and going around it, and used on two dictionaries in turn, it must read and
// write what the same calls by name do.
TEST(Dictionary, SlotsReadAndWriteAsTheirNamesDo) {
  std::mt19937 rng(13);
  // The same operations go to both sides, through slots in one and through names in the other, so
  // any difference comes from the slots.
  MapDictionary by_slot[2], by_name[2];
  std::vector<VarSlot> slots;
  for (int k = 0; k < 12; ++k) slots.emplace_back("v" + std::to_string(k) + (k % 2 ? "_with_a_long_tail" : ""));
  for (int step = 0; step < 4000; ++step) {
    // Switching between two dictionaries with the same slots means that a place remembered for one
    // is often tried on the other, where it must not be used.
    const uint32_t which = rng() % 2;
    MapDictionary& s = by_slot[which];
    MapDictionary& n = by_name[which];
    const VarSlot& slot = slots[rng() % slots.size()];
    const char* name = slot.Name().c_str();
    const uint32_t op = rng() % 100;
    if (op < 25) {
      // Multiples of 1/8 are exact in a float. Floats and ints go to the same names, so the type
      // changes under a slot as well.
      const float v = float(rng() % 1000) / 8;
      s.SetVariable(slot, v);
      n.SetVariable(name, v);
    } else if (op < 45) {
      const int32_t v = int32_t(rng() % 1000) - 500;
      s.SetVariable(slot, v);
      n.SetVariable(name, v);
    } else if (op < 65) {
      // Others that grow and shift the index.
      const std::string other = "w" + std::to_string(rng() % 60);
      for (MapDictionary* d : {&s, &n}) d->SetVariable(other.c_str(), int32_t(step));
    } else if (op < 75) {
      const std::string other = "w" + std::to_string(rng() % 60);
      EXPECT_EQ(s.DeleteVariable(other.c_str(), kVarInt), n.DeleteVariable(other.c_str(), kVarInt));
    } else if (op < 88) {
      // kVarFloat removes the number of that name even when it is an int at the time.
      EXPECT_EQ(s.DeleteVariable(name, kVarFloat), n.DeleteVariable(name, kVarFloat));
    } else {
      const uint32_t way = (op - 88) % 4;
      ChangeWhole(s, way);
      ChangeWhole(n, way);
    }
    // Checks the dictionary that was not touched too, and in doing so makes each slot change over
    // between the two.
    for (uint32_t d = 0; d < 2; ++d)
      for (const VarSlot& v : slots) {
        ASSERT_EQ(by_slot[d].GetVariableI(v), by_name[d].GetVariableI(v.Name().c_str())) << v.Name() << " at step " << step;
        // An int read as a float may be any bit pattern, NaN too.
        const float a = by_slot[d].GetVariableF(v), b = by_name[d].GetVariableF(v.Name().c_str());
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << v.Name();
      }
    // Catches a write that landed in the wrong variable, including those no slot stands for.
    ASSERT_EQ(s.Serialize(), n.Serialize()) << "at step " << step;
  }
}

// Variables made through SetCounted are counted, those of SetVariable are not, whoever writes
// them later: every way a dictionary changes must keep the count a plain model keeps, and a
// refusal past the cap changes nothing. The stream and JSON forms keep no marks.
TEST(Dictionary, CountedVariablesFollowAPlainModel) {
  std::mt19937 rng(11);
  // Low compared with the 60 possible keys, 30 names in two kinds, so that refusals come up often.
  constexpr size_t kCap = 12;
  std::map<std::pair<std::string, uint32_t>, bool> plain;  // (name, string or number): counted
  auto counted = [&] {
    size_t n = 0;
    for (const auto& entry : plain) n += entry.second;
    return n;
  };
  auto unmark = [&] {
    for (auto& entry : plain) entry.second = false;
  };
  MapDictionary d;
  for (int step = 0; step < 4000; ++step) {
    const std::string n = "v" + std::to_string(rng() % 30);
    const uint32_t type = rng() % 3;
    // Int and float share a key because they replace each other; a string is a variable of its
    // own.
    const auto key = std::make_pair(n, type == kVarString ? kVarString : kVarInt);
    const uint32_t op = rng() % 100;
    if (op < 35) {
      const bool fresh = !plain.count(key);
      // The cap holds back new variables only. One that exists can be changed at the cap.
      const bool ok = !fresh || counted() < kCap;
      bool answer;
      if (type == kVarString) answer = d.SetCounted(n.c_str(), std::string("s"), kCap);
      else if (type == kVarInt) answer = d.SetCounted(n.c_str(), int32_t(step), kCap);
      else answer = d.SetCounted(n.c_str(), 0.5f, kCap);
      ASSERT_EQ(answer, ok) << n << " at step " << step;
      // The mark is set when a variable is made. Changing a plain variable through SetCounted
      // doesn't make it counted.
      if (ok && fresh) plain[key] = true;
    } else if (op < 55) {
      if (type == kVarString) d.SetVariable(n.c_str(), std::string("p"));
      else d.SetVariable(n.c_str(), int32_t(step));
      // emplace leaves an existing entry alone, as SetVariable must: a counted variable stays
      // counted after a plain write.
      plain.emplace(key, false);
    } else if (op < 78) {
      EXPECT_EQ(d.DeleteVariable(n.c_str(), type), plain.erase(key) != 0);
    } else if (op < 94) {
      const Whole left = ChangeWhole(d, (op - 78) % 4);
      if (left == Whole::kCleared) plain.clear();
      if (left == Whole::kUnmarked) unmark();
    } else {
      Json::Value all(Json::objectValue);
      all["data"] = d.Serialize();
      ASSERT_TRUE(d.SetAllVars(all));
      // Loading from JSON leaves every variable uncounted, so the whole cap is free again.
      unmark();
    }
    // Compared after refusals as well, which must change neither of the two counts.
    ASSERT_EQ(d.CountedCount(), counted()) << "at step " << step;
    ASSERT_EQ(d.VariableCount(), plain.size()) << "at step " << step;
    for (int k = 0; k < 30; ++k) {
      const std::string name = "v" + std::to_string(k);
      for (uint32_t t : {kVarString, kVarInt})
        ASSERT_EQ(d.Holds(name.c_str(), t), plain.count({name, t}) != 0) << name << " at step " << step;
    }
  }
}

// Objects publish variables under names a level or its scripts choose, and a save file is the
// player's to change: however they come, a dictionary stops at its most.
TEST(Dictionary, HoldsNoMoreThanItsMostHoweverTheyCome) {
  MapDictionary d;
  // Stops one short of the most; the string on the next line takes the last place, so numbers and
  // strings share one limit.
  for (size_t i = 0; i + 1 < MapDictionary::kMaxVariables; ++i) d.SetVariable(("n" + std::to_string(i)).c_str(), 1);
  d.SetVariable("last", std::string("s"));
  ::testing::internal::CaptureStderr();
  d.SetVariable("one_more", 2.5f);
  d.SetVariable("and_more", std::string("t"));
  // A cap above the dictionary's own limit doesn't raise that limit.
  EXPECT_FALSE(d.SetCounted("counted", 1, MapDictionary::kMaxVariables * 2));
  d.SetVariable(VarSlot("by_slot"), 3);
  d.SetVariable("n0", 7);  // a variable that is there changes still
  d.SetVariable(VarSlot("n1"), 8);
  d.SetVariable("last", std::string("u"));
  // Four new variables were refused, yet there is one message, naming the first. The changes to
  // existing variables add nothing to it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Dictionary: it holds 65536 variables, the most it takes; \"one_more\" and every later new one are not "
            "made\n");
  EXPECT_EQ(d.VariableCount(), MapDictionary::kMaxVariables);
  EXPECT_FALSE(d.IsDefined("one_more"));
  EXPECT_FALSE(d.IsDefined("by_slot"));
  EXPECT_EQ(d.GetVariableI("n1"), 8);
  EXPECT_EQ(d.GetVariableS("and_more"), "");
  EXPECT_EQ(d.GetVariableI("n0"), 7);
  EXPECT_EQ(d.GetVariableS("last"), "u");

  // Read back from a save that holds more, it keeps the first ones.
  MemoryStream s;
  // Writes the stream by hand, as a count and then name, type and value, because a dictionary
  // can't hold the two extra variables to write them itself.
  s.WriteU32(static_cast<uint32_t>(MapDictionary::kMaxVariables + 2));
  for (size_t i = 0; i < MapDictionary::kMaxVariables + 2; ++i) {
    s.WriteStr("v" + std::to_string(i));
    s.WriteU32(kVarInt);
    s.WriteI32(1);
  }
  MapDictionary back;
  ::testing::internal::CaptureStderr();
  // Too many variables is not damage: the read succeeds, drops the surplus and reports it, even
  // though another dictionary has already given its message.
  EXPECT_TRUE(back.FromStream(&s));
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(back.VariableCount(), MapDictionary::kMaxVariables);
}

TEST(FuncDictionary, RegisterComputeUnregister) {
  // Declared before the dictionary, which is given their addresses, so they outlive it.
  Doubler f1, f2;
  MapFuncDictionary d;
  EXPECT_TRUE(d.RegisterFunction("f", &f1));
  // A name that is taken is refused; it has to be unregistered before it can be given to another
  // function.
  EXPECT_FALSE(d.RegisterFunction("f", &f2));
  EXPECT_EQ(d.ComputeFunc("f", 3), znVector2(6, -3));
  EXPECT_EQ(d.ComputeFunc("g", 3), znVector2());
  testing::internal::CaptureStderr();
  d.UnregisterFunction("f");
  d.UnregisterFunction("f");
  // Only the second call prints: the first one found the function and removed it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tried to unregister non-existing function f\n");
  EXPECT_EQ(d.ComputeFunc("f", 3), znVector2());
}

}  // namespace
}  // namespace Zarnith

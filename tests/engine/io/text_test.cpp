/*
 * Checks the text format from both sides through FileSystemOS: literal files go in and typed reads
 * come out, or typed writes go out and are read back. A table runs one token per file and compares
 * either the value or the text of the condition that failed. The later tests keep one stream open
 * over many tokens, so they also show that each read stops where the next can start. They cover
 * the string limit, a full round trip, float rounding against strtof, and a failed write that must
 * leave the old file in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "testutil.h"

using namespace Zarnith;
using namespace iotest;

namespace {

enum class Kind { U8, U32, I32, F32, Str };

struct TokenCase {
  const char* name;
  const char* text;
  Kind kind;
  const char* value;    // the expected value, printed as the test compares it
  const char* failure;  // when set, reading fails with this condition instead
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }
};

std::string ReadAs(ReadStream& s, Kind kind) {
  char buf[64];
  switch (kind) {
    case Kind::U8: return std::to_string(s.ReadU8());
    case Kind::U32: return std::to_string(s.ReadU32());
    case Kind::I32: return std::to_string(s.ReadI32());
    case Kind::F32:
      std::snprintf(buf, sizeof buf, "%.9g", double(s.ReadF32()));
      return buf;
    case Kind::Str: return s.ReadStr();
  }
  return {};
}

class TextTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TextTokenTest, ReadsOrFailsNamingTheCondition) {
  const TokenCase& c = GetParam();
  // The case name doubles as the file name, so it must be unique in the table and valid in a path.
  const std::string file = std::string(c.name) + ".txt";  // cases may run in parallel
  WriteFile(file, c.text);
  FileSystemOS fs;
  std::unique_ptr<ReadStream> s(fs.OpenText(file.c_str()));
  ASSERT_TRUE(s);
  const std::string value = ReadAs(*s, c.kind);
  if (c.failure) {
    EXPECT_STREQ(s->Failure(), c.failure);
    // A failed read yields zero or an empty string, not the part read so far: "256" as u8 gives 0,
    // and "\"abc" gives "".
    EXPECT_EQ(value, c.kind == Kind::Str ? "" : "0");
  } else {
    EXPECT_EQ(s->Failure(), nullptr);
    EXPECT_EQ(value, c.value);
  }
}

// Failures are identified by the wording of the reader's condition, so rewording a check there
// means changing the matching text here.
const char* const kNotDigit = "c >= '0' && c <= '9'";
const char* const kEof = kFailDataEnds;

// The limits come in pairs: 4294967295 is the largest u32 and one more fails, while i32 accepts
// -2147483648 but not 2147483648. A semicolon opens a comment only between tokens, so "; 99\n\r7"
// reads 7 but "7;x" fails at the semicolon. A float needs a digit before the point, and a point
// before an exponent. 1.0e39 fails on its exponent; 9.9e38 passes that check and fails on the
// final value, the float maximum being about 3.4e38. Values too small are no failure: 1.0e-400
// reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TextTokenTest,
    ::testing::Values(
        TokenCase{"U32", " \t\r\n12 ", Kind::U32, "12", nullptr},
        TokenCase{"U32AtEndOfFile", "4294967295", Kind::U32, "4294967295", nullptr},
        TokenCase{"U32Overflow", "4294967296", Kind::U32, nullptr, "value fits in u32"},
        TokenCase{"U32Sign", "-1", Kind::U32, nullptr, kNotDigit},
        TokenCase{"U32CommentBefore", "; 99\n\r7", Kind::U32, "7", nullptr},
        TokenCase{"U32SemicolonInToken", "7;x", Kind::U32, nullptr, kNotDigit},
        TokenCase{"U32OnlyComment", "  ; 5", Kind::U32, nullptr, kEof},
        TokenCase{"Empty", "", Kind::I32, nullptr, kEof},
        TokenCase{"U8Max", "255", Kind::U8, "255", nullptr},
        TokenCase{"U8Above", "256", Kind::U8, nullptr, "res <= 255"},
        TokenCase{"I32Negative", "-7", Kind::I32, "-7", nullptr},
        TokenCase{"I32Min", "-2147483648", Kind::I32, "-2147483648", nullptr},
        TokenCase{"I32Overflow", "2147483648", Kind::I32, nullptr, "value fits in i32"},
        TokenCase{"I32LoneMinus", "- 1", Kind::I32, nullptr, kNotDigit},
        TokenCase{"I32Garbage", "12a", Kind::I32, nullptr, kNotDigit},
        TokenCase{"F32Exponent", "3.5e2", Kind::F32, "350", nullptr},
        TokenCase{"F32TrailingPoint", "1.", Kind::F32, "1", nullptr},
        TokenCase{"F32Negative", "-0.5", Kind::F32, "-0.5", nullptr},
        TokenCase{"F32Integer", "42", Kind::F32, "42", nullptr},
        TokenCase{"F32UpperExponent", "2.5E-1", Kind::F32, "0.25", nullptr},
        TokenCase{"F32CorrectlyRounded", "0.1", Kind::F32, "0.100000001", nullptr},
        TokenCase{"F32Subnormal", "1.0e-39", Kind::F32, "1.00000022e-39", nullptr},
        TokenCase{"F32FarBelowRange", "1.0e-400", Kind::F32, "0", nullptr},
        TokenCase{"F32ExponentTooLarge", "1.0e39", Kind::F32, nullptr, "ex >= -38 && ex <= 38"},
        TokenCase{"F32Overflow", "9.9e38", Kind::F32, nullptr, "value within float range"},
        TokenCase{"F32NoPoint", "1e5", Kind::F32, nullptr, "c == '.'"},
        TokenCase{"F32LeadingPoint", ".5", Kind::F32, nullptr, "have_digits"},
        TokenCase{"F32PlusSign", "+1.5", Kind::F32, "1.5", nullptr},
        TokenCase{"F32TwoSigns", "+-1", Kind::F32, nullptr, "have_digits"},
        TokenCase{"F32SignAlone", "- 1", Kind::F32, nullptr, "have_digits"},
        TokenCase{"F32Comma", "1,5", Kind::F32, nullptr, "c == '.'"},
        TokenCase{"F32EmptyExponent", "1.0e", Kind::F32, nullptr, "have_digits"},
        TokenCase{"F32ExponentGarbage", "1.0e5x", Kind::F32, nullptr, "c <= 32"},
        TokenCase{"F32BadExponentMark", "1.0x5", Kind::F32, nullptr, "c == 'e' || c == 'E'"},
        TokenCase{"StrEscapes", R"( "a\"b\\c")", Kind::Str, "a\"b\\c", nullptr},
        TokenCase{"StrLineBreakInside", "\"a\nb\"", Kind::Str, "a\nb", nullptr},
        TokenCase{"StrEmpty", "\"\"", Kind::Str, "", nullptr},
        TokenCase{"StrNoQuote", "abc", Kind::Str, nullptr, "c == '\"'"},
        TokenCase{"StrUnterminated", "\"abc", Kind::Str, nullptr, kEof},
        TokenCase{"StrEscapeAtEnd", "\"abc\\", Kind::Str, nullptr, kEof}),
    [](const auto& info) { return std::string(info.param.name); });

// Sits on both sides of the limit: 10000 bytes between the quotes are read whole, and 10001 fail
// with an empty result instead of a shortened string.
TEST(TextStream, StringLimitIsTenThousandBytes) {
  FileSystemOS fs;
  WriteFile("long.txt", "\"" + std::string(10000, 'x') + "\" \"" + std::string(10001, 'y') + "\"");
  std::unique_ptr<ReadStream> s(fs.OpenText("long.txt"));
  EXPECT_EQ(s->ReadStr().size(), 10000u);
  EXPECT_EQ(s->ReadStr(), "");
  EXPECT_STREQ(s->Failure(), "cur < 10000");
}

TEST(TextStream, SequenceWithCommentReadsEachValue) {
  FileSystemOS fs;
  // The comment holds a number on purpose: if it did not run to the line break, the i32 read would
  // return -1 instead of -7.
  WriteFile("seq.txt", "12 ; comment -1\n-7\t3.5e2 \"a\\\"b\"");
  std::unique_ptr<ReadStream> s(fs.OpenText("seq.txt"));
  EXPECT_EQ(s->ReadU32(), 12u);
  EXPECT_EQ(s->ReadI32(), -7);
  EXPECT_EQ(s->ReadF32(), 350.0f);
  EXPECT_EQ(s->ReadStr(), "a\"b");
  // A text stream has no size to report and asserts. The death test runs the call in a child
  // process, so this process goes on.
  EXPECT_DEATH(s->GetSize(), Names("!\"not implemented\""));
}

TEST(TextStream, WriterOutputReadsBackExactly) {
  const int32_t ints[] = {0, -1, INT32_MIN, INT32_MAX, 255};
  const uint32_t uints[] = {0, 1, UINT32_MAX};
  // Includes both zeros, the largest magnitude, the smallest normal float and the smallest
  // subnormal, where a lost digit or a flush to zero would show.
  const float floats[] = {0.0f, -0.0f, 0.1f, -3.4028235e38f, 1.17549435e-38f, 1.4e-45f,
                          123456.789f, 1e-20f, 7.0f};
  const std::string strings[] = {"", "plain", "quote\"back\\slash", "line\nbreak\t", "\\\"", "\xff\x01"};
  FileSystemOS fs;
  {
    std::unique_ptr<WriteStream> w(fs.WriteText("rt.txt"));
    for (int32_t v : ints) w->WriteI32(v);
    for (uint32_t v : uints) w->WriteU32(v);
    for (float v : floats) w->WriteF32(v);
    for (const std::string& v : strings) w->WriteStr(v);
    w->WriteU8(200);
    // The writer is closed, and then destroyed with this scope, before the file is opened for
    // reading.
    EXPECT_TRUE(w->Close());
  }
  // Each number is preceded by a space, the first one too; that separator keeps neighbouring
  // tokens apart.
  EXPECT_EQ(ReadFile("rt.txt").substr(0, 5), " 0 -1");
  std::unique_ptr<ReadStream> r(fs.OpenText("rt.txt"));
  // Tokens carry no type, so the reads must follow the order of the writes above.
  for (int32_t v : ints) EXPECT_EQ(r->ReadI32(), v);
  for (uint32_t v : uints) EXPECT_EQ(r->ReadU32(), v);
  for (float v : floats) {
    float got = r->ReadF32();
    // Compares bits because == would accept 0.0 where -0.0 was written.
    EXPECT_EQ(std::memcmp(&got, &v, 4), 0) << v << " read back as " << got;
  }
  for (const std::string& v : strings) EXPECT_EQ(r->ReadStr(), v);
  EXPECT_EQ(r->ReadU8(), 200);
}

// A float token reads as the nearest float, as strtof (the reference) reads it: floats written
// the writer's way, long and short digit strings, and points halfway between two floats.
TEST(TextStream, FloatTokensReadAsStrtofReadsThem) {
  // The fixed seed repeats the same tokens on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(1214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += char('0' + pick(0, 9));
    return d;
  };
  std::vector<std::string> tokens;
  char buf[64];
  for (int i = 0; i < 6000; ++i) {
    // Random bit patterns spread over all exponents, subnormals included; infinities and NaNs are
    // skipped because they have no token.
    uint32_t bits = uint32_t(rng());
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) continue;
    std::snprintf(buf, sizeof buf, "%.8e", double(f));
    tokens.push_back(buf);
  }
  for (int i = 0; i < 6000; ++i) {
    std::string t = pick(0, 2) == 0 ? "-" : pick(0, 4) == 0 ? "+" : "";
    t += digits(pick(1, 12));
    // An exponent is added only after a point, because the reader rejects forms such as "1e5". The
    // digits after the point may be none, as in "1.".
    if (pick(0, 3)) {
      t += "." + digits(pick(0, 24));
      if (pick(0, 1)) t += std::string(pick(0, 1) ? "e" : "E") + (pick(0, 1) ? "-" : "+") + std::to_string(pick(0, 50));
    }
    tokens.push_back(t);
  }
  for (int i = 0; i < 3000; ++i) {
    // The mask clears the sign and the lowest exponent bit, so the exponent can't be all ones and
    // the value is finite and not negative.
    uint32_t bits = uint32_t(rng()) & 0x7F7FFFFFu;
    float a;
    std::memcpy(&a, &bits, 4);
    const float b = std::nextafter(a, INFINITY);
    // The midpoint of two neighbouring floats is exact in double. Printing 21 significant digits
    // puts the token on the tie or a hair to one side, where careless rounding picks the wrong
    // float.
    std::snprintf(buf, sizeof buf, "%.20e", (double(a) + double(b)) / 2);
    tokens.push_back(buf);
  }
  std::vector<std::string> kept;
  std::string text;
  for (const std::string& t : tokens) {
    // Beyond the float range strtof gives infinity, and the read fails (a case of its own).
    if (!std::isfinite(std::strtof(t.c_str(), nullptr))) continue;
    kept.push_back(t);
    text += t + " ";
  }
  FileSystemOS fs;
  WriteFile("floats.txt", text);
  std::unique_ptr<ReadStream> s(fs.OpenText("floats.txt"));
  for (const std::string& t : kept) {
    const float want = std::strtof(t.c_str(), nullptr), got = s->ReadF32();
    ASSERT_EQ(std::memcmp(&got, &want, 4), 0) << t << " read as " << got << ", strtof " << want;
  }
  // Needed besides the comparison: a rejected token also reads as 0 and would match a token whose
  // true value rounds to 0.
  EXPECT_EQ(s->Failure(), nullptr);
}

TEST(TextStream, NonFiniteFloatFailsTheWriteAndKeepsTheOldFile) {
  FileSystemOS fs;
  WriteFile("keep.txt", "old");
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    std::unique_ptr<WriteStream> w(fs.WriteText("keep.txt"));
    w->WriteI32(1);
    w->WriteF32(bad);
    // A valid value after the bad one must not clear the error: Good and Close still report
    // failure.
    w->WriteI32(2);
    EXPECT_FALSE(w->Good());
    EXPECT_FALSE(w->Close());
    EXPECT_EQ(ReadFile("keep.txt"), "old");
    // No temporary file may stay behind, and the target still holds "old", which the next round
    // relies on.
    EXPECT_FALSE(Exists("keep.txt.tmp"));
  }
}

}  // namespace

/*
 * Checks saving and loading of the engine's save data, which goes to profile.dat in the working
 * directory, and the engine's error record. The fixture removes leftovers before and after each
 * test, because the tests share that one file name. Damaged files are made by saving a good one,
 * altering its bytes and loading the result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/engine/engine/engine_doubles.h"

namespace Zarnith {
namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const char* path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class SaveGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both calls may fail because there is nothing to remove, and that is fine. The directory is
    // the one a test puts in the way of the temporary file.
    std::remove("profile.dat");
    rmdir("profile.dat.tmp");
  }
  void TearDown() override { SetUp(); }
  MapDictionary& Dict() { return t.engine->GetSaveData()->GetDict(); }
  TestEngine t;
};

TEST_F(SaveGameTest, RoundTripKeepsEveryVariableType) {
  Dict().SetVariable("n_lives", 3);
  Dict().SetVariable("speed", 2.5f);
  Dict().SetVariable("last", std::string("vision 2"));
  EXPECT_TRUE(t.engine->SaveGame());
  // Emptied first, so the values checked below can only have come from the file.
  Dict().Clear();
  ASSERT_TRUE(t.engine->LoadGame());
  EXPECT_EQ(Dict().GetVariableI("n_lives"), 3);
  EXPECT_EQ(Dict().GetVariableF("speed"), 2.5f);
  EXPECT_EQ(Dict().GetVariableS("last"), "vision 2");
}

TEST_F(SaveGameTest, UnreadableSavesResetTheSaveData) {
  Dict().SetVariable("n_lives", 5);
  t.engine->SaveGame();
  std::string good = ReadFile("profile.dat");
  // Makes sure that the 7-byte and the one-byte-short cases really are cuts of a longer file.
  ASSERT_GT(good.size(), 8u);
  std::string flipped = good;
  // One bit changes and the length stays the same, so only a check of the contents can notice it.
  flipped.back() ^= 0x40;
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    size_t size;
  };
  const Case cases[] = {
      {"missing", nullptr, 0},
      {"empty", "", 0},
      {"shorter than the header", good.data(), 7},
      {"cut short", good.data(), good.size() - 1},
      {"payload changed", flipped.data(), flipped.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("profile.dat");
    // The size is passed along because the saved bytes are binary and may contain zeros.
    if (c.contents) WriteFile("profile.dat", std::string(c.contents, c.size));
    // Set again before each load, to show that a failed load empties the dictionary and does not
    // merely leave it alone.
    Dict().SetVariable("stale", 1);
    EXPECT_FALSE(t.engine->LoadGame());
    EXPECT_FALSE(Dict().IsDefined("stale"));
    EXPECT_FALSE(Dict().IsDefined("n_lives"));
  }
}

TEST_F(SaveGameTest, FailedSaveReportsAndKeepsThePreviousSave) {
  Dict().SetVariable("n_lives", 2);
  t.engine->SaveGame();
  std::string before = ReadFile("profile.dat");
  // The save is written beside the file first; a directory in that place makes it fail.
  ASSERT_EQ(mkdir("profile.dat.tmp", 0700), 0);
  Dict().SetVariable("n_lives", 9);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(t.engine->SaveGame());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SaveGame() failed\n");
  EXPECT_EQ(ReadFile("profile.dat"), before);
}

TEST(ErrorState, KeepsTheFirstErrorUntilCleared) {
  TestEngine t;
  t.engine->SetErrorState(1, nullptr, 3, "first", "on_initgo");
  // Ignored, because an error is already recorded; after ClearErrorState the next one is taken.
  t.engine->SetErrorState(1, nullptr, 4, "second", "on_notify");
  Json::Value v = t.engine->GetErrorState()._serialize();
  EXPECT_EQ(v["code"].asInt(), 1);
  EXPECT_EQ(v["obj_handle"].asInt(), 3);
  EXPECT_EQ(v["message"].asString(), "first");
  EXPECT_EQ(v["event"].asString(), "on_initgo");
  t.engine->ClearErrorState();
  t.engine->SetErrorState(2, nullptr, 4, "second", "on_notify");
  EXPECT_EQ(t.engine->GetErrorState().message, "second");
  EXPECT_EQ(t.engine->GetErrorState().code, 2);
}

// TestEngine passes no save data, so the engine has to supply its own.
TEST(SaveData, EngineWithoutSaveDataMakesAPlainOne) {
  TestEngine t;
  ASSERT_NE(t.engine->GetSaveData(), nullptr);
  EXPECT_EQ(t.engine->GetSaveData()->GetLevelDict(0), nullptr);
}

}  // namespace
}  // namespace Zarnith

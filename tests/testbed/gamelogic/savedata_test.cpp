/*
 * Fills the platformer's save data with known values, sends it through a reset, a save or a load,
 * and compares what comes back. One helper writes the state, a second expects the same state, and
 * a third tells that no vision holds anything, so their values must change together. Memory
 * streams serve first for whole, globals-only and cut payloads; then an engine writes and reads
 * the profile in a scratch folder. Loads that fail are checked as closely as those that succeed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "engine/io/memorystream.h"
#include "testbed/gamelogic/savedata.h"
#include "tests/testbed/gamelogic/save_engine.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

// Globals of every type and a different mark in each vision.
void Fill(WelmioSaveData& sd) {
  MapDictionary& g = sd.GetDict();
  g.SetVariable("n_lives", 5);
  g.SetVariable("levels_cleared", 2);
  g.SetVariable("speed", 2.5f);
  g.SetVariable("who", std::string("welmio"));
  // Values depend on the index, so swapped visions show: vision 2 gets 3 stars, "star2", time 20
  // and note "xx". Vision 0 gets an empty note, which puts an empty string through the round trip
  // too.
  for (uint32_t i = 0; i < WelmioSaveData::kVisionsCount; ++i) {
    IDictionary* v = sd.GetLevelDict(i);
    v->SetVariable("n_stars", static_cast<int32_t>(i + 1));
    v->SetVariable(("star" + std::to_string(i)).c_str(), 1);
    v->SetVariable("time", 10.0f * i);
    v->SetVariable("note", std::string(i, 'x'));
  }
}

void ExpectFilled(WelmioSaveData& sd) {
  MapDictionary& g = sd.GetDict();
  EXPECT_EQ(g.GetVariableI("n_lives"), 5);
  EXPECT_EQ(g.GetVariableI("levels_cleared"), 2);
  EXPECT_EQ(g.GetVariableF("speed"), 2.5f);
  EXPECT_EQ(g.GetVariableS("who"), "welmio");
  for (uint32_t i = 0; i < WelmioSaveData::kVisionsCount; ++i) {
    SCOPED_TRACE(i);
    IDictionary* v = sd.GetLevelDict(i);
    EXPECT_EQ(v->GetVariableI("n_stars"), static_cast<int32_t>(i + 1));
    EXPECT_EQ(v->GetVariableI(("star" + std::to_string(i)).c_str()), 1);
    // The next vision's star must be missing here, wrapping round at three visions: vision 2 is
    // asked for "star0". Marks merged from two visions would pass the checks above but not this
    // one.
    EXPECT_FALSE(v->IsDefined(("star" + std::to_string((i + 1) % 3)).c_str()));
    EXPECT_EQ(v->GetVariableF("time"), 10.0f * i);
    EXPECT_EQ(v->GetVariableS("note"), std::string(i, 'x'));
  }
}

bool VisionsEmpty(WelmioSaveData& sd) {
  for (uint32_t i = 0; i < WelmioSaveData::kVisionsCount; ++i) {
    MemoryStream s;
    // Written out rather than asked by name, so that a leftover variable is found whatever it is
    // called.
    sd.GetLevelDict(i)->ToStream(&s);
    if (s.GetSize() != 4) return false;  // a count of 0 and nothing else
  }
  return true;
}

TEST(WelmioSaveData, ResetStartsAFreshGame) {
  WelmioSaveData sd;
  Fill(sd);
  sd.Reset();
  EXPECT_EQ(sd.GetDict().GetVariableI("n_lives"), 3);
  // Reads 0 although the variable is undefined, as the next line shows: a reset removes it instead
  // of storing a 0.
  EXPECT_EQ(sd.GetDict().GetVariableI("levels_cleared"), 0);
  EXPECT_FALSE(sd.GetDict().IsDefined("levels_cleared"));
  EXPECT_TRUE(VisionsEmpty(sd));
}

TEST(WelmioSaveData, VisionDictionariesByIndex) {
  WelmioSaveData sd;
  EXPECT_NE(sd.GetLevelDict(0), sd.GetLevelDict(1));
  EXPECT_NE(sd.GetLevelDict(1), sd.GetLevelDict(2));
  EXPECT_NE(sd.GetLevelDict(2), nullptr);
  EXPECT_NE(sd.GetLevelDict(2), &sd.GetDict());
  // 3 is the first index past the last vision, and 0xFFFFFFFF is what -1 becomes as an unsigned
  // index.
  for (uint32_t bad : {3u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(sd.GetLevelDict(bad), nullptr) << bad;
}

// Payloads as they reach Load: the engine's container hands over a memory stream.
TEST(WelmioSaveData, LoadsWhatItSavedAndTheGlobalsOnlyForm) {
  WelmioSaveData written;
  Fill(written);
  MemoryStream full;
  written.Save(&full);
  MemoryStream globals_only;
  // The qualified name calls the base class's Save, which writes the globals without the visions.
  written.SaveData::Save(&globals_only);
  // The globals and the first vision, the rest cut off.
  MemoryStream cut;
  written.GetDict().ToStream(&cut);
  written.GetLevelDict(0)->ToStream(&cut);

  {
    SCOPED_TRACE("full");
    WelmioSaveData sd;
    full.ResetReader();
    ASSERT_TRUE(sd.Load(&full));
    ExpectFilled(sd);
  }
  {
    SCOPED_TRACE("globals only");
    WelmioSaveData sd;
    Fill(sd);  // stale visions must not survive
    globals_only.ResetReader();
    ASSERT_TRUE(sd.Load(&globals_only));
    EXPECT_EQ(sd.GetDict().GetVariableI("n_lives"), 5);
    EXPECT_EQ(sd.GetDict().GetVariableS("who"), "welmio");
    EXPECT_TRUE(VisionsEmpty(sd));
  }
  {
    SCOPED_TRACE("cut short");
    WelmioSaveData sd;
    cut.ResetReader();
    EXPECT_FALSE(sd.Load(&cut));
    // The globals in this stream are whole, yet they must not stay behind when a later part fails
    // to load.
    EXPECT_FALSE(sd.GetDict().IsDefined("n_lives"));
    EXPECT_TRUE(VisionsEmpty(sd));
  }
}

// Through the engine's save game: "*profile.dat" in the working directory, written beside the
// file and moved into place.
TEST(WelmioSaveData, RoundTripThroughTheProfile) {
  ScratchDir scratch;
  SaveEngine save;
  WelmioSaveData* sd = save.sd;
  Engine& engine = *save.engine;
  Fill(*sd);
  ASSERT_TRUE(engine.SaveGame());
  EXPECT_TRUE(std::filesystem::exists("profile.dat"));
  EXPECT_FALSE(std::filesystem::exists("profile.dat.tmp"));
  // Clears the values in memory, so that those found afterwards can only come from the file.
  sd->Reset();
  ASSERT_TRUE(engine.LoadGame());
  ExpectFilled(*sd);

  // A damaged profile starts a fresh game.
  std::filesystem::resize_file("profile.dat", std::filesystem::file_size("profile.dat") - 3);
  EXPECT_FALSE(engine.LoadGame());
  // The good load above left 5 lives here, so 3 shows that the failed load reset the data rather
  // than leaving it alone.
  EXPECT_EQ(sd->GetDict().GetVariableI("n_lives"), 3);
  EXPECT_TRUE(VisionsEmpty(*sd));
}

}  // namespace
}  // namespace Zarnith

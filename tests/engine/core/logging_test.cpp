#include "engine/core/logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/check.h"
#include "engine/core/message.h"

using Zarnith::Logger;

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Logger, SilentLoggerLeavesEarlierLogAlone) {
  { std::ofstream("zarnith.log") << "earlier run\n"; }
  {
    Logger log;  // starts at level 0
    log.Write("ENGINE", "dropped %d", 1);
  }
  EXPECT_EQ(ReadFile("zarnith.log"), "earlier run\n");
}

TEST(Logger, WritesTaggedLinesFlushedAtOnce) {
  Logger log;
  log.level = 1;
  log.Write("ENGINE", "Loaded level '%s' (%d)", "a", 7);
  log.Write("RESMGR", "second");
  // Read while the logger still holds the file open: every line is already flushed.
  EXPECT_EQ(ReadFile("zarnith.log"), "ENGINE: Loaded level 'a' (7)\nRESMGR: second\n");
}

// Names in a line may come from a level file: they stay within the line, and a long one is cut.
TEST(Logger, NamesStayWithinTheirLine) {
  Logger log;
  log.level = 1;
  log.Write("RESMGR", "Query resource %s (class %d)", "a.png\nENGINE: forged\x1b[2J", 3);
  log.Write("RESMGR", "Query resource %s", std::string(3 * Zarnith::kLineShown, 'n').c_str());
  EXPECT_EQ(ReadFile("zarnith.log"), "RESMGR: Query resource a.png\\nENGINE: forged\\x1b[2J (class 3)\n"
                                     "RESMGR: Query resource " +
                                         std::string(Zarnith::kLineShown - 15, 'n') + "...[cut at byte " +
                                         std::to_string(Zarnith::kLineShown) + "]\n");
}

TEST(Logger, UncreatableFileDropsLines) {
  // A directory in the log's place makes fopen fail, even for root.
  ASSERT_EQ(mkdir("blocked", 0755), 0);
  ASSERT_EQ(chdir("blocked"), 0);
  ASSERT_EQ(mkdir("zarnith.log", 0755), 0);
  {
    Logger log;
    log.level = 1;
    log.Write("ENGINE", "nowhere to go");
    EXPECT_EQ(log.GetFile(), nullptr);
    EXPECT_TRUE(log.opened);
  }
  ASSERT_EQ(rmdir("zarnith.log"), 0);
  ASSERT_EQ(chdir(".."), 0);
  ASSERT_EQ(rmdir("blocked"), 0);
}

TEST(CheckDeathTest, NamesTheFailedCondition) {
  int answer = 41;
  EXPECT_DEATH(ZN_CHECK(answer == 42), "Assertion failed: answer == 42");
  EXPECT_DEATH(ZN_CHECK_MSG(answer > 100, "answer is large"), "answer is large");
}

}  // namespace

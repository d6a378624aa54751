/*
 * Keeps the level guide honest by running the examples in its table of refusals through the level
 * compiler's reader and checker. Each table row supplies an example and the message it should
 * cause; the example is wrapped into a small level source, and one of the resulting lines must
 * contain that message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "tests/tools/levelc/game_types.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {
namespace {

// The code spans of a line of Markdown.
std::vector<std::string> CodeSpans(const std::string& line) {
  // Text after an unpaired backtick is dropped; "a `b` c `d" yields just "b".
  std::vector<std::string> out;
  for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
    size_t close = line.find('`', open + 1);
    if (close == std::string::npos) break;
    out.push_back(line.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return out;
}

// The guide's table of refusals: each example, compiled with the build's data, gets the line
// the table shows.
TEST(Guide, EveryRefusalItShowsIsARefusal) {
  std::ifstream f(std::string(ZN_TEST_SOURCE_DIR) + "/docs/levels.md");
  const std::string doc((std::istreambuf_iterator<char>(f)), {});
  const size_t begin = doc.find("<!-- refusals -->"), end = doc.find("<!-- /refusals -->");
  // An unreadable guide leaves doc empty and both positions npos, which stops the test here.
  ASSERT_LT(begin, end);
  std::istringstream table(doc.substr(begin, end - begin));
  LevelChecker checker(GameTypes(), ZN_TEST_BINARY_DIR);
  int rows = 0;
  for (std::string row; std::getline(table, row);) {
    const std::vector<std::string> spans = CodeSpans(row);
    // Skips prose, and table lines without two code spans, such as a separator.
    if (row.rfind("| ", 0) != 0 || spans.size() < 2) continue;
    ++rows;
    // Counted from the end, so a row may hold other code spans before these two.
    const std::string example = spans[spans.size() - 2], says = spans.back();
    SCOPED_TRACE(example);
    // An example starting with a brace is an object to put in a layer; otherwise it is a member of
    // the source's top level.
    const bool objects = example[0] == '{';
    Json::Value src;
    ASSERT_TRUE(JsonFromText(objects ? R"({"layers": [{"name": "play", "objects": [)" + example + "]}]}"
                                     : "{" + example + R"(, "layers": [{"name": "play"}]})",
                             src));
    LevelFileBody body;
    std::string err;
    std::vector<std::string> lines;
    // A source that cannot be read gives one error and never reaches the checker.
    if (!ReadLevelSource(src, body, err))
      lines.push_back(err);
    else
      lines = checker.Check(src, "garden.json");
    ASSERT_FALSE(lines.empty());
    bool found = false;
    // For an object, the same line must also name the file and layer.
    for (const std::string& line : lines)
      found = found || (line.find(says) != std::string::npos &&
                        (!objects || line.rfind("garden.json: layer \"play\", ", 0) == 0));
    EXPECT_TRUE(found) << lines[0] << "\nwanted: " << says;
  }
  // Guards against passing with few or no rows recognised.
  EXPECT_GE(rows, 15);
}

}  // namespace
}  // namespace Zarnith

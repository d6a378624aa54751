#pragma once
#include <string>

namespace Zarnith {

// The tests of one program run in parallel in one directory; each makes its files in a
// directory of its own, named after the test, while this object lives.
class TestDir {
 public:
  TestDir();
  ~TestDir();

 private:
  std::string previous;
};

}  // namespace Zarnith

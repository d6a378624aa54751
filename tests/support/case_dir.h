#pragma once
#include <string>

namespace Zarnith {

// While it lives, the test works in a fresh directory of its own, named after the test, so a
// case can run alone or beside the others of its program without meeting their files.
class CaseDirectory {
 public:
  CaseDirectory();
  ~CaseDirectory();
  CaseDirectory(const CaseDirectory&) = delete;
  CaseDirectory& operator=(const CaseDirectory&) = delete;

 private:
  std::string previous;
};

}  // namespace Zarnith

#pragma once
// Lua 5.2's patterns over a byte string, matched by the engine so that the work can be counted:
// the same matches, captures and error messages as the interpreter's own string library, with a
// step counter that a budget can stop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zarnith {

// Where a match gets its steps from. The matcher reports the steps it has taken every few
// thousand steps and once more when asked to settle; an answer of false stops it.
class PatternBudget {
 public:
  virtual bool Spend(uint64_t steps) = 0;

 protected:
  ~PatternBudget() = default;
};

enum class PatternResult {
  kMatch,
  kNoMatch,
  kError,    // the pattern is malformed where the match reached it: error() says how
  kStopped,  // the budget ran out
};

// A capture's length while it is open, and the length of a position capture "()".
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;

struct PatternCapture {
  size_t start;
  ptrdiff_t length;
};

// One pattern against one subject; both must outlive it. Neither is copied.
class PatternMatcher {
 public:
  static constexpr int kMaxCaptures = 32;
  // The deepest the matcher goes into the pattern (each capture and each repeated item that
  // matched is a level); deeper is the error "pattern too complex".
  static constexpr int kMaxDepth = 200;

  // `budget` may be null: nothing is counted against anything then.
  PatternMatcher(std::string_view subject, std::string_view pattern, PatternBudget* budget);
  PatternMatcher(const PatternMatcher&) = delete;
  PatternMatcher& operator=(const PatternMatcher&) = delete;

  // Tries each start from `from` (a 0-based offset, at most the subject's size) to the end of
  // the subject until one matches; with `anchored`, `from` only. The pattern's leading '^' is
  // the caller's business: it is an ordinary character here.
  PatternResult Find(size_t from, bool anchored);

  // The last match: [start, end) of the subject, and its captures.
  size_t start() const { return start_; }
  size_t end() const { return end_; }
  int captures() const { return level_; }
  const PatternCapture& capture(int i) const { return capture_[i]; }
  const std::string& error() const { return error_; }

  // Work done for the match outside it (copying its results), reported with the next steps.
  void Count(uint64_t steps) { steps_ += steps; }
  // Reports the steps not yet reported; false when the budget has run out.
  bool Settle();
  uint64_t steps() const { return steps_; }

  // The plain search of string.find: the first `needle` in `haystack` at or after `from`, or
  // npos. Its work is counted against `budget` too (false in `stopped` when it ran out).
  static size_t FindPlain(std::string_view haystack, std::string_view needle, size_t from,
                          PatternBudget* budget, bool* stopped);

 private:
  // One element of the pattern, read from its text where the match first reaches it, so that
  // a fault further on is told only if the match gets there (as Lua tells it).
  struct Item {
    enum Kind : uint8_t { kSingle, kOpen, kPosition, kClose, kEnd, kBalance, kFrontier, kBackReference };
    enum Single : uint8_t { kLiteral, kAny, kClass, kZero, kSet };
    Kind kind;
    Single single;         // kSingle: what kind of class
    unsigned char repeat;  // kSingle: 0, or '*', '+', '-', '?'
    bool complement;       // kClass, kZero: the class letter is upper case
    unsigned char c;       // kLiteral: the character; kBalance: the opening; kBackReference: the digit
    unsigned char close;   // kBalance: the closing character
    uint16_t mask;         // kClass: the classification bits
    size_t set_first;      // kSet, kFrontier: the set's text lies in [set_first, set_close)
    size_t set_close;
    size_t next;           // where the next item starts
  };
  struct Abort {};
  // The items of a pattern this short are read once; further ones are kept in as many slots,
  // by their place in the pattern, and read again when another item took their slot.
  static constexpr size_t kKeptItems = 64;

  // The item at `at`: a kept one, or a copy in `scratch`.
  const Item& Get(size_t at, Item* scratch) {
    if (at < kKeptItems && (kept_ >> at & 1)) return kept_items_[at];
    return GetRead(at, scratch);
  }
  // Get for an item not kept yet, or past the kept ones.
  const Item& GetRead(size_t at, Item* scratch);
  // Decodes the item at `at`, counting the work.
  void Read(size_t at, Item* item);
  void Decode(size_t at, Item* item) const;
  void DecodeSingle(size_t at, size_t end, Item* item) const;
  size_t SetEnd(size_t open) const;
  bool MatchesClass(unsigned char c, unsigned char cls) const;
  bool MatchesSet(unsigned char c, size_t first, size_t close) const;
  // A set is read from end to end at every look: the longer, the more steps it costs.
  __attribute__((always_inline)) bool MatchesSingle(unsigned char c, const Item& item) {
    switch (item.single) {
      case Item::kLiteral: return c == item.c;
      case Item::kAny: return true;
      case Item::kClass: return ((classes_[c] & item.mask) != 0) != item.complement;
      case Item::kZero: return (c == 0) != item.complement;
      case Item::kSet: return MatchesCountedSet(c, item.set_first, item.set_close);
    }
    return false;
  }
  __attribute__((noinline)) bool MatchesCountedSet(unsigned char c, size_t first, size_t close);
  __attribute__((always_inline)) bool MatchesAt(size_t at, const Item& item) {
    return at < size_ && MatchesSingle(subject_[at], item);
  }

  size_t Match(size_t at, size_t item);
  size_t Continue(size_t at, size_t item);
  size_t Greedy(size_t at, const Item& item);
  size_t Lazy(size_t at, const Item& item);
  size_t Balanced(size_t at, const Item& item);
  size_t BackReference(size_t at, int digit);
  size_t OpenCapture(size_t at, size_t next, bool position);
  size_t CloseCapture(size_t at, size_t next);

  [[noreturn]] void Fail(std::string message) const;
  void Step(uint64_t n = 1) {
    steps_ += n;
    if (steps_ >= next_report_) Report();
  }
  void Report();

  const unsigned char* subject_;
  size_t size_;
  const unsigned char* pattern_;
  size_t pattern_size_;
  PatternBudget* budget_;

  uint64_t steps_ = 0;
  uint64_t reported_ = 0;
  uint64_t next_report_;
  // glibc's classification table for the current locale: what isalpha() and the others read.
  const unsigned short* classes_ = nullptr;
  int depth_ = 0;
  int level_ = 0;
  PatternCapture capture_[kMaxCaptures];
  size_t start_ = 0, end_ = 0;
  mutable std::string error_;
  uint64_t kept_ = 0;  // bit i: kept_items_[i] has been read
  Item kept_items_[kKeptItems];
  uint64_t slotted_ = 0;  // bit i: slot_items_[i] holds the item at slot_at_[i]
  size_t slot_at_[kKeptItems];
  Item slot_items_[kKeptItems];
};

}  // namespace Zarnith

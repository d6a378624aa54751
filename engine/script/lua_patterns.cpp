#include "engine/script/lua_patterns.h"

#include <ctype.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Zarnith {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// The budget hears of the steps this often: rarely enough to cost nothing, often enough that
// a stop comes well within a millisecond. A step is about the same work whatever it does: one
// character tried against an item, or this many bytes of a set or of the pattern read.
constexpr uint64_t kReportEvery = 4096;
constexpr size_t kPatternBytesPerStep = 16;

bool IsRepeat(unsigned char c) { return c == '*' || c == '+' || c == '-' || c == '?'; }

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// The classification bits of a class letter ("%a" and the others; upper case is the
// complement, which the caller sees to), or 0 for a letter that names no class.
uint16_t ClassMask(unsigned char letter) {
  switch (IsUpper(letter) ? letter + ('a' - 'A') : letter) {
    case 'a': return _ISalpha;
    case 'c': return _IScntrl;
    case 'd': return _ISdigit;
    case 'g': return _ISgraph;
    case 'l': return _ISlower;
    case 'p': return _ISpunct;
    case 's': return _ISspace;
    case 'u': return _ISupper;
    case 'w': return _ISalnum;
    case 'x': return _ISxdigit;
    default: return 0;
  }
}

bool IsZeroClass(unsigned char letter) { return letter == 'z' || letter == 'Z'; }

}  // namespace

PatternMatcher::PatternMatcher(std::string_view subject, std::string_view pattern,
                               PatternBudget* budget)
    : subject_(reinterpret_cast<const unsigned char*>(subject.data())),
      size_(subject.size()),
      pattern_(reinterpret_cast<const unsigned char*>(pattern.data())),
      pattern_size_(pattern.size()),
      budget_(budget),
      next_report_(kReportEvery) {}

void PatternMatcher::Fail(std::string message) const {
  error_ = std::move(message);
  throw Abort{};
}

void PatternMatcher::Report() {
  next_report_ = steps_ + kReportEvery;
  if (!Settle()) {
    error_.clear();
    throw Abort{};
  }
}

bool PatternMatcher::Settle() {
  const uint64_t fresh = steps_ - reported_;
  reported_ = steps_;
  return !budget_ || budget_->Spend(fresh);
}

// ---- reading the pattern --------------------------------------------------------------------

// `open` is at a '['; answers the index just past its closing ']'. The first character of the
// set (after a '^') is always a member, so "[]]" is the set of ']'.
size_t PatternMatcher::SetEnd(size_t open) const {
  size_t at = open + 1;
  if (at < pattern_size_ && pattern_[at] == '^') ++at;
  do {
    if (at >= pattern_size_) Fail("malformed pattern (missing ']')");
    if (pattern_[at++] == '%' && at < pattern_size_) ++at;
  } while (at >= pattern_size_ || pattern_[at] != ']');
  return at + 1;
}

inline void PatternMatcher::Read(size_t at, Item* item) {
  Decode(at, item);
  // Reading a set's text takes as long as the text.
  const size_t length = item->next - at;
  if (length > kPatternBytesPerStep) Step(length / kPatternBytesPerStep);
}

const PatternMatcher::Item& PatternMatcher::GetRead(size_t at, Item* scratch) {
  if (at < kKeptItems) {
    Read(at, &kept_items_[at]);
    kept_ |= uint64_t{1} << at;
    return kept_items_[at];
  }
  // A copy: an item deeper in the match may take the slot while this one is in use.
  const size_t slot = at % kKeptItems;
  const uint64_t bit = uint64_t{1} << slot;
  if (!(slotted_ & bit) || slot_at_[slot] != at) {
    slotted_ &= ~bit;
    Read(at, &slot_items_[slot]);
    slot_at_[slot] = at;
    slotted_ |= bit;
  }
  *scratch = slot_items_[slot];
  return *scratch;
}

void PatternMatcher::Decode(size_t at, Item* item) const {
  const unsigned char c = pattern_[at];
  switch (c) {
    case '(':
      if (at + 1 < pattern_size_ && pattern_[at + 1] == ')') {
        item->kind = Item::kPosition;
        item->next = at + 2;
      } else {
        item->kind = Item::kOpen;
        item->next = at + 1;
      }
      return;
    case ')':
      item->kind = Item::kClose;
      item->next = at + 1;
      return;
    case '$':
      if (at + 1 == pattern_size_) {
        item->kind = Item::kEnd;
        item->next = at + 1;
        return;
      }
      DecodeSingle(at, at + 1, item);
      return;
    case '[':
      DecodeSingle(at, SetEnd(at), item);
      return;
    case '%': {
      if (at + 1 >= pattern_size_) Fail("malformed pattern (ends with '%')");
      const unsigned char what = pattern_[at + 1];
      if (what == 'b') {
        if (at + 3 >= pattern_size_) Fail("malformed pattern (missing arguments to '%b')");
        item->kind = Item::kBalance;
        item->c = pattern_[at + 2];
        item->close = pattern_[at + 3];
        item->next = at + 4;
        return;
      }
      if (what == 'f') {
        if (at + 2 >= pattern_size_ || pattern_[at + 2] != '[')
          Fail("missing '[' after '%f' in pattern");
        item->kind = Item::kFrontier;
        item->next = SetEnd(at + 2);
        item->set_first = at + 3;
        item->set_close = item->next - 1;
        return;
      }
      if (what >= '0' && what <= '9') {
        item->kind = Item::kBackReference;
        item->c = what;
        item->next = at + 2;
        return;
      }
      DecodeSingle(at, at + 2, item);
      return;
    }
    default:
      DecodeSingle(at, at + 1, item);
      return;
  }
}

// A single character class in [at, end), and the repeat after it.
void PatternMatcher::DecodeSingle(size_t at, size_t end, Item* item) const {
  item->kind = Item::kSingle;
  item->repeat = 0;
  const unsigned char c = pattern_[at];
  if (c == '.') {
    item->single = Item::kAny;
  } else if (c == '[') {
    item->single = Item::kSet;
    item->set_first = at + 1;
    item->set_close = end - 1;
  } else if (c == '%') {
    const unsigned char letter = pattern_[at + 1];
    item->mask = ClassMask(letter);
    item->complement = IsUpper(letter);
    if (item->mask) {
      item->single = Item::kClass;
    } else if (IsZeroClass(letter)) {
      item->single = Item::kZero;
    } else {
      // "%." and "%q" alike stand for the character.
      item->single = Item::kLiteral;
      item->c = letter;
    }
  } else {
    item->single = Item::kLiteral;
    item->c = c;
  }
  item->next = end;
  if (end < pattern_size_ && IsRepeat(pattern_[end])) {
    item->repeat = pattern_[end];
    ++item->next;
  }
}

// ---- single characters ----------------------------------------------------------------------

// The classes read the C library's table for the current locale, as isalpha() and the others
// do, so that a script sees the same letters as with the interpreter's own functions.
bool PatternMatcher::MatchesClass(unsigned char c, unsigned char cls) const {
  bool in;
  if (IsZeroClass(cls)) {
    in = c == 0;
  } else if (const uint16_t mask = ClassMask(cls)) {
    in = (classes_[c] & mask) != 0;
  } else {
    return cls == c;  // an escaped character stands for itself
  }
  return IsUpper(cls) ? !in : in;
}

// The set between `first` (just after the '[') and `close` (its ']'). A class is never a
// range's end, and a '-' next to the ']' is a member.
bool PatternMatcher::MatchesSet(unsigned char c, size_t first, size_t close) const {
  bool in = true;
  size_t at = first;
  if (pattern_[at] == '^') {
    in = false;
    ++at;
  }
  for (; at < close; ++at) {
    const unsigned char p = pattern_[at];
    if (p == '%') {
      ++at;
      if (MatchesClass(c, pattern_[at])) return in;
    } else if (at + 2 < close && pattern_[at + 1] == '-') {
      if (p <= c && c <= pattern_[at + 2]) return in;
      at += 2;
    } else if (p == c) {
      return in;
    }
  }
  return !in;
}

bool PatternMatcher::MatchesCountedSet(unsigned char c, size_t first, size_t close) {
  Step((close - first) / kPatternBytesPerStep);
  return MatchesSet(c, first, close);
}

// ---- matching -------------------------------------------------------------------------------

PatternResult PatternMatcher::Find(size_t from, bool anchored) {
  error_.clear();
  // What isalpha() reads; a script may have changed the locale since the last match.
  classes_ = *__ctype_b_loc();
  try {
    size_t at = from;
    // Starts where the first item cannot match are passed over without trying the rest.
    Item first, scratch;
    bool filter = false;
    if (!anchored && pattern_size_ > 0) {
      first = Get(0, &scratch);
      filter = first.kind == Item::kSingle && (first.repeat == 0 || first.repeat == '+');
    }
    for (;;) {
      if (filter) {
        if (first.single == Item::kLiteral) {
          const void* hit = at < size_ ? memchr(subject_ + at, first.c, size_ - at) : nullptr;
          const size_t to = hit ? static_cast<const unsigned char*>(hit) - subject_ : size_;
          Step(1 + (to - at) / 16);
          at = to;
        } else if (first.single == Item::kClass) {
          // A class is looked up a block at a time, the steps counted per block.
          while (at < size_) {
            const size_t from = at, stop = std::min(size_, at + kReportEvery);
            while (at < stop && ((classes_[subject_[at]] & first.mask) != 0) == first.complement) ++at;
            Step(1 + at - from);
            if (at < stop) break;
          }
        } else {
          while (at < size_ && !MatchesSingle(subject_[at], first)) {
            Step();
            ++at;
          }
        }
        if (at >= size_) return PatternResult::kNoMatch;
      }
      level_ = 0;
      const size_t end = Match(at, 0);
      if (end != kNone) {
        start_ = at;
        end_ = end;
        return PatternResult::kMatch;
      }
      if (anchored || at >= size_) return PatternResult::kNoMatch;
      ++at;
    }
  } catch (const Abort&) {
    depth_ = 0;
    return error_.empty() ? PatternResult::kStopped : PatternResult::kError;
  }
}

// Each call is one level deeper into the pattern.
size_t PatternMatcher::Match(size_t at, size_t item) {
  if (depth_ == kMaxDepth) Fail("pattern too complex");
  ++depth_;
  const size_t end = Continue(at, item);
  --depth_;
  return end;
}

// Matches the items from `item` on at `at`; what needs no choice goes on in this loop, and
// every choice to come back to goes a level deeper.
size_t PatternMatcher::Continue(size_t at, size_t item) {
  for (;;) {
    Step();
    if (item == pattern_size_) return at;
    Item scratch;
    const Item& it = Get(item, &scratch);
    switch (it.kind) {
      case Item::kOpen: return OpenCapture(at, it.next, false);
      case Item::kPosition: return OpenCapture(at, it.next, true);
      case Item::kClose: return CloseCapture(at, it.next);
      case Item::kEnd: return at == size_ ? at : kNone;
      case Item::kBalance:
        at = Balanced(at, it);
        if (at == kNone) return kNone;
        break;
      case Item::kFrontier: {
        const unsigned char before = at == 0 ? 0 : subject_[at - 1];
        const unsigned char here = at < size_ ? subject_[at] : 0;
        if (MatchesCountedSet(before, it.set_first, it.set_close) ||
            !MatchesCountedSet(here, it.set_first, it.set_close))
          return kNone;
        break;
      }
      case Item::kBackReference:
        at = BackReference(at, it.c);
        if (at == kNone) return kNone;
        break;
      case Item::kSingle: {
        const bool matched = MatchesAt(at, it);
        switch (it.repeat) {
          case 0:
            if (!matched) return kNone;
            ++at;
            break;
          case '?':
            if (matched) {
              const size_t end = Match(at + 1, it.next);
              if (end != kNone) return end;
            }
            break;
          case '*':
            if (matched) return Greedy(at, it);
            break;
          case '+':
            return matched ? Greedy(at + 1, it) : kNone;
          case '-':
            if (matched) return Lazy(at, it);
            break;
        }
        break;
      }
    }
    item = it.next;
  }
}

// As many as match, then fewer until the rest matches.
size_t PatternMatcher::Greedy(size_t at, const Item& item) {
  size_t count = 0;
  while (MatchesAt(at + count, item)) {
    Step();
    ++count;
  }
  for (;;) {
    const size_t end = Match(at + count, item.next);
    if (end != kNone || count == 0) return end;
    --count;
  }
}

// As few as let the rest match.
size_t PatternMatcher::Lazy(size_t at, const Item& item) {
  for (;;) {
    const size_t end = Match(at, item.next);
    if (end != kNone) return end;
    if (!MatchesAt(at, item)) return kNone;
    ++at;
  }
}

size_t PatternMatcher::Balanced(size_t at, const Item& item) {
  const unsigned char open = item.c, close = item.close;
  if (at >= size_ || subject_[at] != open) return kNone;
  int depth = 1;
  for (size_t i = at + 1; i < size_; ++i) {
    Step();
    const unsigned char c = subject_[i];
    if (c == close) {
      if (--depth == 0) return i + 1;
    } else if (c == open) {
      ++depth;
    }
  }
  return kNone;
}

size_t PatternMatcher::BackReference(size_t at, int digit) {
  const int index = digit - '1';
  if (index < 0 || index >= level_ || capture_[index].length == kCaptureOpen)
    Fail("invalid capture index %" + std::to_string(index + 1));
  const PatternCapture& c = capture_[index];
  // A position capture matches no text.
  if (c.length < 0) return kNone;
  const size_t length = static_cast<size_t>(c.length);
  Step(1 + length / 16);
  if (size_ - at < length || memcmp(subject_ + c.start, subject_ + at, length) != 0) return kNone;
  return at + length;
}

size_t PatternMatcher::OpenCapture(size_t at, size_t next, bool position) {
  if (level_ >= kMaxCaptures) Fail("too many captures");
  capture_[level_] = {at, position ? kCapturePosition : kCaptureOpen};
  ++level_;
  const size_t end = Match(at, next);
  if (end == kNone) --level_;
  return end;
}

size_t PatternMatcher::CloseCapture(size_t at, size_t next) {
  int open = level_ - 1;
  while (open >= 0 && capture_[open].length != kCaptureOpen) --open;
  if (open < 0) Fail("invalid pattern capture");
  capture_[open].length = static_cast<ptrdiff_t>(at - capture_[open].start);
  const size_t end = Match(at, next);
  if (end == kNone) capture_[open].length = kCaptureOpen;
  return end;
}

// ---- plain search ---------------------------------------------------------------------------

size_t PatternMatcher::FindPlain(std::string_view haystack, std::string_view needle, size_t from,
                                 PatternBudget* budget, bool* stopped) {
  *stopped = false;
  if (from > haystack.size()) return kNone;
  if (needle.empty()) return from;
  if (needle.size() > haystack.size() - from) return kNone;
  // memmem takes time linear in the text, so the work is counted once it is done.
  const char* base = haystack.data() + from;
  const void* hit = needle.size() == 1
                        ? memchr(base, needle[0], haystack.size() - from)
                        : memmem(base, haystack.size() - from, needle.data(), needle.size());
  const size_t scanned =
      hit ? static_cast<const char*>(hit) - base + needle.size() : haystack.size() - from;
  if (budget && !budget->Spend(1 + scanned / 16)) {
    *stopped = true;
    return kNone;
  }
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - haystack.data()) : kNone;
}

}  // namespace Zarnith

#pragma once
// Checks that stay in every build. A broken invariant or malformed data that the design
// says "stops the program" goes through these, never through <cassert>.

namespace Zarnith {
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);
}

// Stops the program, naming the condition, when cond is false.
#define ZN_CHECK(cond) \
  ((cond) ? (void)0 : ::Zarnith::CheckFailed(#cond, __FILE__, __LINE__))

// As ZN_CHECK, but names the failure with `text` (for assertions with a fixed wording).
#define ZN_CHECK_MSG(cond, text) \
  ((cond) ? (void)0 : ::Zarnith::CheckFailed((text), __FILE__, __LINE__))

// Unconditional stop.
#define ZN_FAIL(text) ::Zarnith::CheckFailed((text), __FILE__, __LINE__)

#pragma once
// Checks that stay in every build. A broken invariant of our own code goes through these,
// never through <cassert>. What comes from a file is never checked with them: a reader reports
// damaged data as a failure of its own.

namespace Zarnith {
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

// Stops the program over damaged data it cannot go on without (a resource whose fallback is
// damaged too): one line on standard error and in the log, exit code 1.
[[noreturn]] void StopOnDamagedData(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

// Stops the program, naming the condition, when cond is false.
#define ZN_CHECK(cond) \
  ((cond) ? (void)0 : ::Zarnith::CheckFailed(#cond, __FILE__, __LINE__))

// As ZN_CHECK, but names the failure with `text` (for assertions with a fixed wording).
#define ZN_CHECK_MSG(cond, text) \
  ((cond) ? (void)0 : ::Zarnith::CheckFailed((text), __FILE__, __LINE__))

// Unconditional stop.
#define ZN_FAIL(text) ::Zarnith::CheckFailed((text), __FILE__, __LINE__)

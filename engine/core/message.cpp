#include "engine/core/message.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zarnith {

namespace {

thread_local IMessageRoute* route = nullptr;

void Deliver(IMessageRoute* to, const char* text, size_t size) {
  size_t at = 0;
  while (at < size) {
    const void* end = std::memchr(text + at, '\n', size - at);
    const size_t stop = end ? static_cast<const char*>(end) - text : size;
    to->Take(text + at, stop - at);
    at = stop + 1;
  }
}

}  // namespace

IMessageRoute* RouteMessages(IMessageRoute* to) noexcept {
  IMessageRoute* before = route;
  route = to;
  return before;
}

void EngineMessage(const char* format, ...) noexcept {
  char local[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  char* text = local;
  if (n >= static_cast<int>(sizeof local)) {
    // Long lines are rare; without the memory for one the line is cut.
    if (char* heap = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1))) {
      std::vsnprintf(heap, static_cast<size_t>(n) + 1, format, again);
      text = heap;
    }
  }
  va_end(again);
  size_t size = 0;
  if (n > 0) size = text != local ? static_cast<size_t>(n) : std::min(static_cast<size_t>(n), sizeof local - 1);
  if (route)
    Deliver(route, text, size);
  else
    std::fwrite(text, 1, size, stderr);
  if (text != local) std::free(text);
}

}  // namespace Zarnith

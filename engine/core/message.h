#pragma once
// The engine's messages for standard error ("Failed to get named object x"), through one
// function, so that what a caller on this thread is doing can take them over: while a script's
// call into the engine runs, what the engine says is that script's failure, told by its reporter.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace Zarnith {

// Takes the lines of one thread for as long as it is routed there.
class IMessageRoute {
 public:
  // One line, without its end, as it was said (it may hold any byte). Must not throw: it runs
  // in the middle of the engine's work.
  virtual void Take(const char* line, size_t size) noexcept = 0;

 protected:
  ~IMessageRoute() = default;
};

// Routes the calling thread's messages to `route` (null: standard error); answers the route
// before, which the caller puts back. Other threads keep their own.
IMessageRoute* RouteMessages(IMessageRoute* route) noexcept;

// Routes the thread's messages while it lives.
class MessageRouteScope {
 public:
  explicit MessageRouteScope(IMessageRoute* route) noexcept : before_(RouteMessages(route)) {}
  ~MessageRouteScope() { RouteMessages(before_); }
  MessageRouteScope(const MessageRouteScope&) = delete;
  MessageRouteScope& operator=(const MessageRouteScope&) = delete;

 private:
  IMessageRoute* before_;
};

// Formats like printf; one call is one line, whatever the values put in it (the end of line
// the format ends with is dropped). On standard error it is shown Printable, at most
// kLineShown bytes of it.
void EngineMessage(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

// Names and messages come from level files and scripts. What the engine prints of them goes
// through here: `text` with what a terminal would act on escaped (\n, \r, \t, and \xHH for the
// other control characters, DEL and bytes that are not UTF-8 or are its C1 controls), so that it
// stays within its line and the terminal takes it as text; cut after `most` bytes of `text`,
// saying where: "...[cut at byte 256]". Escaping twice changes nothing more.
std::string Printable(std::string_view text, size_t most);
void AppendPrintable(std::string& out, std::string_view text, size_t most);

// What a line of the engine shows of its text at most.
constexpr size_t kLineShown = 2000;

// printf into a string (empty when the format fails).
std::string FormatText(const char* format, va_list args);

}  // namespace Zarnith

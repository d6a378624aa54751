#pragma once
// The engine's messages for standard error ("Failed to get named object x"), through one
// function, so that what a caller on this thread is doing can take them over: while a script's
// call into the engine runs, what the engine says is that script's failure, told by its reporter.
#include <cstddef>

namespace Zarnith {

// Takes the lines of one thread for as long as it is routed there.
class IMessageRoute {
 public:
  // One line, without its end. Must not throw: it runs in the middle of the engine's work.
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

// Formats like printf; each line ending in '\n' (and what is left without one) is one line.
void EngineMessage(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

}  // namespace Zarnith

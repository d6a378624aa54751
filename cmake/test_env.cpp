// Linked into every test program: tests run headless wherever they are started from, and find
// the source and build trees without depending on how CTest passes its environment.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZN_SOURCE_DIR", ZN_TEST_SOURCE_DIR, 0);
    setenv("ZN_BINARY_DIR", ZN_TEST_BINARY_DIR, 0);
  }
} const test_environment;
}  // namespace

// Which build a test program belongs to. The answers come from the program's own build (see
// test_env.cpp), not from the compiled test code, so that one compile of the test code serves
// every build of the checkout: the sanitizer build links the normal build's (ZN_TEST_CODE_FROM).
#pragma once

#include <string>

namespace zn_test_build {
const char* SourceDir();
const char* BinaryDir();
// A file of this build, by its path relative to the build folder.
std::string InBuild(const char* relative);
// Whether the engine is instrumented (AddressSanitizer and UndefinedBehaviorSanitizer).
bool Sanitized();
}  // namespace zn_test_build

#define ZN_TEST_SOURCE_DIR (::zn_test_build::SourceDir())
#define ZN_TEST_BINARY_DIR (::zn_test_build::BinaryDir())
#define ZN_TEST_IN_BUILD(relative) (::zn_test_build::InBuild(relative))

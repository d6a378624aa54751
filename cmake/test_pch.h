// The headers nearly every test file reads, compiled once for all test code of a build.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "cmake/test_build.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

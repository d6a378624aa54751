#include <cstdio>

#include "engine/core/logging.h"
#include "engine/core/system.h"

using namespace Zarnith;

int main(int argc, char** argv) {
  System::ParseArgs(argc, argv);
  logger.level = System::HasArg("log") ? 1 : 0;
  ZN_LOG("ENGINE", "start");
  std::printf("QUORVANDEL: the engine is not assembled yet.\n");
  return 0;
}

// Calls of string.find, match, gmatch and gsub made from arbitrary bytes (subjects, patterns
// from every kind of item or raw bytes, every kind of argument), run by the engine's counted
// functions within a small budget and by Lua's own string library. Every answer must be the
// same; a call that runs out of budget must end with "script ran too long".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/system.h"
#include "engine/script/script.h"
#include "tests/support/pattern_probe.h"
#include "tests/support/reference_lua.h"

using namespace Zarnith;

namespace {

// Small, so that a pattern that backtracks long ends soon; Lua's own would take as long, so
// such calls are not asked of it.
constexpr uint64_t kBudget = 200000;

ReferenceLua* reference = nullptr;

class FuzzChoices : public ProbeChoices {
 public:
  explicit FuzzChoices(FuzzedDataProvider& in) : in_(in) {}
  int Pick(int n) override { return in_.ConsumeIntegralInRange<int>(0, n - 1); }
  std::string Bytes(size_t most) override { return in_.ConsumeRandomLengthString(most); }

 private:
  FuzzedDataProvider& in_;
};

[[noreturn]] void Differ(const ProbeCall& call, const std::string& counted, const std::string& lua) {
  fprintf(stderr, "%s\n  counted: %s\n  Lua:     %s\n", DescribeProbeCall(call).c_str(),
          counted.c_str(), lua.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallLuaApi();
  System::Init(nullptr);
  SetScriptInstructionBudget(kBudget);
  std::string error;
  if (!RunLuaText(kPatternProbeCode, "=probe", &error)) {
    fprintf(stderr, "the probe does not load: %s\n", error.c_str());
    abort();
  }
  reference = new ReferenceLua();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  FuzzChoices choices(in);
  const ProbeCall call = MakeProbeCall(choices);
  const std::string chunk = ProbeCallChunk(call);
  std::string error;
  if (!RunLuaText(chunk, "=probe", &error)) {
    if (error.find("script ran too long") == std::string::npos) Differ(call, error, "(not asked)");
    return 0;
  }
  const std::string counted = ProbeAnswer(System::L);
  const std::string lua = reference->Run(chunk);
  if (counted != lua) Differ(call, counted, lua);
  return 0;
}

// What `znlevelc compile` does to vision 1 tiled side by side (43 objects a tile): read the
// source text, check every object against the game's types and write the level file, in
// memory. 700 tiles are about the 29,000-object level.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"

using namespace Zarnith;

namespace {

// Each tile's objects under names of their own, moved along by the tile's width.
std::string TiledVision1(int tiles) {
  std::ifstream f(ZN_SOURCE_DIR "/data/src/levels/platformer/vision1.json");
  Json::Value src;
  JsonFromText(std::string(std::istreambuf_iterator<char>(f), {}), src);
  for (Json::Value& layer : src["layers"]) {
    Json::Value one = layer["objects"];
    Json::Value all(Json::arrayValue);
    for (int t = 0; t < tiles; ++t) {
      for (Json::Value obj : one) {
        Json::Value& fields = obj["fields"];
        if (fields.isMember("name"))
          fields["name"] = fields["name"].asString() + "_" + std::to_string(t);
        if (fields.isMember("pos")) fields["pos"]["x"] = fields["pos"]["x"].asFloat() + 256.0f * t;
        all.append(obj);
      }
    }
    layer["objects"] = all;
  }
  return JsonToText(src);
}

void BM_CompileTiledVision1(benchmark::State& state) {
  const std::string text = TiledVision1(static_cast<int>(state.range(0)));
  const ObjectTypes types = GameObjectTypes();
  for (auto _ : state) {
    Json::Value src;
    std::string err;
    JsonFromText(text, src, &err);
    benchmark::DoNotOptimize(LevelSourceWarnings(src).size());
    LevelChecker checker(types);
    if (!checker.Check(src, "tiled.json").empty()) state.SkipWithError("the level has problems");
    MemoryStream out;
    if (!CompileLevel(src, &out, err)) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(out.GetSize());
  }
  state.SetItemsProcessed(state.iterations() * 43 * state.range(0));
}
BENCHMARK(BM_CompileTiledVision1)->Arg(70)->Arg(700)->Unit(benchmark::kMillisecond);

}  // namespace

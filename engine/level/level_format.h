#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/dictionary.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"

namespace Zarnith {

class ReadStream;
class WriteStream;

// The level file: the level type (read by whoever opens the file), the version, the layer
// count, the header below, the initial variables, then per layer its display scale, its name
// (from version 8) and its objects up to the type id -1.
constexpr uint32_t kLevelType = 2;
constexpr uint32_t kLevelVersion = 10;       // written; read back to
constexpr uint32_t kOldestLevelVersion = 6;  // the oldest one still read
constexpr int32_t kEndOfObjects = -1;
// The most a level file holds. Each layer is a collision world, a draw list and an object list
// of its own, walked every step and frame, for the dozen bytes the file spends on it; each
// object is what its type makes of it, a few kilobytes at most, for eight bytes or more.
// Shipped levels have three layers and some dozens of objects.
constexpr uint32_t kMaxLayers = 256;
constexpr size_t kMaxObjects = 65536;  // of all layers together

struct LevelGrid {
  znVector2 origin{0, 0};
  float step = 0.5f;
  int32_t period = 5;  // every period-th line is a major one; 0: none is
  bool shown = false;  // not stored
  bool frame_shown = false;
};

struct LevelHeader {
  CameraInfo camera;  // the pixel-snap flag is stored from version 10, the up vector never
  std::string info;
  LevelGrid grid;     // stored from version 7
};

void ReadLevelHeader(ReadStream* s, uint32_t version, LevelHeader& h);
void WriteLevelHeader(WriteStream* s, const LevelHeader& h);

// One object of a layer: type id, then (versions 6 to 8) its instance name, then its JSON.
struct LevelObjectRecord {
  int32_t id = kEndOfObjects;
  std::string name;
  std::string json;
};

struct LevelLayerRecord {
  float disp_scale = 1.0f;
  std::string name;  // "Layer <index>" before version 8
  std::vector<LevelObjectRecord> objects;
};

// Everything of a level file after its layer count.
struct LevelFileBody {
  LevelHeader header;
  MapDictionary init_vars;
  std::vector<LevelLayerRecord> layers;
  // A number of the header, a number variable or a layer's scale that was not finite keeps its
  // default (a variable's is 0); one line each says so.
  std::vector<std::string> kept_defaults;
};

// Reads the body of a file with that many layers. The layers are taken one by one as the
// data holds them, so a damaged count cannot make the reader allocate beyond what the file
// carries; more layers or objects than a level holds are refused before they are read. "" on
// success, else what is damaged.
std::string ReadLevelBody(ReadStream* s, uint32_t version, uint32_t n_layers,
                          LevelFileBody& body);

}  // namespace Zarnith

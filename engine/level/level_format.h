#pragma once
#include <cstdint>
#include <string>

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

// Whether the stream is large enough to hold that many layers: a damaged count must not
// make the reader allocate without bound.
bool PlausibleLayerCount(ReadStream* s, uint32_t n_layers);

// One object of a layer: type id, then (versions 6 to 8) its instance name, then its JSON.
struct LevelObjectRecord {
  int32_t id = kEndOfObjects;
  std::string name;
  std::string json;
};

// Reads the next record of a layer; false when the stream ends first (a damaged file).
// A record with id kEndOfObjects closes the layer.
bool ReadLevelObject(ReadStream* s, uint32_t version, LevelObjectRecord& rec);

}  // namespace Zarnith

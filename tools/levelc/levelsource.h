#pragma once
// The readable level source and the binary level file.
//
// Source (JSON; every member optional):
//   {"info": "free text",
//    "camera": {"x", "y", "size", "aspect", "fov", "depth_near", "depth_far", "z_far",
//               "z_near", "perspective", "pixel_snap"},
//    "grid": {"origin": {"x", "y"}, "step", "period", "frame_shown"},
//    "variables": [{"name", "vtype", "val"}...]   (the dictionary's JSON records),
//    "layers": [{"name", "scale", "objects": [{"id": type id, "fields": {...}}...]}...]}
// An object's "fields" are its JSON text as the level file holds it; an object whose text is
// not JSON keeps it as the string "text" instead.
#include <json/json.h>

#include <string>
#include <vector>

#include "engine/level/level_format.h"

namespace Zarnith {

class ReadStream;
class WriteStream;

// The source as the level file will hold it: each object's record carries the JSON text the
// engine loads. False with the reason in err on a malformed source.
bool ReadLevelSource(const Json::Value& src, LevelFileBody& out, std::string& err);
// The newest file version, level type included.
void WriteLevelFile(const LevelFileBody& level, WriteStream* out);

// Both in one. False with the reason in err on a malformed source; nothing should then be
// kept of what was written.
bool CompileLevel(const Json::Value& src, WriteStream* out, std::string& err);

// Objects that compile but will not behave as their author most likely meant, one line each
// ("layers[0].objects[2]: ..."). The level writer leaves out fields at their default, so a
// field whose default surprises is best written out in the source.
std::vector<std::string> LevelSourceWarnings(const Json::Value& src);

// Reads a whole level file (level type first), any version read by the engine, into the
// source form. False with the reason in err on anything else or on a damaged file.
bool DumpLevel(ReadStream* in, Json::Value& src, std::string& err);

// The source as indented text, floats with all the digits they need to come back unchanged.
std::string LevelSourceText(const Json::Value& src);

}  // namespace Zarnith

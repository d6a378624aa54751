/*
 * Reads and writes colours as single bytes on a stream, and turns a colour into one packed ARGB
 * unsigned integer for JSON and back.
 */
#include <json/json.h>

#include "engine/io/stream.h"
#include "engine/render/color.h"

namespace Zarnith {

VIColor ReadColor(ReadStream* s) {
  uint8_t r = s->ReadU8();
  uint8_t g = s->ReadU8();
  uint8_t b = s->ReadU8();
  return VIColorRGB(r, g, b);
}

VIColor ReadColorA(ReadStream* s) {
  // Alpha comes first in the stream, ahead of the three colour bytes.
  uint8_t a = s->ReadU8();
  VIColor c = ReadColor(s);
  c.a = a;
  return c;
}

void WriteColor(WriteStream* s, VIColor c) {
  s->WriteU8(c.r);
  s->WriteU8(c.g);
  s->WriteU8(c.b);
}

Json::Value serializeJson(VIColor c) { return Json::Value(Json::UInt(c.ToARGB())); }

bool deserializeJson(VIColor& c, const Json::Value& v) {
  if (!v.isUInt()) return false;
  c = VIColor::FromARGB(v.asUInt());
  return true;
}

}  // namespace Zarnith

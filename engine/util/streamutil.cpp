/*
 * Builds vectors and boxes from single float reads and writes, and booleans from one byte. Where a
 * type has both a reader and a writer, their component order must stay the same, or stored values
 * come back swapped.
 */
#include "engine/util/streamutil.h"

namespace Zarnith {

bool ReadBool(ReadStream* s) { return s->ReadU8() != 0; }

void WriteBool(WriteStream* s, bool b) { s->WriteU8(b ? 1 : 0); }

znVector2 ReadVect2(ReadStream* s) {
  znVector2 v;
  // Separate statements fix the read order, which two arguments of one function call would leave
  // open.
  v.x = s->ReadF32();
  v.y = s->ReadF32();
  return v;
}

void WriteVect2(WriteStream* s, const znVector2& v) {
  s->WriteF32(v.x);
  s->WriteF32(v.y);
}

znVector3 ReadVect3(ReadStream* s) {
  znVector3 v;
  v.x = s->ReadF32();
  v.y = s->ReadF32();
  v.z = s->ReadF32();
  return v;
}

AABB2 ReadAABB2(ReadStream* s) {
  AABB2 box;
  box.min = ReadVect2(s);
  box.max = ReadVect2(s);
  return box;
}

void WriteAABB2(WriteStream* s, const AABB2& box) {
  WriteVect2(s, box.min);
  WriteVect2(s, box.max);
}

}  // namespace Zarnith

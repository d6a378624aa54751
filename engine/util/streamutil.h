/*
 * Declares functions that each move one small value between memory and a stream the caller passes
 * in; boxes are stored as min, then max.
 */
#pragma once
// Small values in the stream encodings.
#include "engine/io/stream.h"
#include "engine/math/aabb.h"
#include "engine/math/vector.h"

namespace Zarnith {

bool ReadBool(ReadStream* s);
void WriteBool(WriteStream* s, bool b);
znVector2 ReadVect2(ReadStream* s);
void WriteVect2(WriteStream* s, const znVector2& v);
znVector3 ReadVect3(ReadStream* s);
AABB2 ReadAABB2(ReadStream* s);
void WriteAABB2(WriteStream* s, const AABB2& box);

}  // namespace Zarnith

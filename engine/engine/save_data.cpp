/*
 * Passes each call on to the dictionary; unless a game overrides GetLevelDict, levels have none.
 */
#include "engine/engine/save_data.h"

namespace Zarnith {

void SaveData::Save(WriteStream* s) { dict.ToStream(s); }
bool SaveData::Load(ReadStream* s) { return dict.FromStream(s); }
void SaveData::Reset() { dict.Clear(); }
IDictionary* SaveData::GetLevelDict(uint32_t) { return nullptr; }

}  // namespace Zarnith

#include "testbed/gamelogic/savedata.h"

#include "engine/data/streamend.h"
#include "testbed/basicgameobjects/var_names.h"

namespace Zarnith {

void WelmioSaveData::Save(WriteStream* s) {
  SaveData::Save(s);
  for (const MapDictionary& v : visions_) v.ToStream(s);
}

bool WelmioSaveData::Load(ReadStream* s) {
  for (MapDictionary& v : visions_) v.Clear();
  if (!SaveData::Load(s)) return false;
  if (StreamExhausted(s)) return true;  // the globals-only form
  for (MapDictionary& v : visions_) {
    // A record that is not there at all is a payload cut short, not an empty dictionary.
    if (StreamExhausted(s) || !v.FromStream(s)) {
      dict.Clear();
      for (MapDictionary& cleared : visions_) cleared.Clear();
      return false;
    }
  }
  return true;
}

void WelmioSaveData::Reset() {
  SaveData::Reset();
  for (MapDictionary& v : visions_) v.Clear();
  dict.SetVariable(VarName::kLives, kStartLives);
}

IDictionary* WelmioSaveData::GetLevelDict(uint32_t level) {
  return level < kVisionsCount ? &visions_[level] : nullptr;
}

}  // namespace Zarnith

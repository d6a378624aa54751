#pragma once
#include <cstdint>

#include "engine/data/dictionary.h"

namespace Zarnith {

class ReadStream;
class WriteStream;

// A game's save payload: one dictionary. Games derive from it for more.
class SaveData {
 public:
  virtual ~SaveData() = default;
  virtual void Save(WriteStream* s);
  // False on a damaged payload; the dictionary is then empty.
  virtual bool Load(ReadStream* s);
  virtual void Reset();
  // The dictionary kept for one level, or null when the game keeps none.
  virtual IDictionary* GetLevelDict(uint32_t level);

  MapDictionary& GetDict() { return dict; }

 protected:
  MapDictionary dict;
};

}  // namespace Zarnith

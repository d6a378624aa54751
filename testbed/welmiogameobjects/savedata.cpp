/*
 * Starts a save afresh: the base reset, then the starting lives.
 */
#include "testbed/welmiogameobjects/savedata.h"

namespace Zarnith {

void WelmioSaveData::Reset() {
  SaveData::Reset();
  dict.SetVariable("n_lives", kStartLives);
}

}  // namespace Zarnith

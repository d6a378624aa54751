#pragma once
// An engine that keeps the platformer's save data as the program's does, in "profile.dat" of the
// working folder; its drawing, keys and sound are doubles.
#include <memory>

#include "engine/engine/engine.h"
#include "testbed/gamelogic/savedata.h"
#include "tests/engine/engine/engine_doubles.h"

namespace Zarnith {

struct SaveEngine {
  SaveEngine() : sd(new WelmioSaveData) {
    EngineInitInfo info;
    info.use_package = false;
    info.save_data = sd;
    engine = std::make_unique<Engine>(info);
    engine->Assemble(new FileSystemOS, new FlakyRenderer, new KeyInput, new SoundEngineNone);
  }

  WelmioSaveData* sd;  // owned by the engine
  std::unique_ptr<Engine> engine;
};

}  // namespace Zarnith

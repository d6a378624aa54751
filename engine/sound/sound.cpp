/*
 * Maps the two sound resource classes to the engine's load modes, refusing others with null, and
 * gives silent groups one static address as their channel handle.
 */
#include "engine/sound/sound.h"

namespace Zarnith {

ZNResource* SoundResourceLoader::LoadResource(const char* name, ZNResourceClass res_class, FileSystem*) {
  switch (res_class) {
    case ZNRESCLASS_SOUND_SAMPLE: return engine->LoadResource(name, kSoundLoadSample);
    case ZNRESCLASS_SOUND_STREAM: return engine->LoadResource(name, kSoundLoadStream);
    default: return nullptr;
  }
}

void* SoundChannelGroupNone::Play(uint32_t, bool, float, float) {
  static char silent_channel;
  return &silent_channel;
}

}  // namespace Zarnith

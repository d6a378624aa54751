#pragma once
#include <string>
#include <vector>

#include "engine/data/dictionary.h"
#include "engine/io/memorystream.h"

namespace Zarnith {

struct FileObject {
  int id;
  std::string name;  // stored apart from the JSON before version 9
  std::string json;
};

// A level file after its level type, written value by value the way each version lays it out.
inline void WriteFileTo(WriteStream* s, uint32_t version,
                        const std::vector<std::vector<FileObject>>& layers) {
  s->WriteU32(version);
  s->WriteU32(static_cast<uint32_t>(layers.size()));
  for (float f : {3.0f, 4.0f, 30.0f, 1.5f, 60.0f, 0.1f, 0.9f, 200.0f, 5.0f}) s->WriteF32(f);
  s->WriteU8(1);                     // perspective
  if (version == 10) s->WriteU8(1);  // pixel snap
  s->WriteStr("info text");
  if (version != 6) {
    s->WriteF32(2);
    s->WriteF32(-2);
    s->WriteF32(0.25f);  // read as 1
    s->WriteI32(4);
    s->WriteU8(1);
  }
  MapDictionary vars;
  vars.SetVariable("lives", 3);
  vars.ToStream(s);
  for (size_t i = 0; i < layers.size(); ++i) {
    s->WriteF32(0.5f * static_cast<float>(i + 1));
    if (version >= 8) s->WriteStr("L" + std::to_string(i));
    for (const FileObject& o : layers[i]) {
      s->WriteI32(o.id);
      if (version <= 8) s->WriteStr(o.name);
      std::string json = o.json;
      if (version >= 9 && !o.name.empty())
        json = "{\"name\":\"" + o.name + "\"," + json.substr(1);
      s->WriteStr(json);
    }
    s->WriteI32(-1);
  }
}

inline MemoryStream* WriteFile(uint32_t version,
                               const std::vector<std::vector<FileObject>>& layers) {
  MemoryStream* s = new MemoryStream();
  WriteFileTo(s, version, layers);
  return s;
}

}  // namespace Zarnith

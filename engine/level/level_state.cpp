#include <cstdio>
#include <map>
#include <memory>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/data/streamend.h"
#include "engine/level/level.h"
#include "engine/level/engine_services.h"
#include "engine/object/gameobject.h"
#include "engine/sound/sound.h"

namespace Zarnith {

// The snapshot: u32 object count; per object i32 handle, i32 type id, u32 state size; the
// local-state dictionary; then each object's state bytes in the same order. Each object reads
// only its own bytes, and a restore checks the objects against the list first.

namespace {

struct SnapshotEntry {
  int handle;
  int id;
  uint32_t size;
  uint32_t offset = 0;  // into the snapshot's data
};

constexpr uint32_t kEntryBytes = 12;

bool ReadEntries(MemoryStream& s, std::vector<SnapshotEntry>& out) {
  uint32_t count = s.ReadU32();
  if (count > s.GetSize() / kEntryBytes) return false;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    SnapshotEntry e{s.ReadI32(), s.ReadI32(), s.ReadU32()};
    out.push_back(e);
  }
  return !StreamExhausted(&s) || count == 0;
}

}  // namespace

void Level::AssignGVars() {
  if (engine_) init_vars_.MergeInto(engine_);
}

void Level::SaveObjectsState() {
  std::vector<SnapshotEntry> entries;
  MemoryStream states;
  ForEachObject([&](GameObject* go) {
    uint32_t before = states.GetSize();
    go->SaveState(&states, 0);
    entries.push_back({go->handle, go->GetId(), states.GetSize() - before});
  });
  snapshot_.Clear();
  snapshot_.WriteU32(static_cast<uint32_t>(entries.size()));
  for (const SnapshotEntry& e : entries) {
    snapshot_.WriteI32(e.handle);
    snapshot_.WriteI32(e.id);
    snapshot_.WriteU32(e.size);
  }
  local_state_.ToStream(&snapshot_);
  for (uint8_t b : states.Data()) snapshot_.WriteU8(b);
}

bool Level::LoadObjectsState() {
  snapshot_.ResetReader();
  std::vector<SnapshotEntry> entries;
  MapDictionary local;
  bool ok = ReadEntries(snapshot_, entries) && local.FromStream(&snapshot_);
  std::map<int, size_t> by_handle;
  if (ok) {
    uint64_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      by_handle[entries[i].handle] = i;
      total += entries[i].size;
    }
    // The state bytes close the snapshot.
    ok = total <= snapshot_.GetSize();
    uint64_t at = ok ? snapshot_.GetSize() - total : 0;
    for (SnapshotEntry& e : entries) {
      e.offset = static_cast<uint32_t>(at);
      at += e.size;
    }
  }
  // The objects of the snapshot still present must be the same kinds in the same order;
  // objects made since then are not in it, objects destroyed since then are skipped.
  size_t next = 0;
  ForEachObject([&](GameObject* go) {
    auto it = by_handle.find(go->handle);
    if (!ok || it == by_handle.end()) return;
    const SnapshotEntry& e = entries[it->second];
    if (e.id != go->GetId() || it->second < next) ok = false;
    next = it->second + 1;
  });
  if (!ok) {
    EngineMessage("Object state snapshot does not match the objects of the level\n");
    return false;
  }
  local_state_.Clear();
  IDictionary::Assign(&local, &local_state_);
  const uint8_t* data = snapshot_.Data().data();
  ForEachObject([&](GameObject* go) {
    auto it = by_handle.find(go->handle);
    std::unique_ptr<MemoryStream> own(
        it == by_handle.end()
            ? new MemoryStream()
            : MemoryStream::FromBuffer(data + entries[it->second].offset,
                                       entries[it->second].size));
    go->LoadState(own.get(), 0);
  });
  TouchAllWorlds();
  return true;
}

// A reload from the object's own static fields: CleanUp, then InitStatic under the init
// guard, which also puts the dynamic fields back to their defaults.
void Level::ReinitStatic(GameObject* go) {
  go->LoadJV(go->SaveJV(false, false), false);
  if (go->layer >= 0) GetWorld(static_cast<uint32_t>(go->layer))->Touch(go, true);
}

void Level::TouchAllWorlds() {
  for (uint32_t i = 0; i < n_layers_; ++i) layers_[i].world->TouchAll();
}

void Level::Reset() {
  Clear();
  camera_ = initial_camera_;
  sound_group_->ResetVolume();
  AssignGVars();
  state_ = 0;
  ForEachObject([this](GameObject* go) {
    if (go->IsStatic())
      ReinitStatic(go);
    else
      DestroyObject(go, false);
  });
  ProcessLists();
  TouchAllWorlds();
  SetSuspended(false);
  time_ = 0;
  events_.Clear();
}

}  // namespace Zarnith

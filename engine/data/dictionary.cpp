/*
 * Keeps named variables in two ordered maps, one for int and float values held as raw 32 bits and
 * one for strings, and converts them to and from a binary stream and JSON records. Numeric lookups
 * go through a hash index whose slots point into the nodes of the numeric map, so each change to
 * that map must keep the index in step. A dictionary also carries an epoch number; a VarSlot that
 * remembers the same number may use its stored pointer without a lookup. Erasing a numeric
 * variable, clearing or copying over the dictionary draws a new epoch, which turns such pointers
 * stale. Typed setters update in place and ask Room before they make a variable.
 */
#include "engine/data/dictionary.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/core/message.h"
#include "engine/data/streamend.h"
#include "engine/io/memorystream.h"
#include "engine/io/stream.h"

namespace Zarnith {

namespace {

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Incremented before use, so the first epoch handed out is 1 and 0 stays reserved for a VarSlot
// that has found nothing. Atomic, so dictionaries made on different threads still get different
// numbers.
std::atomic<uint64_t> g_epochs{0};

}  // namespace

// The source is written out in full before the target is cleared, so the order of these steps
// matters when both are the same dictionary.
bool IDictionary::Assign(IDictionary* from, IDictionary* to) {
  MemoryStream buffer;
  from->ToStream(&buffer);
  to->Clear();
  return to->FromStream(&buffer);
}

// Without an epoch of its own a new dictionary would share 0 with an unused VarSlot, and
// FindNumeric would take the slot's null pointer for a valid answer.
MapDictionary::MapDictionary() { Displaced(); }

// The index is not copied, because its slots point into the other map's nodes; Reindex builds one
// over the new nodes. told_full_ starts false, so the copy reports its own first refusal.
MapDictionary::MapDictionary(const MapDictionary& other)
    : IDictionary(other), numeric_(other.numeric_), strings_(other.strings_), counted_(other.counted_) {
  Reindex();
}

MapDictionary& MapDictionary::operator=(const MapDictionary& other) {
  if (this == &other) return *this;
  numeric_ = other.numeric_;
  strings_ = other.strings_;
  counted_ = other.counted_;
  Reindex();
  return *this;
}

MapDictionary::MapDictionary(MapDictionary&& other) noexcept
    : IDictionary(other),
      numeric_(std::move(other.numeric_)),
      numeric_index_(std::move(other.numeric_index_)),
      strings_(std::move(other.strings_)),
      counted_(other.counted_),
      told_full_(other.told_full_),
      epoch_(other.epoch_) {
  // Gives the source a fresh epoch; otherwise both dictionaries would carry the same one and a
  // slot filled here would match there too. It also resets the used_ and shift_ that the moved
  // index leaves behind.
  other.Clear();
}

MapDictionary& MapDictionary::operator=(MapDictionary&& other) noexcept {
  if (this == &other) return *this;
  numeric_ = std::move(other.numeric_);
  numeric_index_ = std::move(other.numeric_index_);
  strings_ = std::move(other.strings_);
  counted_ = other.counted_;
  told_full_ = other.told_full_;
  // The nodes came along: slots found in the source still hold, those found here do not.
  epoch_ = other.epoch_;
  other.Clear();
  return *this;
}

void MapDictionary::Displaced() { epoch_ = ++g_epochs; }

// Linear probing: start at the home slot and step until the name or a free slot turns up. The mask
// wraps the position and needs a power-of-two table size. Comparing the stored hash first spares
// most string comparisons.
MapDictionary::Numeric* MapDictionary::NumericIndex::Find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const size_t hash = std::hash<std::string_view>()(name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.name) return nullptr;
    if (slot.hash == hash && *slot.name == name) return slot.value;
  }
}

// With 16 slots the eighth name still fits (2 * 8 = 16), while the ninth gives 18 > 16 and doubles
// the table to 32 first.
void MapDictionary::NumericIndex::Insert(const std::string& name, Numeric* value) {
  // At most half full, so probes stay short and always end at a free slot.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const size_t hash = std::hash<std::string_view>()(name);
  const size_t mask = slots_.size() - 1;
  size_t i = Home(hash);
  while (slots_[i].name) i = (i + 1) & mask;
  slots_[i] = Slot{hash, &name, value};
  ++used_;
}

void MapDictionary::NumericIndex::Erase(std::string_view name) {
  if (slots_.empty()) return;
  const size_t hash = std::hash<std::string_view>()(name);
  const size_t mask = slots_.size() - 1;
  size_t i = Home(hash);
  for (;; i = (i + 1) & mask) {
    if (!slots_[i].name) return;
    if (slots_[i].hash == hash && *slots_[i].name == name) break;
  }
  --used_;
  // Backward shift: later slots of the run move up so that no probe stops early.
  for (size_t j = (i + 1) & mask; slots_[j].name; j = (j + 1) & mask) {
    // With 16 slots, a gap at i = 14 and an entry at j = 1: home 15 lies between them past the
    // wrap, so the entry stays reachable and stays. Home 14 does not, so the entry moves to 14 and
    // the gap becomes 1.
    const size_t home = Home(slots_[j].hash);
    // Whether j's home lies cyclically in (i, j]: then it stays.
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{0, nullptr, nullptr};
}

// The shift leaves as many top bits as the table size needs: for 16 slots it drops from 64 to 60,
// and Home yields 0 to 15. Entries are placed again by their stored hash, so no name is hashed
// twice.
void MapDictionary::NumericIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  const size_t size = old.empty() ? 16 : old.size() * 2;
  slots_.assign(size, Slot{0, nullptr, nullptr});
  shift_ = 64;
  for (size_t s = size; s > 1; s >>= 1) --shift_;
  const size_t mask = size - 1;
  for (const Slot& slot : old) {
    if (!slot.name) continue;
    size_t i = Home(slot.hash);
    while (slots_[i].name) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void MapDictionary::NumericIndex::Clear() {
  slots_.clear();
  used_ = 0;
  // 64 goes with an empty table only. Shifting a 64-bit value by 64 is undefined, so Find and
  // Erase return before calling Home on an empty table, and Insert grows it first.
  shift_ = 64;
}

void MapDictionary::Reindex() {
  Displaced();
  numeric_index_.Clear();
  // Bound by reference, so the addresses stored are those of the map's own keys and values.
  for (auto& [name, n] : numeric_) numeric_index_.Insert(name, &n);
}

MapDictionary::Numeric* MapDictionary::FindNumeric(std::string_view name) const {
  return numeric_index_.Find(name);
}

// A slot remembers one place at a time, so using it in turn with two dictionaries costs a lookup
// by name at each switch. Adding variables keeps the epoch, because std::map nodes do not move on
// insertion.
MapDictionary::Numeric* MapDictionary::FindNumeric(const VarSlot& v) const {
  if (v.epoch_ == epoch_) return static_cast<Numeric*>(v.at_);
  Numeric* n = FindNumeric(v.Name());
  // Not there yet: a later write may make it.
  if (n) {
    v.epoch_ = epoch_;
    v.at_ = n;
  }
  return n;
}

void MapDictionary::PutNumeric(const VarSlot& v, const Numeric& n) {
  if (Numeric* found = FindNumeric(v)) {
    found->type = n.type;
    found->bits = n.bits;
    return;
  }
  PutNumeric(v.Name().c_str(), n);
}

// Overwriting changes type and bits but leaves the counted mark, so a float may replace an int in
// the same variable without altering any count.
void MapDictionary::PutNumeric(const char* name, const Numeric& n) {
  if (Numeric* found = FindNumeric(name)) {
    found->type = n.type;
    found->bits = n.bits;
    return;
  }
  if (!Room(name)) return;
  auto it = numeric_.emplace(name, n).first;
  // The index gets the address of the key inside the node, not of the caller's name, which may not
  // outlive the call.
  numeric_index_.Insert(it->first, &it->second);
}

// Callers ask only once they know the name is absent, so overwriting still works when full. Clear
// leaves told_full_ set, so a dictionary that fills up again stays silent.
bool MapDictionary::Room(const char* name) {
  if (VariableCount() < kMaxVariables) return true;
  if (!told_full_) {
    told_full_ = true;
    EngineMessage("Dictionary: it holds %zu variables, the most it takes; \"%.64s\" and every later new one are "
                  "not made\n",
                  kMaxVariables, name);
  }
  return false;
}

bool MapDictionary::IsDefined(const char* name) const { return FindNumeric(name) != nullptr; }

float MapDictionary::GetVariableF(const char* name) const {
  const Numeric* n = FindNumeric(name);
  return n ? BitsFloat(n->bits) : 0.f;
}

// After a float write of 1.0 this returns 1065353216, the bit pattern of 1.0f, not 1.
int32_t MapDictionary::GetVariableI(const char* name) const {
  const Numeric* n = FindNumeric(name);
  return n ? static_cast<int32_t>(n->bits) : 0;
}

std::string MapDictionary::GetVariableS(const char* name) const {
  auto it = strings_.find(name);
  return it == strings_.end() ? std::string() : it->second.value;
}

void MapDictionary::SetVariable(const char* name, float v) {
  PutNumeric(name, Numeric{kVarFloat, FloatBits(v)});
}

void MapDictionary::SetVariable(const char* name, int32_t v) {
  PutNumeric(name, Numeric{kVarInt, static_cast<uint32_t>(v)});
}

float MapDictionary::GetVariableF(const VarSlot& v) const {
  const Numeric* n = FindNumeric(v);
  return n ? BitsFloat(n->bits) : 0.f;
}

int32_t MapDictionary::GetVariableI(const VarSlot& v) const {
  const Numeric* n = FindNumeric(v);
  return n ? static_cast<int32_t>(n->bits) : 0;
}

void MapDictionary::SetVariable(const VarSlot& v, float x) { PutNumeric(v, Numeric{kVarFloat, FloatBits(x)}); }

void MapDictionary::SetVariable(const VarSlot& v, int32_t x) {
  PutNumeric(v, Numeric{kVarInt, static_cast<uint32_t>(x)});
}

void MapDictionary::SetVariable(const char* name, const std::string& v) {
  auto it = strings_.find(name);
  if (it != strings_.end()) {
    it->second.value = v;
    return;
  }
  if (Room(name)) strings_[name].value = v;
}

bool MapDictionary::Holds(const char* name, uint32_t type) const {
  return type == kVarString ? strings_.count(name) != 0 : FindNumeric(name) != nullptr;
}

// Through the virtual setter, as every write; a variable it made is marked after. Only a
// dictionary at its cap asks first whether the variable is there.
template <class T>
bool MapDictionary::SetCountedAs(const char* name, const T& v, uint32_t type, size_t cap) {
  // With cap 10 and 10 counted, a write to an existing variable goes on, whoever made it, and a
  // new name is refused.
  if ((counted_ >= cap || VariableCount() >= kMaxVariables) && !Holds(name, type)) return false;
  const size_t before = VariableCount();
  SetVariable(name, v);
  // An unchanged total means that the write made nothing, so there is nothing to count.
  if (VariableCount() == before) return true;
  if (type == kVarString) {
    auto it = strings_.find(name);
    // The setter is virtual and may have stored something other than this name, so the entry is
    // looked up again and counted only if it is there and unmarked.
    if (it == strings_.end() || it->second.counted) return true;
    it->second.counted = true;
  } else {
    Numeric* n = FindNumeric(name);
    if (!n || n->counted) return true;
    n->counted = true;
  }
  ++counted_;
  return true;
}

bool MapDictionary::SetCounted(const char* name, float v, size_t cap) {
  return SetCountedAs(name, v, kVarFloat, cap);
}
bool MapDictionary::SetCounted(const char* name, int32_t v, size_t cap) {
  return SetCountedAs(name, v, kVarInt, cap);
}
bool MapDictionary::SetCounted(const char* name, const std::string& v, size_t cap) {
  return SetCountedAs(name, v, kVarString, cap);
}

// Through the virtual setters, so that a derived dictionary sees every change.
void MapDictionary::SetNumeric(const char* name, const Numeric& n) {
  if (n.type == kVarInt) SetVariable(name, static_cast<int32_t>(n.bits));
  else SetVariable(name, BitsFloat(n.bits));
}

// Layout: the total, then name, type and value for each variable. The type comes before the value
// because ReadVariable needs it to choose how to read on; both must change together.
void MapDictionary::ToStream(WriteStream* s) const {
  s->WriteU32(static_cast<uint32_t>(numeric_.size() + strings_.size()));
  for (const auto& [name, n] : numeric_) {
    s->WriteStr(name);
    s->WriteU32(n.type);
    if (n.type == kVarInt) s->WriteI32(static_cast<int32_t>(n.bits));
    else s->WriteF32(BitsFloat(n.bits));
  }
  for (const auto& [name, text] : strings_) {
    s->WriteStr(name);
    s->WriteU32(kVarString);
    s->WriteStr(text.value);
  }
}

// The stream is checked before each field, but a failure while reading the value itself shows only
// in FromStream's check after the loop.
bool MapDictionary::ReadVariable(ReadStream* s) {
  if (StreamExhausted(s)) return false;
  std::string name = s->ReadStr();
  if (StreamExhausted(s)) return false;
  uint32_t type = s->ReadU32();
  if (StreamExhausted(s)) return false;
  switch (type) {
    case kVarInt: SetVariable(name.c_str(), s->ReadI32()); return true;
    case kVarFloat: SetVariable(name.c_str(), s->ReadF32()); return true;
    case kVarString: SetVariable(name.c_str(), s->ReadStr()); return true;
    default: return false;
  }
}

// The save file is user-writable: a damaged form must fail, not stop the game.
bool MapDictionary::FromStream(ReadStream* s) {
  Clear();
  uint32_t count = s->ReadU32();
  bool ok = true;
  // Stops at the first bad record, so a huge false count does not keep the loop running past the
  // data. Records beyond the variable limit are read and dropped without making the result false.
  for (uint32_t i = 0; ok && i < count; ++i) ok = ReadVariable(s);
  if (s->Failure()) ok = false;
  if (!ok) Clear();
  return ok;
}

void MapDictionary::Clear() {
  Displaced();
  numeric_index_.Clear();
  numeric_.clear();
  strings_.clear();
  counted_ = 0;
}

Json::Value MapDictionary::Serialize() const {
  Json::Value out(Json::arrayValue);
  auto record = [&out](const std::string& name, Json::Value val, uint32_t type) {
    Json::Value r(Json::objectValue);
    r["name"] = name;
    r["val"] = std::move(val);
    r["vtype"] = type;
    out.append(std::move(r));
  };
  for (const auto& [name, n] : numeric_) {
    if (n.type == kVarInt) record(name, Json::Value(static_cast<int32_t>(n.bits)), kVarInt);
    else record(name, Json::Value(static_cast<double>(BitsFloat(n.bits))), kVarFloat);
  }
  for (const auto& [name, text] : strings_) record(name, Json::Value(text.value), kVarString);
  return out;
}

bool MapDictionary::SetVariable(const Json::Value& v) {
  if (!v.isObject()) return false;
  const Json::Value& name = v["name"];
  // A missing type becomes -1, which passes the integer check but matches no type below, so the
  // record is still refused.
  const Json::Value type = v.get("vtype", -1);
  const Json::Value del = v.get("delete", false);
  if (!name.isString() || !type.isInt() || !del.isBool()) return false;
  std::string n = name.asString();
  int vtype = type.asInt();
  if (del.asBool()) return DeleteVariable(n.c_str(), static_cast<uint32_t>(vtype));
  const Json::Value& val = v["val"];
  // A float record accepts any number, so 3 is stored as 3.0; an int record refuses 2.5.
  if (vtype == kVarFloat && val.isNumeric()) {
    SetVariable(n.c_str(), static_cast<float>(val.asDouble()));
  } else if (vtype == kVarInt && val.isInt()) {
    SetVariable(n.c_str(), static_cast<int32_t>(val.asInt()));
  } else if (vtype == kVarString && val.isString()) {
    SetVariable(n.c_str(), val.asString());
  } else {
    return false;
  }
  return true;
}

bool MapDictionary::DeleteVariable(const char* name, uint32_t type) {
  if (type == kVarString) {
    auto it = strings_.find(name);
    if (it == strings_.end()) return false;
    counted_ -= it->second.counted;
    strings_.erase(it);
    return true;
  }
  if (type == kVarInt || type == kVarFloat) {
    auto it = numeric_.find(name);
    if (it == numeric_.end()) return false;
    counted_ -= it->second.counted;
    // The index entry goes first, since its slot compares names through the key in the node that
    // the next line frees.
    numeric_index_.Erase(it->first);
    numeric_.erase(it);
    // A slot may still point at the freed node. The new epoch makes every slot of this dictionary
    // look its name up again; strings need none, as slots hold only numeric places.
    Displaced();
    return true;
  }
  return false;
}

// Counted marks do not travel: variables made in the target arrive uncounted, and existing ones
// keep their own mark.
void MapDictionary::MergeInto(MapDictionary* other) const {
  for (const auto& [name, n] : numeric_) other->SetNumeric(name.c_str(), n);
  for (const auto& [name, text] : strings_) other->SetVariable(name.c_str(), text.value);
}

bool MapDictionary::SetAllVars(const Json::Value& v) {
  if (!v.isObject() || !v["data"].isArray()) return false;
  Clear();
  // Records apply in order and a malformed one is skipped without changing the result, so a later
  // delete record can remove what an earlier one made.
  for (const Json::Value& record : v["data"]) SetVariable(record);
  return true;
}

// The pointer is kept as given, so the function must be unregistered before it is destroyed;
// ComputeFunc calls through it.
bool MapFuncDictionary::RegisterFunction(const std::string& name, IFunction* f) {
  return functions_.emplace(name, f).second;
}

void MapFuncDictionary::UnregisterFunction(const std::string& name) {
  if (functions_.erase(name) == 0)
    EngineMessage("tried to unregister non-existing function %s\n", name.c_str());
}

znVector2 MapFuncDictionary::ComputeFunc(const std::string& name, float x) {
  auto it = functions_.find(name);
  return it == functions_.end() ? znVector2() : it->second->Compute(x);
}

// The halves are read separately, so a missing one gives 0 while the other keeps its value.
znVector2 read_dict<znVector2>::read(const IDictionary* d, const std::string& name) {
  return znVector2(d->GetVariableF((name + "_x").c_str()), d->GetVariableF((name + "_y").c_str()));
}

void write_dict<znVector2>::write(IDictionary* d, const std::string& name, const znVector2& v) {
  d->SetVariable((name + "_x").c_str(), v.x);
  d->SetVariable((name + "_y").c_str(), v.y);
}

// Tests the raw bits, so a variable last written as the float 1.0 also reads as true.
bool read_dict<bool>::read(const IDictionary* d, const std::string& name) {
  return d->GetVariableI(name.c_str()) != 0;
}

void write_dict<bool>::write(IDictionary* d, const std::string& name, bool v) {
  d->SetVariable(name.c_str(), static_cast<int32_t>(v ? 1 : 0));
}

}  // namespace Zarnith

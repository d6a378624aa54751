#pragma once
// Named variables of three types (int, float, string) through which objects, levels, scripts
// and the game flow exchange state, and named functions that levels evaluate.
#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

class ReadStream;
class WriteStream;

// Type codes of the stream and JSON forms.
enum VarType : uint32_t { kVarString = 0, kVarInt = 1, kVarFloat = 2 };

// A numeric variable that its user reads or writes by the same name every step. A dictionary
// that can keeps where the variable is, so that later calls skip the lookup by name; the calls
// through a slot read and write exactly what the same calls by name do.
class VarSlot {
 public:
  VarSlot() = default;
  explicit VarSlot(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  friend class MapDictionary;
  std::string name_;
  // Where the variable was found, and the dictionary state that holds it there (0: nowhere).
  mutable uint64_t epoch_ = 0;
  mutable void* at_ = nullptr;
};

class IDictionary {
 public:
  virtual bool IsDefined(const char* name) const = 0;
  virtual float GetVariableF(const char* name) const = 0;
  virtual int32_t GetVariableI(const char* name) const = 0;
  virtual std::string GetVariableS(const char* name) const = 0;
  virtual void SetVariable(const char* name, float v) = 0;
  virtual void SetVariable(const char* name, int32_t v) = 0;
  virtual void SetVariable(const char* name, const std::string& v) = 0;
  // The same by a slot's name.
  virtual float GetVariableF(const VarSlot& v) const { return GetVariableF(v.Name().c_str()); }
  virtual int32_t GetVariableI(const VarSlot& v) const { return GetVariableI(v.Name().c_str()); }
  virtual void SetVariable(const VarSlot& v, float x) { SetVariable(v.Name().c_str(), x); }
  virtual void SetVariable(const VarSlot& v, int32_t x) { SetVariable(v.Name().c_str(), x); }
  virtual void ToStream(WriteStream* s) const = 0;
  // False on a damaged form (unknown type, count beyond the data); the dictionary is then empty.
  virtual bool FromStream(ReadStream* s) = 0;
  virtual void Clear() = 0;
  virtual Json::Value Serialize() const = 0;
  // Applies one JSON variable record; false, changing nothing, when it is malformed.
  virtual bool SetVariable(const Json::Value& v) = 0;
  virtual ~IDictionary() = default;

  // Makes `to` hold exactly the variables of `from` (through the stream form).
  static bool Assign(IDictionary* from, IDictionary* to);
};

class MapDictionary : public IDictionary {
 public:
  // However its variables come (level data, objects that publish them under names a level or
  // its scripts choose, a save file), a dictionary holds at most this many; a write that would
  // make one more changes nothing, and the first such write is told.
  static constexpr size_t kMaxVariables = 65536;

  MapDictionary();
  MapDictionary(const MapDictionary& other);
  MapDictionary& operator=(const MapDictionary& other);
  // Moving keeps the map nodes, which the index and slots point into; the source is left empty.
  MapDictionary(MapDictionary&& other) noexcept;
  MapDictionary& operator=(MapDictionary&& other) noexcept;

  // Only numeric variables count.
  bool IsDefined(const char* name) const override;
  // The stored 32 bits, read without conversion: read a variable with the getter of its type.
  float GetVariableF(const char* name) const override;
  int32_t GetVariableI(const char* name) const override;
  std::string GetVariableS(const char* name) const override;
  void SetVariable(const char* name, float v) override;
  void SetVariable(const char* name, int32_t v) override;
  void SetVariable(const char* name, const std::string& v) override;
  float GetVariableF(const VarSlot& v) const override;
  int32_t GetVariableI(const VarSlot& v) const override;
  void SetVariable(const VarSlot& v, float x) override;
  void SetVariable(const VarSlot& v, int32_t x) override;
  void ToStream(WriteStream* s) const override;
  bool FromStream(ReadStream* s) override;
  void Clear() override;
  Json::Value Serialize() const override;
  bool SetVariable(const Json::Value& v) override;

  // Numeric and string variables (a name may hold one of each).
  size_t VariableCount() const { return numeric_.size() + strings_.size(); }
  // Whether a write of `type` would change a variable rather than make one (int and float
  // share one).
  bool Holds(const char* name, uint32_t type) const;

  // Variables made by a writer held to a cap of its own (level scripts), counted apart from
  // those the program's own code makes. A counted variable stays counted whoever writes it
  // later, until it is deleted or the dictionary cleared; a copy keeps the counts, the stream
  // and JSON forms do not.
  size_t CountedCount() const { return counted_; }
  // As SetVariable, and a variable it makes is counted; false, changing nothing, when it would
  // make one while `cap` are counted already or the dictionary is full.
  bool SetCounted(const char* name, float v, size_t cap);
  bool SetCounted(const char* name, int32_t v, size_t cap);
  bool SetCounted(const char* name, const std::string& v, size_t cap);
  // Type 0 removes the string variable, 1 or 2 the numeric one; true when one was removed.
  bool DeleteVariable(const char* name, uint32_t type);
  // Copies every variable into other, overwriting same-named ones there.
  void MergeInto(MapDictionary* other) const;
  // Replaces everything with the records of v["data"]; false, changing nothing, without one.
  bool SetAllVars(const Json::Value& v);

 private:
  struct Numeric {
    uint32_t type;
    uint32_t bits;
    bool counted = false;
  };
  struct Text {
    std::string value;
    bool counted = false;
  };
  template <class T>
  bool SetCountedAs(const char* name, const T& v, uint32_t type, size_t cap);
  void SetNumeric(const char* name, const Numeric& n);
  bool ReadVariable(ReadStream* s);
  Numeric* FindNumeric(std::string_view name) const;
  // Through the slot's place while this state of the dictionary holds it.
  Numeric* FindNumeric(const VarSlot& v) const;
  void PutNumeric(const char* name, const Numeric& n);
  void PutNumeric(const VarSlot& v, const Numeric& n);
  // Numeric variables may have left their places (erased, or the map replaced): slots found
  // before are looked up by name again.
  void Displaced();
  // Whether one more variable may be made; tells the first refusal.
  bool Room(const char* name);
  void Reindex();

  // Numeric variables by the hash of their name, with open addressing: objects read and write
  // variables every step, and a node-based map cost several cache misses a lookup.
  class NumericIndex {
   public:
    Numeric* Find(std::string_view name) const;
    // The name must not be there yet; it and the value must outlive their slot.
    void Insert(const std::string& name, Numeric* value);
    void Erase(std::string_view name);
    void Clear();

   private:
    struct Slot {
      size_t hash;
      const std::string* name;  // null: free
      Numeric* value;
    };
    size_t Home(size_t hash) const { return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Grow();

    std::vector<Slot> slots_;
    size_t used_ = 0;
    int shift_ = 64;
  };

  // Ordered, for stable saved forms; numeric ones are also found through the index, whose
  // slots point into this map's nodes.
  std::map<std::string, Numeric> numeric_;
  NumericIndex numeric_index_;
  std::map<std::string, Text> strings_;
  size_t counted_ = 0;
  bool told_full_ = false;
  // Unique over every dictionary and every state that moved variables, so that a slot never
  // takes one dictionary's place for another's.
  uint64_t epoch_ = 0;
};

// A named function object (implemented by objects' named functions).
class IFunction {
 public:
  virtual ~IFunction() = default;
  virtual znVector2 Compute(float x) = 0;
};

class IFuncDictionary {
 public:
  virtual ~IFuncDictionary() = default;
  // (0, 0) for an unknown name.
  virtual znVector2 ComputeFunc(const std::string& name, float x) = 0;
};

// Does not own the functions.
class MapFuncDictionary : public IFuncDictionary {
 public:
  // False, changing nothing, when the name is taken.
  bool RegisterFunction(const std::string& name, IFunction* f);
  void UnregisterFunction(const std::string& name);
  znVector2 ComputeFunc(const std::string& name, float x) override;

 private:
  std::map<std::string, IFunction*> functions_;
};

// Typed access to dictionary variables: int32_t, float and std::string directly, a vector as the
// two floats name_x and name_y, a bool as an int.
inline void GetVar(const IDictionary* d, const char* name, int32_t& out) {
  out = d->GetVariableI(name);
}
inline void GetVar(const IDictionary* d, const char* name, float& out) {
  out = d->GetVariableF(name);
}
inline void GetVar(const IDictionary* d, const char* name, std::string& out) {
  out = d->GetVariableS(name);
}

template <class T>
struct read_dict {
  static T read(const IDictionary* d, const std::string& name) {
    T v;
    GetVar(d, name.c_str(), v);
    return v;
  }
};
template <class T>
struct write_dict {
  static void write(IDictionary* d, const std::string& name, const T& v) {
    d->SetVariable(name.c_str(), v);
  }
};

template <>
struct read_dict<znVector2> {
  static znVector2 read(const IDictionary* d, const std::string& name);
};
template <>
struct write_dict<znVector2> {
  static void write(IDictionary* d, const std::string& name, const znVector2& v);
};
template <>
struct read_dict<bool> {
  static bool read(const IDictionary* d, const std::string& name);
};
template <>
struct write_dict<bool> {
  static void write(IDictionary* d, const std::string& name, bool v);
};

}  // namespace Zarnith

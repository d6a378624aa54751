#pragma once
#include <string>

#include "engine/data/dictionary.h"

namespace Zarnith {

class GameObject;

// A named variable of a dictionary, read and written by value through the dictionary's typed
// access (a vector is the two floats name_x and name_y).
template <class T>
class VarProxy {
 public:
  VarProxy(IDictionary* dict, std::string name) : dict_(dict), name_(std::move(name)) {}
  VarProxy(const VarProxy&) = default;

  operator T() const { return Get(); }
  T Get() const { return read_dict<T>::read(dict_, name_); }
  VarProxy& operator=(const T& v) {
    write_dict<T>::write(dict_, name_, v);
    return *this;
  }
  // Copies the value, not the binding.
  VarProxy& operator=(const VarProxy& o) { return *this = o.Get(); }

 private:
  IDictionary* dict_;
  std::string name_;
};

// A function of one float that an object publishes under its instance name in its level.
class TFunction : public IFunction {
 public:
  TFunction(GameObject* owner, const std::string* name) : owner_(owner), name_(name) {}
  TFunction(const TFunction&) = delete;
  TFunction& operator=(const TFunction&) = delete;
  // Leaves no dangling entry behind in the dictionary it was registered in.
  ~TFunction() override { UnregisterFunc(); }

  // Nothing when registered already, without an owner in a level, or with an empty name.
  void RegisterFunc();
  // Removes the entry from the dictionary it was registered in, wherever the owner is now.
  void UnregisterFunc();
  bool IsRegistered() const { return registered_; }

 private:
  GameObject* owner_;
  const std::string* name_;
  bool registered_ = false;
  MapFuncDictionary* registered_in_ = nullptr;
  std::string registered_name_;
};

}  // namespace Zarnith

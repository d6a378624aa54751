#pragma once
// A text a library function builds for a script, held outside the Lua stack (which a function
// the script gave it could reach and change with debug.setlocal). Beyond a short text its memory
// comes from the state's allocator, so the state's ceiling holds for it; running out raises
// "not enough memory" as the interpreter does.
#include <cstring>

#include "engine/lua/interpreter.h"

namespace Zarnith {

class TextBuffer {
 public:
  explicit TextBuffer(lua_State* L) : L_(L) { alloc_ = lua_getallocf(L, &ud_); }
  ~TextBuffer() {
    if (data_ != local_) alloc_(ud_, data_, capacity_, 0);
  }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void Add(const char* text, size_t size) {
    if (size > capacity_ - size_) Grow(size);
    std::memcpy(data_ + size_, text, size);
    size_ += size;
  }
  void Add(char c) { Add(&c, 1); }
  // Room for exactly `more` bytes after the text, written through Tail and kept with Commit.
  void Reserve(size_t more) {
    if (more > capacity_ - size_) Grow(more, true);
  }
  char* Tail() { return data_ + size_; }
  void Commit(size_t written) { size_ += written; }
  const char* data() const { return data_; }
  void Push() { lua_pushlstring(L_, data_, size_); }
  size_t size() const { return size_; }

 private:
  void Grow(size_t more, bool exact = false) {
    if (more > static_cast<size_t>(-1) / 4 - size_) return OutOfMemory();
    size_t capacity = capacity_ * 2;
    while (capacity - size_ < more) capacity *= 2;
    if (exact) capacity = size_ + more;
    const bool local = data_ == local_;
    void* grown = alloc_(ud_, local ? nullptr : data_, local ? 0 : capacity_, capacity);
    if (!grown) {
      // As the interpreter does when memory runs short: collect, then try once more.
      lua_gc(L_, LUA_GCCOLLECT, 0);
      grown = alloc_(ud_, local ? nullptr : data_, local ? 0 : capacity_, capacity);
    }
    if (!grown) return OutOfMemory();
    if (local) std::memcpy(grown, local_, size_);
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }

  // Raised as the interpreter raises it, without a place.
  void OutOfMemory() {
    lua_pushliteral(L_, "not enough memory");
    lua_error(L_);
  }

  lua_State* L_;
  lua_Alloc alloc_;
  void* ud_ = nullptr;
  char local_[512];
  char* data_ = local_;
  size_t size_ = 0, capacity_ = sizeof local_;
};

}  // namespace Zarnith

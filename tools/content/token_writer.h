#pragma once
// Writes the engine's whitespace-separated text encoding: numbers in decimal, floats as
// "%.8e", strings double-quoted with '"' and '\' escaped. Never writes ';' comments, since
// the package's text reader has none.
#include <cstdint>
#include <cstdio>
#include <string>

namespace content {

class TokenWriter {
 public:
  explicit TokenWriter(FILE* f) : f_(f) {}

  void I32(int32_t v) { fprintf(f_, " %d", v); }
  void U32(uint32_t v) { fprintf(f_, " %u", v); }
  void F32(float v) { fprintf(f_, " %.8e", double(v)); }
  void Str(const std::string& s) {
    fputs(" \"", f_);
    for (char c : s) {
      if (c == '"' || c == '\\') fputc('\\', f_);
      fputc(c, f_);
    }
    fputc('"', f_);
  }
  void Vec(float x, float y) { F32(x); F32(y); }
  void Vec(float x, float y, float z) { F32(x); F32(y); F32(z); }
  // Line breaks only make the files readable; readers treat them as blanks.
  void EndLine() { fputc('\n', f_); }

 private:
  FILE* f_;
};

}  // namespace content

/*
 * Parses arbitrary text with two JSON readers, trapping if they differ on acceptance or on the
 * value read, then loads accepted text into a Sample, evaluates its function and writes the record
 * back to JSON.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/math/vector.h"
#include "engine/util/curves.h"
#include "engine/util/uvquad.h"
#include "tests/support/json_same.h"

namespace {

struct Sample {
  int i = 0;
  unsigned u = 0;
  bool b = false;
  std::string s;
  Zarnith::znVector3 v;
  Zarnith::UVQuad quad;
  Zarnith::LinearSpline spline;
  Zarnith::ZNFunction f;
  std::vector<std::vector<float>> nested;

  template <class V>
  void _enumerate(V& v) {
    v("i", i);
    v("u", u);
    v("b", b);
    v("s", s);
    // The parameter v hides the member of the same name, so the member needs this-> to be reached.
    v("v", this->v);
    v("quad", quad);
    v("spline", spline);
    v("f", f);
    v("nested", nested);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Json::Value v, plain;
  const bool read = Zarnith::JsonFromText(text, text + size, v);
  // The quick reader must answer as jsoncpp does, or leave the text to it.
  if (read != Zarnith::JsonFromTextPlain(text, text + size, plain) || (read && !Zarnith::SameJson(v, plain)))
    __builtin_trap();
  if (!read) return 0;
  Sample sample;
  // The result is ignored, so a Sample whose load failed is still evaluated and written out.
  Zarnith::deserializeJson(sample, v);
  sample.f.Evaluate(0.5f);
  Zarnith::JsonToText(Zarnith::serializeJson(sample));
  return 0;
}

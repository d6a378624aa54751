#include <memory>
#include <sstream>

#include "engine/data/records.h"

namespace Zarnith {

Json::StreamWriterBuilder JsonWriterBuilder() {
  Json::StreamWriterBuilder b;
  b["precision"] = 7;
  b["precisionType"] = "significant";
  b["useSpecialFloats"] = true;
  b["emitUTF8"] = true;
  return b;
}

std::string JsonToText(const Json::Value& v) {
  Json::StreamWriterBuilder b = JsonWriterBuilder();
  b["indentation"] = "";
  return Json::writeString(b, v);
}

std::string JsonToStyledText(const Json::Value& v) {
  Json::StreamWriterBuilder b = JsonWriterBuilder();
  b["indentation"] = "   ";
  return Json::writeString(b, v);
}

namespace {

// Making a reader costs more than parsing a small object's text, and a level parses one text
// per object, so each thread keeps one. A parse starts from a clean state, even after the
// last one threw.
Json::CharReader& Reader() {
  thread_local const std::unique_ptr<Json::CharReader> reader = [] {
    Json::CharReaderBuilder b;
    b["allowSpecialFloats"] = true;
    return std::unique_ptr<Json::CharReader>(b.newCharReader());
  }();
  return *reader;
}

}  // namespace

bool JsonFromText(const char* begin, const char* end, Json::Value& out, std::string* error) {
  Json::CharReader& reader = Reader();
  std::string errs;
  Json::Value parsed;
  bool ok = false;
  try {
    ok = reader.parse(begin, end, &parsed, &errs);
  } catch (const std::exception& e) {  // jsoncpp throws on some pathological inputs
    errs = e.what();
  }
  if (ok) out = std::move(parsed);
  if (!ok && error) *error = errs;
  return ok;
}

bool JsonFromText(const std::string& text, Json::Value& out, std::string* error) {
  return JsonFromText(text.data(), text.data() + text.size(), out, error);
}

bool jsonIntegral(const Json::Value& v, Json::Int64& out) {
  if (!v.isIntegral()) return false;
  if (v.isInt64()) {
    out = v.asInt64();
  } else if (v.isUInt64()) {
    out = static_cast<Json::Int64>(v.asUInt64());
  } else {
    return false;
  }
  return true;
}

}  // namespace Zarnith

#pragma once
// Line-based source descriptions shared by the content tools: a word starting with '#' starts a
// comment (so "f#5" stays one word), blank
// lines are skipped, words are separated by blanks and a "quoted text" is one word. Every
// failure names the file and line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace content {

struct SourceLine {
  std::string file;
  int number = 0;
  std::vector<std::string> words;

  [[noreturn]] void Fail(const std::string& message) const {
    throw std::runtime_error(file + ":" + std::to_string(number) + ": " + message);
  }
  const std::string& At(size_t i) const {
    if (i >= words.size()) Fail("'" + words[0] + "' needs more values");
    return words[i];
  }
  double Number(size_t i) const {
    const std::string& w = At(i);
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != 0) Fail("'" + w + "' is not a number");
    return v;
  }
  int Int(size_t i) const {
    double v = Number(i);
    if (v != double(int(v))) Fail("'" + At(i) + "' is not a whole number");
    return int(v);
  }
};

inline std::vector<SourceLine> ReadSourceLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::vector<SourceLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    SourceLine line{path, number, {}};
    size_t i = 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '#') break;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      std::string word;
      if (c == '"') {
        size_t close = text.find('"', i + 1);
        if (close == std::string::npos) line.Fail("unclosed quote");
        word = text.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') word += text[i++];
      }
      line.words.push_back(word);
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Runs a tool's body, turning a failure into one line on standard error and exit code 1.
template <class F>
int RunTool(const char* tool, F body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    return 1;
  }
}

}  // namespace content

/*
 * Loads XML from memory and compares the resulting tree, flattened to one text line per node, with
 * the lines expected. These come from small tables of literals or from a Python script run as a
 * child process that prints the same format, so Dump, Escape and the script have to change
 * together. Further tests go straight to the lookups, the UTF-8 helpers, reloading and the freeing
 * of very deep trees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/xml.h"

namespace {

using slim::XmlDocument;
using slim::XmlNode;

// Encodes each wchar_t as one whole code point, which relies on a 32-bit wchar_t. For example
// 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
std::string Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    uint32_t cp = static_cast<uint32_t>(c);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Doubling the backslash keeps a literal backslash followed by n apart from an escaped line
    // break. The script's esc does the same.
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// One line per node: depth, kind, name, sorted attributes, and the text of a childless element.
void Dump(const XmlNode* node, int depth, std::string& out) {
  // The node passed in is not printed itself, so a document's top elements come out at depth 0.
  for (const XmlNode* c : node->children) {
    if (c->type == slim::COMMENT) {
      // The comment's text is left out, and the script prints a doctype as this same line.
      out += std::to_string(depth) + " #comment\n";
      continue;
    }
    std::vector<std::string> attrs;
    for (const slim::XmlAttribute* a : c->attributes)
      attrs.push_back(Narrow(a->name) + "=" + Escape(Narrow(a->value)));
    // Attribute order carries no meaning, and the script sorts as well. Byte order of UTF-8 equals
    // code point order, so both sides agree on names outside ASCII too.
    std::sort(attrs.begin(), attrs.end());
    out += std::to_string(depth) + " <" + Narrow(c->name) + ">";
    for (const std::string& a : attrs) out += " " + a;
    // A comment counts as a child here and in the script, so text standing beside elements or
    // comments is compared on neither side.
    if (c->children.empty()) out += " text=" + Escape(Narrow(c->value));
    out += "\n";
    Dump(c, depth + 1, out);
  }
}

// The literal's bytes, embedded zeros included.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  // N includes the literal's closing zero, which is dropped. Building from the pointer alone would
  // cut UTF-16 text at its first zero byte.
  return std::string(s, N - 1);
}

bool Load(XmlDocument& doc, const std::string& bytes) {
  return doc.loadFromMemory(bytes.data(), bytes.size());
}

// The same view of a file from Python's DOM reader. Files outside the subset this reader
// understands alike (entities, CDATA, single quotes, line breaks inside tags, CR) are skipped.
const char* kPythonDumper = R"PY(
import sys, glob, re
from xml.dom import minidom
def simple(raw):
    if '&' in raw or 'CDATA' in raw or '\r' in raw or '[' in raw: return False
    for tag in re.findall(r'<[^!][^>]*>', raw):
        if '\n' in tag or '\t' in tag or "'" in tag: return False
    return raw.count('<?') <= 1
def esc(s): return s.replace('\\', '\\\\').replace('\n', '\\n')
def dump(node, depth, out):
    for c in node.childNodes:
        if c.nodeType in (c.COMMENT_NODE, c.DOCUMENT_TYPE_NODE):
            out.append('%d #comment' % depth)
        elif c.nodeType == c.ELEMENT_NODE:
            attrs = sorted('%s=%s' % (k, esc(v)) for k, v in c.attributes.items())
            line = '%d <%s>' % (depth, c.tagName) + ''.join(' ' + a for a in attrs)
            kids = [k for k in c.childNodes if k.nodeType in (k.ELEMENT_NODE, k.COMMENT_NODE)]
            if not kids:
                line += ' text=' + esc(''.join(k.data for k in c.childNodes if k.nodeType == k.TEXT_NODE))
            out.append(line)
            dump(c, depth + 1, out)
groups = ['/usr/share/xml/*/*.xml', '/usr/share/dbus-1/interfaces/*.xml',
          '/usr/share/mime/application/*.xml', '/usr/share/mime/text/*.xml']
for pattern in groups:
  picked = 0
  for f in sorted(glob.glob(pattern)):
    if picked == 3: break
    try:
        raw = open(f, encoding='utf-8').read()
        if len(raw) > 300000 or not simple(raw): continue
        out = []
        dump(minidom.parseString(raw.encode('utf-8')), 0, out)
    except Exception:
        continue
    picked += 1
    sys.stdout.write('FILE %s\n%s\nEND\n' % (f, '\n'.join(out)))
)PY";

std::string RunPython() {
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before python3 opens it. It is written to the working directory.
  std::ofstream("dumper.py") << kPythonDumper;
  // The deleter closes the pipe and waits for the child on every return, and is not called when
  // popen gave null. The exit status is dropped: without python3 the output is simply empty.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen("python3 dumper.py", "r"), pclose);
  std::string out;
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

TEST(Xml, AgreesWithAnIndependentParserOnRealFiles) {
  std::istringstream expected(RunPython());
  std::string line;
  int files = 0;
  while (std::getline(expected, line)) {
    // Each record is a FILE line, the dump and an END line. A dump line starts with its depth, so
    // it cannot be mistaken for END.
    ASSERT_EQ(line.rfind("FILE ", 0), 0u) << line;
    std::string path = line.substr(5), want;
    while (std::getline(expected, line) && line != "END") want += line + "\n";
    // A dump without nodes is still printed as one empty line, while Dump adds nothing for such a
    // tree.
    if (want == "\n") want.clear();
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    XmlDocument doc;
    ASSERT_TRUE(Load(doc, bytes)) << path;
    std::string got;
    Dump(&doc, 0, got);
    EXPECT_EQ(got, want) << path;
    ++files;
  }
  // Finding no files is reported as a skip, since a pass would suggest that a comparison had taken
  // place.
  if (files == 0) GTEST_SKIP() << "no suitable XML files on this machine";
}

TEST(Xml, Quirks) {
  // The table fixes this reader's own behaviour, which is looser than XML: an end tag closes the
  // open element whatever its name, single-quoted attributes are dropped and entities stay
  // undecoded.
  const struct {
    const char* text;
    bool ok;
    const char* dump;
  } cases[] = {
      {"<a x=\"1\" y=\"2\"/>", true, "0 <a> x=1 y=2 text=\n"},
      {"<a>text</b>", true, "0 <a> text=text\n"},
      {"<a><b/></a>", true, "0 <a>\n1 <b> text=\n"},
      {"<a>", false, nullptr},
      {"</a>", false, nullptr},
      {"<a x='1'>v</a>", true, "0 <a> text=v\n"},
      {"<a>&lt;&amp;</a>", true, "0 <a> text=&lt;&amp;\n"},
      {"<?xml version=\"1.0\"?><r>1</r>", true, "0 <r> text=1\n"},
      {"<r><!-- hi --></r>", true, "0 <r>\n1 #comment\n"},
      {"<r><!x></r>", false, nullptr},
      {"<a x=\"1/>", true, "0 <a> text=\n"},  // unterminated value dropped
      {"<a x=\"1\" y=\"2></a>", true, "0 <a> x=1 text=\n"},  // unterminated value dropped
      {"<a b=\"1\"", true, ""},                               // label without end stops parsing
      {"<a><>", false, nullptr},                              // empty label ends parsing open
      {"<r><a>1</a><a>2</a></r>", true, "0 <r>\n1 <a> text=1\n1 <a> text=2\n"},
  };
  for (const auto& c : cases) {
    XmlDocument doc;
    EXPECT_EQ(Load(doc, c.text), c.ok) << c.text;
    // Refused texts have a null dump, which must not reach the string comparison below.
    if (!c.ok) continue;
    std::string got;
    Dump(&doc, 0, got);
    EXPECT_EQ(got, c.dump) << c.text;
  }
}

TEST(Xml, CommentTextAndAttributeLookup) {
  XmlDocument doc;
  ASSERT_TRUE(Load(doc, "<r a=\"1\" b='2'><!-- hi --><c/><c/></r>"));
  const XmlNode* r = doc.findChild(L"r");
  ASSERT_NE(r, nullptr);
  // A comment node keeps its text in name, with the surrounding spaces.
  EXPECT_EQ(r->children.front()->name, L" hi ");
  ASSERT_NE(r->findAttribute(L"a"), nullptr);
  EXPECT_EQ(r->findAttribute(L"b"), nullptr);
  slim::NodeIterator it;
  int count = 0;
  // The iterator carries the position between calls, so findFirstChild has to set it before
  // findNextChild can go on from there.
  for (XmlNode* c = r->findFirstChild(L"c", it); c; c = r->findNextChild(L"c", it)) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r->findNextChild(L"c", it), nullptr);  // stays at the end
}

TEST(Xml, Encodings) {
  const struct {
    // A std::string keeps its length, which the UTF-16 cases need because they are full of zero
    // bytes.
    std::string bytes;
    bool ok;
    std::wstring value;
  } cases[] = {
      {"<a", false, L""},                                           // under three bytes
      {"<a>\xC3\xA9</a>", true, L"\u00E9"},                         // two-byte sequence
      {"<a>\xE2\x82\xAC</a>", true, L"\u20AC"},                     // three bytes
      {"<a>\xF0\x9F\x98\x80 x</a>", true, L"\U0001F600 x"},         // four bytes, not cut short
      {"<a>\xC3</a>", false, L""},                                  // malformed without BOM
      {"\xEF\xBB\xBF<a>x</a>", true, L"x"},
      {"\xEF\xBB\xBF<a>x</a>\x80", true, L"x"},                     // BOM skips detection
      {"\xEF\xBB\xBF<a>x\xF0\x9F", false, L""},                     // cut sequence ends text
      {Bytes("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0>\0"), true, L"\u00E9"},
      {Bytes("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0>"), true, L"\u00E9"},
      {Bytes("\xFF\xFE<\0a\0>\0x\0<\0/\0>\0\0"), true, L"x"},  // odd byte ignored
  };
  for (const auto& c : cases) {
    XmlDocument doc;
    EXPECT_EQ(Load(doc, c.bytes), c.ok) << c.bytes;
    if (c.ok) {
      // Calling front() on an empty list is undefined, so the test has to stop here if nothing was
      // built.
      ASSERT_FALSE(doc.children.empty()) << c.bytes;
      EXPECT_EQ(doc.children.front()->value, c.value) << c.bytes;
    }
  }
}

TEST(Xml, Utf8DetectionAndBoundedDecoding) {
  const struct {
    const char* bytes;
    bool valid;
    // Counts the wide characters written. Decoding stops at the first bad sequence and keeps what
    // came before: "a\x80" gives 1, and a text that begins badly gives 0.
    size_t decoded;
  } cases[] = {
      {"abc", true, 3},
      {"\xC3\xA9", true, 1},
      {"\xF0\x9F\x98\x80", true, 1},
      {"a\x80", false, 1},
      {"a\xE2\x82", false, 1},
      {"\xF8\x80\x80\x80\x80", false, 0},
  };
  for (const auto& c : cases) {
    size_t n = std::char_traits<char>::length(c.bytes);
    EXPECT_EQ(slim::detectUtf8(c.bytes, n), c.valid) << c.bytes;
    wchar_t out[8];
    EXPECT_EQ(slim::utf8toutf16(c.bytes, n, out, 8), c.decoded) << c.bytes;
  }
  // With room for one character the result is 1 and not 3, so the return value is what was stored,
  // not what would have been needed.
  wchar_t one[1];
  EXPECT_EQ(slim::utf8toutf16("abc", 3, one, 1), 1u);
}

TEST(Xml, ReloadReplacesTree) {
  XmlDocument doc;
  ASSERT_TRUE(Load(doc, "<a/><b/>"));
  EXPECT_EQ(doc.children.size(), 2u);
  // The failed load sits between two good ones on purpose: the single child counted afterwards
  // shows that neither the first tree nor the unfinished one is left over.
  EXPECT_FALSE(Load(doc, "<c>"));
  ASSERT_TRUE(Load(doc, "<d/>"));
  EXPECT_EQ(doc.children.size(), 1u);
  doc.removeChild(doc.children.front());
  EXPECT_TRUE(doc.children.empty());
  EXPECT_EQ(doc.addChild(L"x", slim::DOCUMENT), nullptr);
}

}  // namespace

namespace {

TEST(XmlDeathTest, NullNameStops) {
  slim::XmlDocument doc;
  slim::NodeIterator it;
  // EXPECT_DEATH runs the call in a child process and matches the pattern against its error
  // output, so the checked condition's wording is part of this test.
  EXPECT_DEATH(doc.findChild(nullptr), "wanted != nullptr");
  EXPECT_DEATH(doc.findFirstChild(nullptr, it), "wanted != nullptr");
}

}  // namespace

namespace {

TEST(Xml, DeepNestingIsBuiltAndFreedWithoutRecursion) {
  // One stack frame per level at this depth would be likely to overflow the stack. Dump recurses
  // in just that way, so it cannot be used on these trees.
  const size_t depth = 200000;
  std::string open, close;
  for (size_t i = 0; i < depth; ++i) open += "<a>";
  for (size_t i = 0; i < depth; ++i) close += "</a>";
  for (const std::string& text : {open, open + close}) {
    auto doc = std::make_unique<XmlDocument>();
    // Only the second text is longer than open, so true is expected for it alone. The first, with
    // no end tags, fails and leaves a deep unfinished tree to be freed.
    EXPECT_EQ(Load(*doc, text), text.size() > open.size());
    // Destroys the tree inside the loop, so freeing is exercised for the failed load as well as
    // the complete one.
    doc.reset();
  }
}

}  // namespace

/*
 * Builds a tree of heap-allocated nodes from markup text and answers lookups by name on it. A load
 * drops the old children, turns the bytes into wide characters as the byte order mark directs
 * (UTF-8 without one), and passes them to the parser, which goes from tag to tag and hangs each
 * element or comment under the node currently open. A parent owns its children and attributes
 * through raw pointers, so removing or clearing them deletes them, and pointers handed out by
 * lookups die with them.
 */
#include "engine/data/xml.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/check.h"

namespace slim {

XmlNode::XmlNode(NodeType t, XmlNode* p) : type(t), parent(p) {}

XmlNode::~XmlNode() {
  clearChild();
  clearAttribute();
}

// Shared search loop of the lookups. It starts at the iterator's own position, so callers decide
// whether the current child is looked at again, and leaves it on the match or at the end.
XmlNode* XmlNode::findFrom(const wchar_t* wanted, NodeIterator& it) const {
  ZN_CHECK(wanted != nullptr);
  for (; it != children.end(); ++it)
    if ((*it)->name == wanted) return *it;
  return nullptr;
}

XmlNode* XmlNode::findChild(const wchar_t* wanted) const {
  NodeIterator it = children.begin();
  return findFrom(wanted, it);
}

XmlNode* XmlNode::findFirstChild(const wchar_t* wanted, NodeIterator& it) const {
  it = children.begin();
  return findFrom(wanted, it);
}

XmlNode* XmlNode::findNextChild(const wchar_t* wanted, NodeIterator& it) const {
  // Steps past the child returned last, or the same one would be found again. An iterator already
  // at the end stays there, so asking again after the last match just gives null.
  if (it != children.end()) ++it;
  return findFrom(wanted, it);
}

XmlAttribute* XmlNode::findAttribute(const wchar_t* wanted) const {
  for (XmlAttribute* a : attributes)
    if (wanted && a->name == wanted) return a;
  return nullptr;
}

XmlNode* XmlNode::addChild(const wchar_t* childName, NodeType childType) {
  // A DOCUMENT node is only ever a root, so it is refused before anything is allocated.
  if (childType != ELEMENT && childType != COMMENT) return nullptr;
  XmlNode* child = new XmlNode(childType, this);
  if (childName) child->name = childName;
  children.push_back(child);
  return child;
}

XmlAttribute* XmlNode::addAttribute(const wchar_t* attrName, const wchar_t* attrValue) {
  XmlAttribute* a = new XmlAttribute;
  if (attrName) a->name = attrName;
  if (attrValue) a->value = attrValue;
  attributes.push_back(a);
  return a;
}

// Matches by pointer, not by name, and deletes the child with its whole subtree. A pointer that is
// not a direct child is ignored and not deleted.
void XmlNode::removeChild(XmlNode* child) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (*it == child) {
      children.erase(it);
      delete child;
      // The erase has invalidated the iterator, so the loop must not advance it.
      return;
    }
  }
}

// Iterative, so that a deeply nested document cannot exhaust the stack: each node's children
// are taken over before it is deleted, so every delete is of a childless node.
void XmlNode::clearChild() {
  std::vector<XmlNode*> pending(children.begin(), children.end());
  children.clear();
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), node->children.begin(), node->children.end());
    // Without this the node's destructor would delete the children that are now also in pending.
    node->children.clear();
    delete node;
  }
}

void XmlNode::clearAttribute() {
  for (XmlAttribute* a : attributes) delete a;
  attributes.clear();
}

// ---- UTF-8 ---------------------------------------------------------------------------------

namespace {

// Length of the sequence a lead byte opens, 0 for a byte that cannot lead.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Decodes the sequence at src[i]; 0 when it is malformed or cut off by the end of the input.
size_t decodeOne(const unsigned char* src, size_t n, size_t i, wchar_t& out) {
  size_t len = sequenceLength(src[i]);
  // Since i is below n, the subtraction cannot wrap; comparing this way also avoids overflow in i
  // + len.
  if (len == 0 || len > n - i) return 0;
  // Indexed by sequence length, it keeps the lead byte's payload bits. For C3 A9 the length is 2:
  // C3 & 1F gives 3, then (3 << 6) | 29 gives E9.
  static const unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t cp = src[i] & leadMask[len];
  for (size_t k = 1; k < len; ++k) {
    if ((src[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (src[i + k] & 0x3F);
  }
  out = static_cast<wchar_t>(cp);
  return len;
}

}  // namespace

size_t utf8toutf16(const char* src, size_t n, wchar_t* dst, size_t max) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  size_t written = 0;
  for (size_t i = 0; i < n && written < max;) {
    // Decoding straight into dst is fine because the loop condition keeps written below max, and a
    // failed decode does not advance the count.
    size_t len = decodeOne(s, n, i, dst[written]);
    if (len == 0) break;
    i += len;
    ++written;
  }
  return written;
}

bool detectUtf8(const char* src, size_t n) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  wchar_t ignored;
  for (size_t i = 0; i < n;) {
    size_t len = decodeOne(s, n, i, ignored);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// ---- document ------------------------------------------------------------------------------

namespace {

// Running into the end of the text counts as a mismatch, so callers may pass any position without
// checking how much is left.
bool startsWith(const wchar_t* text, size_t length, size_t pos, const wchar_t* prefix) {
  size_t k = 0;
  for (; prefix[k]; ++k)
    if (pos + k >= length || text[pos + k] != prefix[k]) return false;
  return true;
}

size_t find(const wchar_t* text, size_t length, size_t from, wchar_t c) {
  for (size_t i = from; i < length; ++i)
    if (text[i] == c) return i;
  return std::wstring::npos;
}

size_t findStr(const wchar_t* text, size_t length, size_t from, const wchar_t* s) {
  for (size_t i = from; i < length; ++i)
    if (startsWith(text, length, i, s)) return i;
  return std::wstring::npos;
}

// Fills an element from its label (the text between '<' and '>').
void parseElement(const std::wstring& label, XmlNode* element) {
  size_t nameEnd = label.find_first_of(L" />");
  element->name = label.substr(0, nameEnd);
  // Only a space leads on to attributes; a name ended by '/' or by the end of the label has none.
  if (nameEnd == std::wstring::npos || label[nameEnd] != L' ') return;
  size_t pos = nameEnd;
  for (;;) {
    pos = label.find_first_not_of(L' ', pos);
    if (pos == std::wstring::npos) return;
    // For a label of a b="1" the name starts at 2 and ends at 3, the quotes are at 4 and 6, and
    // the next search starts at 7. The min covers a label that ends before any delimiter.
    size_t attrEnd = std::min(label.find_first_of(L" /=>", pos), label.size());
    size_t open = label.find(L'"', attrEnd);
    // This is also how the '/' of a self-closing tag ends the loop, as no quote follows it.
    if (open == std::wstring::npos) return;
    size_t close = label.find(L'"', open + 1);
    if (close == std::wstring::npos) return;
    XmlAttribute* a = element->addAttribute();
    a->name = label.substr(pos, attrEnd - pos);
    a->value = label.substr(open + 1, close - open - 1);
    pos = close + 1;
  }
}

}  // namespace

bool XmlDocument::parse(const wchar_t* text, size_t length) {
  // Invariant: contentStart has one entry for each element open between the document and current,
  // so it is empty exactly when current is the document.
  XmlNode* current = this;
  // Where the text of each open element begins.
  std::vector<size_t> contentStart;
  size_t pos = 0;
  for (;;) {
    size_t lt = find(text, length, pos, L'<');
    if (lt == std::wstring::npos) break;
    // The shortest comment, <!---->, takes seven characters. A comment runs to its "-->", so a '>'
    // inside its text does not end it.
    bool isComment = length - lt >= 7 && startsWith(text, length, lt + 1, L"!--");
    size_t end = isComment ? findStr(text, length, lt + 1, L"-->") : find(text, length, lt, L'>');
    if (end == std::wstring::npos) break;
    // Moves from the first dash to the '>', so that end means the same for comments and tags
    // below.
    if (isComment) end += 2;
    // Stops at an empty tag, which guarantees that label[0] and label.back() exist.
    if (end == lt + 1) break;
    std::wstring label(text + lt + 1, end - lt - 1);
    pos = end + 1;

    if (label[0] == L'/') {
      // A closing tag with nothing open would otherwise move current to the document's null
      // parent.
      if (contentStart.empty()) return false;
      // Only an element without children, comments included, gets a value. In <a>hi</a> the
      // content starts at 3 and the closing '<' is at 5, giving the two characters "hi".
      if (current->children.empty())
        current->value.assign(text + contentStart.back(), lt - contentStart.back());
      contentStart.pop_back();
      current = current->parent;
    } else if (label[0] == L'?') {
      continue;
    } else if (label[0] == L'!') {
      if (label.size() < 5) return false;
      // The label of <!--abc--> is !--abc--, eight characters: skipping three and dropping five in
      // total leaves "abc".
      current->addChild(label.substr(3, label.size() - 5).c_str(), COMMENT);
    } else {
      XmlNode* element = current->addChild(nullptr, ELEMENT);
      parseElement(label, element);
      if (label.back() != L'/') {
        current = element;
        contentStart.push_back(pos);
      }
    }
  }
  // An element still open at the end makes the parse fail, though the tree built so far stays in
  // place.
  return contentStart.empty();
}

bool XmlDocument::loadFromMemory(const char* buffer, size_t size) {
  clearChild();
  if (!buffer || size < 3) return false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer);
  bool le = b[0] == 0xFF && b[1] == 0xFE;
  bool be = b[0] == 0xFE && b[1] == 0xFF;
  if (le || be) {
    // The mark takes two bytes and each unit two more; an odd last byte is dropped.
    std::vector<wchar_t> wide((size - 2) / 2);
    for (size_t i = 0; i < wide.size(); ++i) {
      unsigned char lo = b[2 + 2 * i + (be ? 1 : 0)];
      unsigned char hi = b[2 + 2 * i + (be ? 0 : 1)];
      wide[i] = static_cast<wchar_t>(lo | (hi << 8));
    }
    return parse(wide.data(), wide.size());
  }
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    buffer += 3;
    size -= 3;
  } else if (!detectUtf8(buffer, size)) {
    return false;
  }
  // Each character comes from at least one byte, so size entries are enough.
  std::vector<wchar_t> wide(size);
  size_t n = utf8toutf16(buffer, size, wide.data(), wide.size());
  return parse(wide.data(), n);
}

}  // namespace slim

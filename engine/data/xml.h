#pragma once
// A small wide-character XML reader for texture and font descriptions. Deliberately minimal:
// entities are not decoded, closing tag names are not checked, attribute values are found only
// in double quotes, and only the space character separates attributes.
#include <cstddef>
#include <list>
#include <string>

namespace slim {

enum NodeType { DOCUMENT = 0, ELEMENT = 1, COMMENT = 2 };

struct XmlAttribute {
  std::wstring name;
  std::wstring value;
};

class XmlNode;
using NodeList = std::list<XmlNode*>;
using NodeIterator = NodeList::const_iterator;

class XmlNode {
 public:
  XmlNode(NodeType type, XmlNode* parent);
  virtual ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  // First child of any type with that name, or null.
  XmlNode* findChild(const wchar_t* name) const;
  // Iterate over the children of one name; the iterator rests on the child returned.
  XmlNode* findFirstChild(const wchar_t* name, NodeIterator& it) const;
  XmlNode* findNextChild(const wchar_t* name, NodeIterator& it) const;
  XmlAttribute* findAttribute(const wchar_t* name) const;

  // Element or comment only; any other type adds nothing and gives null.
  XmlNode* addChild(const wchar_t* name = nullptr, NodeType type = ELEMENT);
  XmlAttribute* addAttribute(const wchar_t* name = nullptr, const wchar_t* value = nullptr);
  void removeChild(XmlNode* child);
  void clearChild();
  void clearAttribute();

  // For a comment, `name` holds the comment's text.
  std::wstring name;
  std::wstring value;
  NodeType type;
  std::list<XmlAttribute*> attributes;
  XmlNode* parent;
  NodeList children;

 private:
  XmlNode* findFrom(const wchar_t* name, NodeIterator& it) const;
};

class XmlDocument : public XmlNode {
 public:
  XmlDocument() : XmlNode(DOCUMENT, nullptr) {}
  // Replaces the document's children with the tree in buffer (UTF-8, with or without byte
  // order mark, or UTF-16 with one). False on malformed input.
  bool loadFromMemory(const char* buffer, size_t size);
  bool parse(const wchar_t* text, size_t length);
};

// Decodes UTF-8 into dst (at most max characters); stops at a malformed or truncated sequence.
// Returns the number of characters written.
size_t utf8toutf16(const char* src, size_t n, wchar_t* dst, size_t max);
// True when src is entirely well-formed UTF-8.
bool detectUtf8(const char* src, size_t n);

}  // namespace slim

#include <cstddef>
#include <cstdint>

#include "engine/data/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  slim::XmlDocument doc;
  doc.loadFromMemory(reinterpret_cast<const char*>(data), size);
  // Walk what was built, so a broken tree shows up here.
  slim::NodeIterator it;
  for (slim::XmlNode* n = doc.findFirstChild(L"a", it); n; n = doc.findNextChild(L"a", it))
    n->findAttribute(L"b");
  return 0;
}

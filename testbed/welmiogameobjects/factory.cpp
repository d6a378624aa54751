#include "testbed/welmiogameobjects/factory.h"

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{}};
  return table;
}
}  // namespace

GameObject* GOFactoryWelmio::CreateObject(int id) { return Creators().Create(id); }
std::vector<int> GOFactoryWelmio::GetIds() { return Creators().ids; }

}  // namespace Zarnith

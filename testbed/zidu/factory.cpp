#include "testbed/zidu/factory.h"

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{}};
  return table;
}
}  // namespace

GameObject* GOZiduFactory::CreateObject(int id) { return Creators().Create(id); }
std::vector<int> GOZiduFactory::GetIds() { return Creators().ids; }

}  // namespace Zarnith

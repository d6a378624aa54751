#include "testbed/welmiogameobjects/factory.h"

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{}};
  return table;
}
}  // namespace

GOFactoryWelmio::GOFactoryWelmio() : TableFactory(Creators()) {}

}  // namespace Zarnith

#include "testbed/gyrogameobjects/factory.h"

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{}};
  return table;
}
}  // namespace

GOFactoryGyro::GOFactoryGyro() : TableFactory(Creators()) {}

}  // namespace Zarnith

#include "testbed/zidu/factory.h"

#include "testbed/zidu/tarvelle.h"

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{
      MakeObjectCreator<GOTarvelle>(),
  }};
  return table;
}
}  // namespace

GOZiduFactory::GOZiduFactory() : TableFactory(Creators()) {}

}  // namespace Zarnith

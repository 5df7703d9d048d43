#pragma once
// The unit types and their aliases as the unit registration lists them, in
// the order of the factory's descriptors, read from the family's data file;
// the two multi-phase reactions close the list.

#include "vurex/test/TypeTableFile.h"

#include <vector>

#ifndef VUREX_UNIT_TYPE_TABLE
#error "VUREX_UNIT_TYPE_TABLE names the data file of the unit types"
#endif

namespace unittypes {

inline const std::vector<typetable::ListedType>& entries() {
  static const std::vector<typetable::ListedType> rows = typetable::read(VUREX_UNIT_TYPE_TABLE);
  return rows;
}

} // namespace unittypes

#pragma once
// The numbers a case derives from its inputs alone (a module's area from a
// share of the total), by their paths from the case as "new" names them
// ("GM3.A", "TEE.outSplit[0]"). The store keeps them as the case last wrote
// them, beside its rows (PersistencyOdbc::readDerived), so that one edited
// in its row is told from one the case derived.

#include <map>
#include <string>

using DerivedNumbers = std::map<std::string, double>;

#pragma once
// The one-line JSON listings of the "types" and "enumerators" commands.

#include <string>

namespace Vurex::User {

// {"types":[<descriptor>,...]}: every registered type and alias in the node
// factory's order of registration, a case type with the options declared
// for its parts (NodeFactory::listedDescriptor); no case is made. Sets
// status to 0.
std::string types(int& status);

// {"enumerators":[<enumerator>,...]}: the kernel record's enumerators, in
// the order added. Sets status to 0.
std::string enumerators(int& status);

} // namespace Vurex::User

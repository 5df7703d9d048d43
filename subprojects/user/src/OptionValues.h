#pragma once
// What an option admits, as the type listing declares it: an integer within
// its range, or a text its enumerator lists. One wording for an option given
// to "new" and for one read from the store.

#include <string>

#include "vurex/persistency/TypeDescriptor.h"

namespace Vurex::User::detail {

// "an integer from <min> to <max>"
std::string rangeOf(const IntegerOption& option);
// "one of <values> (<enumerator>)", or "a text" for an enumerator the kernel
// does not list.
std::string valuesOf(const StringOption& option);

// "option <name> = <value> is outside its range: an integer from ..."; empty
// when the value lies in the range.
std::string integerRefusal(const IntegerOption& option, long long value);
// "option <name> = "<value>" is not admitted: <name> takes one of ..."; empty
// when the enumerator lists the value, for an empty text (the reader's
// default) and for an enumerator the kernel does not list.
std::string stringRefusal(const StringOption& option, const std::string& value);

} // namespace Vurex::User::detail

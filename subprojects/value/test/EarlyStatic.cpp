// A static object in a translation unit linked before the value library: it
// builds dimensioned values and reads the constants while the library's own
// static initialisers have not run yet.
#include "EarlyStatic.h"

#include "vurex/value/Value.h"

namespace {

EarlyReading read() {
  const Vurex::Value p(1, "bar");
  return {p.value(), p.unitString(), gasConstant.value(), gasConstant.unitString(),
          (p / (gasConstant * referenceTemperature)).unitString()};
}

} // namespace

const EarlyReading earlyReading = read();

#pragma once
// Henry's-law pressure of a dissolved gas (private to the library):
//   ps = numerator / (18.0153 h0 exp(h1 (1/T - 1/298.15))),
// h0 and h1 the stored Henry parameters, 18.0153 kg/kmol water's molecular
// weight; the K-value is ps / P.

#include "vurex/components/Parameters.h"

#include "RouteSupport.h"

#include "vurex/utility/Diagnostic.h"

// The K-value traces print fewer asterisks than their level: three at 7,
// six at 10 (the component traces sit four levels below their mark).
#define VUREX_TRACE_KVLI(verbosity, level, function, message)                                      \
  do {                                                                                             \
    if (::globalVerbosity + (verbosity) >= (level)) {                                              \
      ::Vurex::Utility::traceHead(std::cout, (function), (level)-4) << message << std::endl;       \
    }                                                                                              \
  } while (0)

namespace henry {

inline routes::Value pressure(const Parameters& h, const routes::Value& T, double numerator) {
  using namespace routes;
  const Value x = make(h[1], kelvin()) * (1.0 / T - 1.0 / referenceTemperature);
  const Value d = (h[0] * 18.0153) * exp(x);
  return make(numerator, pascal()) / d;
}

} // namespace henry

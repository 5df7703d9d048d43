#pragma once
// Components made up for tests and benchmarks from their critical constants,
// for the models that read nothing else of a component.

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/value/Value.h"

// A component with the given critical temperature [K], critical pressure [Pa]
// and acentric factor; its correlations are those of carbon dioxide.
inline ComponentGeneric* makeCriticalComponent(const char* name, double Tc, double Pc,
                                               double omega) {
  using Vurex::Value;
  return new ComponentDippr(name, Value(44.0, "kg/kmol"), Value(Pc, "Pa"), Value(Tc, "K"),
                            Value(468.0, "kg/m3"), Value(0.0), Value(0.035, "m3/kmol"),
                            Value(-3.9e8, "J/kmol"), Value(-3.9e8, "J/kmol"),
                            Value(2.173e7, "J/kg"), Value(0.274), Value(omega),
                            {140.54, -4735, 0, 0, -21.268, 0.040909, 1, 216.58, 304.21},
                            Parameters(29370, 34540, 1428, 26400, 588, 50, 5000),
                            Parameters(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21),
                            Parameters(0.4406, -0.0012175, 0, 0, 0, 216.58, 300),
                            Parameters(3.69, -0.3838, 964, 1.86e6, 0, 194.67, 1500),
                            Parameters(18.775, -402.92, -4.6854, -6.9171e-26, 10, 216.58, 303.15),
                            Parameters(2.148e-6, 0.46, 290, 0, 0, 194.67, 1500),
                            Parameters(0.08071, 1.2662, 0, 0, 0, 216.58, 304.21), Parameters());
}

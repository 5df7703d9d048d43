#pragma once
// The component list as the kernel fills it, for tests and benchmarks that
// compute with the built-in components.

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"

// Replaces the global component list by the kernel's five components in the
// kernel's order: CO2, CH4, H2O, N2, O2, Henry data on.
inline void fillKernelComponents() {
  components.clear();
  components.add(new purecomps::CO2("CO2", true));
  components.add(new purecomps::methane("CH4"));
  components.add(new purecomps::water("H2O"));
  components.add(new purecomps::N2("N2", true));
  components.add(new purecomps::O2("O2", true));
}

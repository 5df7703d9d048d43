#pragma once
// Shared helpers of the PC-SAFT tests: published pure-fluid parameters, and a
// fixture that owns the process-wide parameter tables and the component list
// (as many components as fluids) for one test.

#include "EosTestSupport.h"

#include "vurex/phases/PcsaftParameters.h"

#include <initializer_list>
#include <string>

namespace pcsafttest {

using Phase::PcsaftParameters;

struct Fluid {
  double m, sigma, epsk; // -, A, K
};
// Gross and Sadowski's pure-component parameters.
constexpr Fluid methane{.m = 1.0, .sigma = 3.7039, .epsk = 150.03};
constexpr Fluid ethane{.m = 1.6069, .sigma = 3.5206, .epsk = 191.42};
constexpr Fluid nitrogen{.m = 1.2053, .sigma = 3.3130, .epsk = 90.96};

inline void clearTables() {
  PcsaftParameters::ncomp = 0;
  for (int i = 0; i < PcsaftParameters::NC; ++i) {
    PcsaftParameters::m[i] = PcsaftParameters::sigma[i] = PcsaftParameters::epsk[i] = 0.0;
    for (int j = 0; j < PcsaftParameters::NC; ++j)
      PcsaftParameters::kij[i][j] = 0.0;
  }
}

// One component per fluid (critical constants of no account here) and the
// tables filled with the fluids' parameters.
inline void useFluids(std::initializer_list<Fluid> fluids) {
  int i = 0;
  for (const Fluid& f : fluids) {
    const std::string name = "C" + std::to_string(i);
    components.add(eostest::makeComponent(name.c_str(), 300.0, 4e6, 0.1));
    PcsaftParameters::m[i] = f.m;
    PcsaftParameters::sigma[i] = f.sigma;
    PcsaftParameters::epsk[i] = f.epsk;
    ++i;
  }
  PcsaftParameters::resize(i);
}

class TablesFixture : public eostest::ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    clearTables();
  }
  void TearDown() override {
    clearTables();
    ComponentsFixture::TearDown();
  }
};

} // namespace pcsafttest

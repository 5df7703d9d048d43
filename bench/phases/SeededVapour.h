#pragma once
// A five-component vapour at 300 K and 2 MPa, reduced density 0.05, as the
// phase benchmarks evaluate it: with 5 derivative directions in force, T,
// the reduced density and the first three fractions are seeded, so that the
// models carry the derivatives a flash asks for.

#include "vurex/core/Vector.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Value.h"

#include <cstddef>
#include <utility>
#include <vector>

template <class Model>
struct SeededVapour {
  SeededVapour(Model& model, std::vector<Vurex::Value> fractionValues, int directions)
      : fractions(std::move(fractionValues)), x(fractions) {
    model.setPhaseType(Vurex::Utility::PhaseType::vapor);
    model.beta() = Vurex::Value(0.05);
    if (directions == 5) {
      T.scalar().seed(0);
      model.beta().scalar().seed(1);
      for (std::size_t i = 0; i < 3; ++i)
        fractions[i].scalar().seed(static_cast<int>(2 + i));
    }
    sumx = x.sum();
  }

  SeededVapour(const SeededVapour&) = delete; // x views fractions
  SeededVapour& operator=(const SeededVapour&) = delete;

  std::vector<Vurex::Value> fractions;
  Vector x;
  Vurex::Value T{300.0, "K"};
  const Vurex::Value P{2e6, "Pa"};
  Vurex::Value sumx;
  const Vurex::Value unusedDensity{1.0, "kmol/m3"};
};

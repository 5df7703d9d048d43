#pragma once
// Shared pieces of the activity-model tests: component lists, filling and
// emptying the process-wide parameter sets, preparing a model, and reading
// derivatives along seeded directions.

#include "PhasesSupport.h"

#include "vurex/phases/ActivityModel.h"
#include "vurex/phases/ActivityParameters.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace activitytest {

using phasetest::PhaseType;
using Vurex::Value;
using Scalar = GenericActive<double>;
using Matrix = std::vector<std::vector<double>>;

// ---- components --------------------------------------------------------------------

// Methane and water: two components without Henry's-law data.
inline void fillMethaneWater() {
  components.clear();
  components.add(new purecomps::methane("CH4"));
  components.add(new purecomps::water("H2O"));
}

// Methane, water and carbon dioxide referred to Henry's law.
inline void fillMethaneWaterCarbonDioxide() {
  fillMethaneWater();
  components.add(new purecomps::CO2("CO2", true));
}

// ---- parameter sets ----------------------------------------------------------------

// A square matrix row by row.
inline std::vector<double> rowMajor(const Matrix& m) {
  std::vector<double> table;
  for (const auto& row : m)
    table.insert(table.end(), row.begin(), row.end());
  return table;
}

// An n x n matrix with every entry v.
inline Matrix filled(int n, double v) {
  return Matrix(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), v));
}

inline void setNrtl1(const Matrix& alfa, const Matrix& b) {
  ParametersNrtl1::alfaTable() = rowMajor(alfa);
  ParametersNrtl1::bTable() = rowMajor(b);
}

// The binary of the NRTL reference values (b_12 600 K, b_21 300 K) with the
// non-randomness parameters given.
inline void binaryNrtl1(double alfa12, double alfa21) {
  setNrtl1({{0, alfa12}, {alfa21, 0}}, {{0, 600}, {300, 0}});
}

struct Nrtl2Set {
  Matrix a, b, c, d, e, f;
};

inline void setNrtl2(const Nrtl2Set& p) {
  ParametersNrtl2::aTable() = rowMajor(p.a);
  ParametersNrtl2::bTable() = rowMajor(p.b);
  ParametersNrtl2::cTable() = rowMajor(p.c);
  ParametersNrtl2::dTable() = rowMajor(p.d);
  ParametersNrtl2::eTable() = rowMajor(p.e);
  ParametersNrtl2::fTable() = rowMajor(p.f);
}

// Every set as the system leaves it: empty.
inline void clearActivityParameters() {
  for (auto* table :
       {&ParametersNrtl1::alfaTable(), &ParametersNrtl1::bTable(), &ParametersNrtl2::aTable(),
        &ParametersNrtl2::bTable(), &ParametersNrtl2::cTable(), &ParametersNrtl2::dTable(),
        &ParametersNrtl2::eTable(), &ParametersNrtl2::fTable()})
    table->clear();
  unifacComponentSubgroupsMap().clear();
}

// Empties the parameter sets and the component list after each test.
class ActivityTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clearActivityParameters();
    components.clear();
  }
};

// ---- evaluation --------------------------------------------------------------------

inline std::vector<Value> fractions(const std::vector<double>& x) {
  return std::vector<Value>(x.begin(), x.end());
}

// The model prepared at T [K] and mole fractions x.
inline void prepare(Phase::Activity::Model& model, double T, const std::vector<double>& x) {
  std::vector<Value> values = fractions(x);
  model.prepare(Value(T, "K"), Vector(values));
}

// What a derivative test reads from a prepared model.
using Outputs = std::function<std::vector<double>(Phase::Activity::Model&)>;

// The activity coefficients of every component.
inline std::vector<double> gammas(Phase::Activity::Model& model) {
  std::vector<double> out;
  for (int i = 0; i < NCOMPONENTS; ++i)
    out.push_back(model.gamma(i).value());
  return out;
}

// Checks the derivatives that automatic differentiation gives for `outputs`
// along T (direction 0) and every x_j (direction 1 + j) against fourth-order
// central differences of the same outputs, to 1e-6 relative. `automatic`
// reads the scalars of the outputs from the seeded model.
template <class Model>
void expectDerivativesAgree(double T, const std::vector<double>& x, const Outputs& outputs,
                            const std::function<std::vector<Scalar>(Model&)>& automatic) {
  const int directions = 1 + static_cast<int>(x.size());
  std::vector<std::vector<double>> derivative; // [output][direction]
  pushActiveState(directions);
  {
    Model model;
    model.setPhaseType(PhaseType::liquid);
    Value temperature(T, "K");
    temperature.scalar().seed(0);
    std::vector<Value> values = fractions(x);
    for (std::size_t j = 0; j < values.size(); ++j)
      values[j].scalar().seed(1 + static_cast<int>(j));
    model.prepare(temperature, Vector(values));
    for (const Scalar& s : automatic(model)) {
      std::vector<double> row;
      for (int d = 0; d < directions; ++d)
        row.push_back(s.derivative(d));
      derivative.push_back(row);
    }
  }
  popActiveState();

  Model model;
  model.setPhaseType(PhaseType::liquid);
  for (int d = 0; d < directions; ++d) {
    const double h = d == 0 ? 1e-2 : 1e-4;
    for (std::size_t k = 0; k < derivative.size(); ++k) {
      const auto along = [&](double step) {
        std::vector<double> shifted = x;
        double t = T;
        if (d == 0)
          t += step;
        else
          shifted[static_cast<std::size_t>(d - 1)] += step;
        prepare(model, t, shifted);
        return outputs(model)[k];
      };
      const double difference = phasetest::centralDifference(along, 0.0, h);
      EXPECT_NEAR(derivative[k][static_cast<std::size_t>(d)], difference,
                  1e-6 * std::max(std::abs(difference), 1e-9))
          << "output " << k << " direction " << d;
    }
  }
}

} // namespace activitytest

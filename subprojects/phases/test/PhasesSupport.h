#pragma once
// Shared pieces of the phase tests: component lists, small concrete phases
// over the abstract phase classes, a model that records its calls, and
// helpers for dimensioned arguments and derivatives.

#include "vurex/components/ComponentDippr.h"
#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Ideal.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolar.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include "vurex/test/UnitValues.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace phasetest {

using Vurex::Value;
using Mode = Vurex::Utility::MassBalanceMode;
using PhaseType = Vurex::Utility::PhaseType;

// A gas with carbon dioxide's correlations and a chosen molecular weight, so
// that flows and weights come out as round numbers and two of them are
// identical but for the name.
class ToyGas : public ComponentDippr {
 public:
  ToyGas(const std::string& name, double mw)
      : RouteHeatVaporDippr(nullptr, cpig()), RouteVolumeLiquidDippr(nullptr, dnl()),
        ComponentDippr(name, Value(mw, "kg/kmol"), Value(7.383e6, "Pa"), Value(304.21, "K"),
                       Value(468.189361702128, "kg/m3"), Value(0.0), Value(0.0350189, "m3/kmol"),
                       Value(-3.9351e8, "J/kmol"), Value(-3.9437e8, "J/kmol"),
                       Value(2.173e7, "J/kg"), Value(0.274), Value(0.223621),
                       {140.54, -4735, 0, 0, -21.268, 0.040909, 1, 216.58, 304.21}, cpig(), dnl(),
                       Parameters(0.4406, -0.0012175, 0, 0, 0, 216.58, 300),
                       Parameters(3.69, -0.3838, 964, 1.86e6, 0, 194.67, 1500),
                       Parameters(18.775, -402.92, -4.6854, -6.9171e-26, 10, 216.58, 303.15),
                       Parameters(2.148e-6, 0.46, 290, 0, 0, 194.67, 1500),
                       Parameters(0.08071, 1.2662, 0, 0, 0, 216.58, 304.21), Parameters(0.0, 0.0)) {
  }

 protected:
  // The correlations a derived class hands to its own virtual bases.
  static Parameters cpig() { return Parameters(29370, 34540, 1428, 26400, 588, 50, 5000); }
  static Parameters dnl() { return Parameters(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21); }
};

// Toy gases "A", "B", ... with the given molecular weights.
inline void fillToys(const std::vector<double>& weights) {
  components.clear();
  std::string name = "A";
  for (double mw : weights) {
    components.add(new ToyGas(name, mw));
    ++name[0];
  }
}

class BuiltInComponents : public ::testing::Test {
 protected:
  void SetUp() override { fillKernelComponents(); }
  void TearDown() override { components.clear(); }
};

// Two gases of 44 and 16 kg/kmol.
class TwoGases : public ::testing::Test {
 protected:
  void SetUp() override { fillToys({44.0, 16.0}); }
  void TearDown() override { components.clear(); }
};

// ---- concrete phases over the abstract classes ------------------------------------

// The abstract parts of the phase interface, supplied as the registered
// phase types supply them.
template <class Base>
class Concrete : public Base {
 public:
  template <class... Extra>
  explicit Concrete(const std::string& tag, Extra&&... extra)
      : Base(Defaults(tag, "test phase"), 0, nullptr, nullptr, nullptr,
             std::forward<Extra>(extra)...) {}
  void initializeNonPersistents() override {}
  Phase::Mass& operator=(Phase::Mass&& other) override {
    Object::operator=(other);
    return *this;
  }
  Phase::Mass& operator=(const Phase::Mass& other) override {
    Object::operator=(other);
    return *this;
  }
};

using MassPhase = Concrete<Phase::Mass>;
using MolarPhase = Concrete<Phase::MassMolar>;

// A generic phase over the ideal model, of the given phase type.
class IdealPhase : public Concrete<Phase::Generic> {
 public:
  explicit IdealPhase(const std::string& tag, PhaseType type = PhaseType::vapor)
      : Concrete<Phase::Generic>(tag, std::make_unique<Phase::Ideal>()) {
    setPhaseType(type);
  }
  Phase::Ideal& ideal() { return dynamic_cast<Phase::Ideal&>(model()); }
};

// A property model that records its arguments and returns fixed results.
class RecordingModel : public Phase::Generic::Interface {
 public:
  explicit RecordingModel(int* destroyed = nullptr) : destroyed_(destroyed) {}
  ~RecordingModel() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

  void initializeNonPersistents(const Vector&, const Value&, const Value&) override {}
  void prepare(const Value& T, const Vector& x) override {
    calls.push_back("prepare");
    first = T.value();
    size = x.size();
  }
  void preparefugacity(const Value& P, const Value& T, const Vector& x,
                       const Value& sumx) override {
    calls.push_back("preparefugacity");
    record(P, T, x, sumx);
  }
  const Value& calculate_P_(const Value& rho, const Value& T, const Vector& x,
                            const Value& sumx) override {
    calls.push_back("calculate_P_");
    record(rho, T, x, sumx);
    return result;
  }
  const Value& calculate_rho_(const Value& P, const Value& T, const Vector& x) override {
    calls.push_back("calculate_rho_");
    record(P, T, x, Value());
    if (fail) throw ErrorRunTime("RecordingModel::calculate_rho_", "failed");
    return result;
  }
  const Value& calculate_H_(const Value& P, const Value& T, const Vector& x) override {
    calls.push_back("calculate_H_");
    record(P, T, x, Value());
    if (fail) throw ErrorRunTime("RecordingModel::calculate_H_", "failed");
    return result;
  }
  const Value& calculate_S_(const Value& P, const Value& T, const Vector& x) override {
    calls.push_back("calculate_S_");
    record(P, T, x, Value());
    if (fail) throw ErrorRunTime("RecordingModel::calculate_S_", "failed");
    return result;
  }
  const Value& calculate_Cp_(const Value& P, const Value& T, const Vector& x) override {
    calls.push_back("calculate_Cp_");
    record(P, T, x, Value());
    return result;
  }
  const Value& fugacity_(int i) override {
    calls.push_back("fugacity_");
    first = i;
    return result;
  }
  Value mu_(const Value& T, const Value& P, const Vector& x) override {
    calls.push_back("mu_");
    record(T, P, x, Value());
    return result;
  }
  Value kappa_(const Value& T, const Value& P, const Vector& x) override {
    calls.push_back("kappa_");
    record(T, P, x, Value());
    return result;
  }
  Value sigma_(const Value& T, const Value& P, const Vector& x) override {
    calls.push_back("sigma_");
    record(T, P, x, Value());
    return result;
  }

  std::vector<std::string> calls;
  double first = 0;  // first argument of the last call
  double second = 0; // second argument of the last call
  double sumx = -1;  // sumx of the last call that has one
  std::size_t size = 0;
  std::vector<double> x; // the fractions seen by the last call
  Value result = Value(42.0);
  bool fail = false;

 private:
  void record(const Value& a, const Value& b, const Vector& v, const Value& s) {
    first = a.value();
    second = b.value();
    size = v.size();
    x.clear();
    for (std::size_t i = 0; i < v.size(); ++i)
      x.push_back(v[i].value());
    if (!s.units().isInvalid()) sumx = s.value();
  }
  int* destroyed_;
};

// ---- checks ---------------------------------------------------------------------

// The message of the Error that f throws; fails the test when none is thrown.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  ADD_FAILURE() << "no error thrown";
  return "";
}

// Element-wise comparison of a quantity vector with plain numbers in SI.
inline void expectValues(const std::vector<Quantity>& actual, const std::vector<double>& expected,
                         const std::string& what, double tolerance = 1e-12) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i].value(), expected[i], tolerance * std::max(1.0, std::abs(expected[i])))
        << what << "[" << i << "]";
}

inline void setValues(std::vector<Quantity>& target, const std::vector<double>& values,
                      const UnitArray& units) {
  for (std::size_t i = 0; i < values.size(); ++i)
    target[i] = Value(values[i], units);
}

// Relative difference with a floor for values near zero.
inline double relativeError(double a, double b, double floor) {
  return std::abs(a - b) / std::max({std::abs(a), std::abs(b), floor});
}

// Fourth-order central difference of f at x with step h.
inline double centralDifference(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

} // namespace phasetest

// Flash answers that were reported without an error and were no answers,
// and states where an answer exists that ended with an error: near the
// critical point of CO2-rich mixtures, dense single phases and liquids
// asked for at gas states. Each answer is checked by criteria of this file:
// every present phase's density a root of a cubic equation of state written
// here from the textbook formula, phase fractions in [0, 1], and PH and PS
// flashes finding the temperature whose enthalpy or entropy they were given.

#include "FlashGrid.h"
#include "StreamTwoTestFixture.h"

#include "vurex/phases/EosInterface.h"
#include "vurex/phases/MassMolarProperties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vurex/streams/StreamOne.h"

namespace flashtest {
namespace {

using ::testing::HasSubstr;

// ---- the independent equations of state ---------------------------------------------------------

// P = R T / (v - b) - a / (v^2 + u b v + w b^2), van der Waals mixing
// without interaction parameters, with each model's own critical constants:
// Peng-Robinson (1976; the constants of its triple root to ten digits) and
// Soave's Redlich-Kwong (1972).
struct CubicForm {
  double u, w, omegaA, omegaB;
  double m0, m1, m2; // m = m0 + m1 omega + m2 omega^2
};
constexpr CubicForm pengRobinsonForm{2.0,     -1.0,    0.4572355289, 0.0777960739,
                                     0.37464, 1.54226, -0.26992};
constexpr CubicForm soaveForm{1.0, 0.0, 0.42747, 0.08664, 0.48, 1.574, -0.176};

constexpr double R = 8314.4; // J/(kmol*K)

// The pressure [Pa] of composition x at T [K] and molar density rho [kmol/m3].
double cubicPressure(const CubicForm& form, const std::vector<double>& x, double T, double rho) {
  std::vector<double> a(x.size(), 0.0);
  double b = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!(x[i] > 0.0)) continue;
    const ComponentGeneric& c = *components[static_cast<int>(i)];
    const double Tc = c.Tc().value();
    const double Pc = c.Pc().value();
    const double omega = c.omega().value();
    const double m = form.m0 + omega * (form.m1 + form.m2 * omega);
    const double alpha = std::pow(1.0 + m * (1.0 - std::sqrt(T / Tc)), 2);
    a[i] = form.omegaA * R * R * Tc * Tc / Pc * alpha;
    b += x[i] * form.omegaB * R * Tc / Pc;
  }
  double am = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = 0; j < x.size(); ++j)
      am += x[i] * x[j] * std::sqrt(a[i] * a[j]);
  const double v = 1.0 / rho;
  return R * T / (v - b) - am / (v * v + form.u * b * v + form.w * b * b);
}

// ---- the answer --------------------------------------------------------------------------------

Phase::EosInterface* eosOf(Phase::Mass* phase) {
  auto* generic = dynamic_cast<Phase::Generic*>(phase);
  return generic == nullptr ? nullptr : generic->model().equationOfState();
}

std::vector<double> normalised(std::vector<double> v) {
  double s = 0.0;
  for (double x : v)
    s += x;
  for (double& x : v)
    x /= s;
  return v;
}

std::vector<double> compositionOf(Phase::Mass* phase) {
  auto* generic = dynamic_cast<Phase::Generic*>(phase);
  std::vector<double> x;
  for (int i = 0; i < NCOMPONENTS; ++i)
    x.push_back(generic->x[static_cast<std::size_t>(i)].value());
  return normalised(x);
}

// Molar density [kmol/m3] of an equation-of-state phase at its reduced
// density.
double molarDensity(Phase::Mass* phase, double T) {
  Phase::EosInterface& eos = *eosOf(phase);
  std::vector<Value> x;
  for (double v : compositionOf(phase))
    x.emplace_back(v);
  eos.precompute(kelvin(T), Vector(x));
  return eos.rho_(eos.beta(), Value(1.0)).value();
}

double fractionOf(Phase::Mass* phase) {
  return dynamic_cast<Phase::Generic*>(phase)->fraction.value();
}

// Fractions in [0, 1] summing to 1, and every phase present put into the
// cubic form gives P to 1e-10.
void expectAnAnswer(Stream& stream, const CubicForm* form) {
  ASSERT_TRUE(stream.errors().empty()) << stream.errors().front();
  const double T = stream.temperature.value();
  const double P = stream.pressure.value();
  double sum = 0.0;
  for (Phase::Mass* phase : stream.phases()) {
    const double fraction = fractionOf(phase);
    EXPECT_GE(fraction, 0.0) << phase->tag();
    EXPECT_LE(fraction, 1.0) << phase->tag();
    sum += fraction;
    if (form == nullptr || !(fraction > 1e-8)) continue;
    const double rho = molarDensity(phase, T);
    EXPECT_NEAR(cubicPressure(*form, compositionOf(phase), T, rho), P, 1e-10 * P)
        << phase->tag() << " at " << rho << " kmol/m3";
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

// ---- the streams -------------------------------------------------------------------------------

class FlashAcceptanceTest : public StreamTwoTest {
 protected:
  void SetUp() override {
    StreamTwoTest::SetUp();
    setPcsaftParameters();
  }
};

const CubicForm* formOf(GridModel model) {
  switch (model) {
  case GridModel::pengRobinson:
    return &pengRobinsonForm;
  case GridModel::redlichKwongSoave:
    return &soaveForm;
  default:
    return nullptr;
  }
}

std::unique_ptr<Stream> flashedPT(GridModel model, const std::vector<double>& z, double T,
                                  double P) {
  auto stream = makeGridStream(model);
  feed(*stream, z, P, T);
  stream->calculate(1);
  return stream;
}

// CO2, CH4, H2O, N2, O2.
const std::vector<double> carbonDioxideNitrogen{0.9, 0.0, 0.0, 0.1, 0.0};
const std::vector<double> carbonDioxideMethane{0.5, 0.5, 0.0, 0.0, 0.0};
const std::vector<double> naturalGas{0.06, 0.9, 0.0, 0.04, 0.0};
const std::vector<double> methane{0.0, 1.0, 0.0, 0.0, 0.0};

// ---- the tables --------------------------------------------------------------------------------

// PT near the critical points and on dense single phases. The split of
// CO2/N2 at 295 K and 8 MPa has the vapour fraction 0.772 (an independent
// Peng-Robinson flash, k_ij 0); at 298 K and 9.1 MPa the state is one
// phase, which the Newton solve reached as two copies of it with fractions
// beyond [0, 1]. The natural gas at 200-220 K and 6-10 MPa is one dense
// phase, its root beyond the vapour's bound (PR: Z = 0.281 at 200 K, 6 MPa).
TEST_F(FlashAcceptanceTest, TemperaturePressureAnswers) {
  struct Row {
    const char* what;
    GridModel model;
    std::vector<double> z;
    double T, P;
    double vapourFraction; // -1: not checked
  };
  const Row rows[] = {
      {"PR CO2/N2 split", GridModel::pengRobinson, carbonDioxideNitrogen, 295.0, 8e6, 0.772},
      {"PR CO2/N2 one phase", GridModel::pengRobinson, carbonDioxideNitrogen, 298.0, 9.1e6, -1.0},
      {"PR CO2/CH4 one phase", GridModel::pengRobinson, carbonDioxideMethane, 266.0, 8.5e6, -1.0},
      {"PR natural gas dense", GridModel::pengRobinson, naturalGas, 200.0, 6e6, -1.0},
      {"PR natural gas dense 8 MPa", GridModel::pengRobinson, naturalGas, 200.0, 8e6, -1.0},
      {"PR natural gas dense 10 MPa", GridModel::pengRobinson, naturalGas, 200.0, 10e6, -1.0},
      {"PR natural gas dense 220 K", GridModel::pengRobinson, naturalGas, 220.0, 10e6, -1.0},
      {"RKS natural gas dense", GridModel::redlichKwongSoave, naturalGas, 200.0, 6e6, -1.0},
      {"RKS natural gas dense 8 MPa", GridModel::redlichKwongSoave, naturalGas, 200.0, 8e6, -1.0},
      {"RKS natural gas dense 10 MPa", GridModel::redlichKwongSoave, naturalGas, 200.0, 10e6, -1.0},
      {"RKS natural gas dense 220 K", GridModel::redlichKwongSoave, naturalGas, 220.0, 10e6, -1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto stream = flashedPT(row.model, row.z, row.T, row.P);
    expectAnAnswer(*stream, formOf(row.model));
    if (row.vapourFraction >= 0.0) {
      EXPECT_NEAR(fractionOf(stream->phases()[0]), row.vapourFraction, 1e-3);
    }
  }
}

// PH or PS at the enthalpy or entropy of a PT answer, from another start:
// the answer is the PT state's temperature to 1e-8, with its phases on
// roots of the cubic and fractions in [0, 1]. Each of these ended at
// another temperature without an error: on a vapour density that was a
// root only of the continued pressure (284.962 K), with a fraction beyond
// 1, or within a tolerance that held the formation enthalpy (230.000036 K).
TEST_F(FlashAcceptanceTest, RoundTripsFindTheirTemperature) {
  struct Row {
    const char* what;
    GridModel model;
    std::vector<double> z;
    double T, P;
    const char* mode;
    double start;
  };
  const Row rows[] = {
      {"PR CO2/N2 PH from 315 K", GridModel::pengRobinson, carbonDioxideNitrogen, 295.0, 8e6, "PH",
       315.0},
      {"PR CO2/N2 PH from 275 K", GridModel::pengRobinson, carbonDioxideNitrogen, 295.0, 8e6, "PH",
       275.0},
      {"PR CO2/CH4 PS from 246 K", GridModel::pengRobinson, carbonDioxideMethane, 266.0, 8.5e6,
       "PS", 246.0},
      {"PR CO2/CH4 PH from 286 K", GridModel::pengRobinson, carbonDioxideMethane, 266.0, 8.5e6,
       "PH", 286.0},
      {"RKS natural gas PH from 250 K", GridModel::redlichKwongSoave, naturalGas, 230.0, 10e6, "PH",
       250.0},
      {"RKS natural gas PH from 210 K", GridModel::redlichKwongSoave, naturalGas, 230.0, 10e6, "PH",
       210.0},
      {"RKS natural gas PS from 210 K", GridModel::redlichKwongSoave, naturalGas, 230.0, 10e6, "PS",
       210.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto reference = flashedPT(row.model, row.z, row.T, row.P);
    expectAnAnswer(*reference, formOf(row.model));
    const auto* total = reference->totalProperties();
    auto stream = makeGridStream(row.model);
    feed(*stream, row.z, row.P, row.start, row.mode);
    auto* target = stream->totalProperties();
    target->H = total->H;
    target->S = total->S;
    stream->calculate(1);
    expectAnAnswer(*stream, formOf(row.model));
    EXPECT_NEAR(stream->temperature.value(), row.T, 1e-8 * row.T);
    // A split is the PT answer's; a single phase of one root may carry
    // either label.
    const double split = fractionOf(reference->phases()[0]);
    if (split > 1e-8 && split < 1.0 - 1e-8) {
      EXPECT_NEAR(fractionOf(stream->phases()[0]), split, 1e-6);
    }
  }
}

// A single-phase stream of `type` with composition z flashed in PT.
std::unique_ptr<StreamOne> singlePhase(const char* type, const std::vector<double>& z, double T,
                                       double P) {
  auto stream = makeStreamOne(type);
  for (std::size_t i = 0; i < z.size(); ++i)
    stream->phase().x[i] = Value(z[i]);
  stream->phase().ndot = Value(1.0, "kmol/s");
  stream->pressure = pascal(P);
  stream->temperature = kelvin(T);
  stream->flashoption = std::string("PT");
  stream->calculate(1);
  return stream;
}

// The pressure [Pa] of an equation-of-state phase's own model at its
// reduced density, and its slope dP/dbeta by central differences.
double ownPressure(Phase::Mass* phase, double T, double& slope) {
  Phase::EosInterface& eos = *eosOf(phase);
  std::vector<Value> x;
  for (double v : compositionOf(phase))
    x.emplace_back(v);
  const Value t = kelvin(T);
  eos.precompute(t, Vector(x));
  const double beta = eos.beta().value();
  const double h = 1e-6 * beta;
  slope = (eos.eos(t, Value(beta + h), Value(1.0)).value() -
           eos.eos(t, Value(beta - h), Value(1.0)).value()) /
          (2.0 * h);
  return eos.eos(t, Value(beta), Value(1.0)).value();
}

// Single-phase streams at states where their model has one root: a vapour
// stream takes a dense supercritical root beyond its bound, a liquid stream
// a compressed liquid from a start where its pressure is negative; a
// liquid stream at a gas state, where its model has no liquid root, ends
// with an error that says so, once. Methane at 190 K and 5 MPa, just below
// its critical temperature and above its vapour pressure, has one root on
// Peng-Robinson, a liquid one: Z 0.2249, 14.1 kmol/m3 (the cubic in Z
// solved by numpy.roots from Tc 190.564 K, Pc 4.5992 MPa, omega 0.01142),
// so a vapour stream has none. Methane at 250 K and 20 MPa has the density
// 13.9 kmol/m3 (223 kg/m3; its compressibility 0.69 in the generalized
// chart at Tr 1.31, Pr 4.35).
TEST_F(FlashAcceptanceTest, SinglePhaseStreamsTakeTheRootOfTheirKind) {
  struct Row {
    const char* type;
    std::vector<double> z;
    double T, P;
    const CubicForm* form; // the independent check, or the model's own pressure
    double density;        // kmol/m3 to 1 %, or 0: not checked
    const char* error;     // the error's text, or null: no error
  };
  const std::vector<double> co2Rich{0.8, 0.2, 0.0, 0.0, 0.0};
  const Row rows[] = {
      {"PhasePengRobinson<vapor>", methane, 250.0, 2e7, &pengRobinsonForm, 0.0, nullptr},
      {"PhaseKwongRedlichSoave<vapor>", methane, 250.0, 2e7, &soaveForm, 0.0, nullptr},
      {"PhaseGerg2004<vapor>", methane, 250.0, 2e7, nullptr, 13.9, nullptr},
      {"PhasePcsaft<liquid>", co2Rich, 200.0, 5e6, nullptr, 0.0, nullptr},
      {"PhasePcsaft<liquid>", co2Rich, 200.0, 1e7, nullptr, 0.0, nullptr},
      {"PhasePcsaft<liquid>", co2Rich, 200.0, 2e7, nullptr, 0.0, nullptr},
      {"PhaseGerg2004<liquid>", methane, 300.0, 1e5, nullptr, 0.0, "has no liquid density root"},
      {"PhasePengRobinson<liquid>", methane, 300.0, 1e5, nullptr, 0.0,
       "has no liquid density root"},
      {"PhasePengRobinson<vapor>", methane, 190.0, 5e6, nullptr, 0.0, "has no vapor density root"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.T) + " K, " +
                 std::to_string(row.P) + " Pa");
    const auto stream = singlePhase(row.type, row.z, row.T, row.P);
    if (row.error != nullptr) {
      ASSERT_FALSE(stream->errors().empty());
      EXPECT_THAT(stream->errors().back(), HasSubstr(row.error));
      const auto& errors = stream->errors();
      EXPECT_EQ(std::count_if(
                    errors.begin(), errors.end(),
                    [&](const std::string& e) { return e.find(row.error) != std::string::npos; }),
                1)
          << ::testing::PrintToString(errors);
      continue;
    }
    ASSERT_TRUE(stream->errors().empty()) << stream->errors().front();
    Phase::Mass* phase = stream->phases()[0];
    if (row.form != nullptr) {
      expectAnAnswer(*stream, row.form);
    } else {
      double slope = 0.0;
      EXPECT_NEAR(ownPressure(phase, row.T, slope), row.P, 1e-10 * row.P);
      EXPECT_GT(slope, 0.0);
    }
    if (row.density > 0.0) {
      EXPECT_NEAR(molarDensity(phase, row.T), row.density, 0.01 * row.density);
    }
  }
}

} // namespace
} // namespace flashtest

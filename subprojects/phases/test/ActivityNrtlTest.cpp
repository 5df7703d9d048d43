// The NRTL activity model in its two parameter forms, the parameter sets it
// reads, and what every activity model adds to the ideal solution:
// activity coefficients against reference values, excess properties and
// their temperature derivatives, Henry's-law components, the refusal of
// parameter sets that do not match the component list, and the derivatives
// along the solver's directions.

#include "ActivitySupport.h"

#include "vurex/phases/ActivityNrtl.h"
#include "vurex/test/ErrorMessage.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace activitytest {
namespace {

using Phase::Activity::Nrtl;
using Phase::Activity::Nrtl1;
using Phase::Activity::Nrtl2;

// Has to agree with the model's own gas constant to better than 1e-7 relative, because hE is
// compared below with -R T^2 times a difference of gE/(R T).
constexpr double R = 8314.4; // J/(kmol*K)
// Marks a reference value that a case leaves out. It has to be detected with isnan, since NaN
// compares unequal even to itself.
constexpr double unchecked = std::numeric_limits<double>::quiet_NaN();

// Any form other than 1 gives Nrtl2. The phase is set to liquid here because preparefugacity
// refuses the others.
std::unique_ptr<Nrtl> makeNrtl(int form) {
  std::unique_ptr<Nrtl> model;
  if (form == 1)
    model = std::make_unique<Nrtl1>();
  else
    model = std::make_unique<Nrtl2>();
  model->setPhaseType(PhaseType::liquid);
  return model;
}

// The same binary in the second form: tau = b/T, alpha = c.
void binaryNrtl2AsNrtl1() {
  // With a, d, e and f at 0 only b/T is left of tau: at 300 K tau_12 = 600/300 = 2 and tau_21 =
  // 300/300 = 1, the same as in binaryNrtl1.
  setNrtl2({.a = filled(2, 0),
            .b = {{0, 600}, {300, 0}},
            .c = filled(2, 0.3),
            .d = filled(2, 0),
            .e = filled(2, 0),
            .f = filled(2, 0)});
}

// Three components with every parameter of the second form in use.
void ternaryNrtl2() {
  setNrtl2({.a = {{0, 0.5, -0.3}, {0.2, 0, 0.1}, {0.4, -0.2, 0}},
            .b = {{0, 300, 150}, {-100, 0, 250}, {200, 80, 0}},
            .c = filled(3, 0.3),
            .d = {{0, 1e-3, 2e-3}, {1e-3, 0, -1e-3}, {2e-3, -1e-3, 0}},
            .e = {{0, 0.1, -0.05}, {0.02, 0, 0.03}, {-0.04, 0.05, 0}},
            .f = {{0, 1e-4, -2e-4}, {3e-4, 0, 1e-4}, {-1e-4, 2e-4, 0}}});
}

// alfa is symmetric but b is not, so exchanging i and j in b changes the result for every pair.
void ternaryNrtl1() {
  setNrtl1({{0, 0.3, 0.2}, {0.3, 0, 0.47}, {0.2, 0.47, 0}},
           {{0, 600, -100}, {300, 0, 400}, {250, -50, 0}});
}

// ---- parameter sets ----------------------------------------------------------------

TEST_F(ActivityTest, ParameterSetsAsTheSystemLeavesThem) {
  // The tables are process-wide. This holds in any test order only because the fixture empties
  // them after each test.
  EXPECT_EQ(ParametersNrtl1::size(), 0);
  EXPECT_EQ(ParametersNrtl2::size(), 0);
  EXPECT_EQ(unifacComponentCount(), 0);
  // Caught by hand so that the text is compared as well as the type. A component without an entry
  // throws instead of giving an empty set.
  try {
    unifacSubgroupsOf(0);
    ADD_FAILURE() << "no error thrown";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid map<K, T> key");
  }
}

// The roots of 24 and 26 are 4.90 and 5.10 and both round to 5, so size() alone doesn't prove that
// a table is complete. The length check tested further down covers that.
TEST_F(ActivityTest, SizeOfAParameterSetIsTheRoundedRootOfItsEntries) {
  // clang-format off
  const struct { std::size_t entries; int size; } cases[] = {
      {.entries = 0, .size = 0}, {.entries = 24, .size = 5},
      {.entries = 25, .size = 5}, {.entries = 26, .size = 5},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The remaining tables stay empty, so size() must get its result from alfa in the first form
    // and from a in the second.
    ParametersNrtl1::alfaTable().assign(c.entries, 0.0);
    ParametersNrtl2::aTable().assign(c.entries, 0.0);
    EXPECT_EQ(ParametersNrtl1::size(), c.size) << c.entries;
    EXPECT_EQ(ParametersNrtl2::size(), c.size) << c.entries;
  }
}

// Entry (i, j) is element i n + j, read with the current component count;
// (i, j) and (j, i) are separate entries.
TEST_F(ActivityTest, ParameterTablesAreRowMajor) {
  // Three components make n = 3, so (1, 2) is element 1*3 + 2 = 5, (2, 1) is 7 and (2, 0) is 6.
  // Without the list the indices would have no row length.
  fillMethaneWaterCarbonDioxide();
  ParametersNrtl1::bTable() = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  ParametersNrtl2::fTable() = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(ParametersNrtl1::b(1, 2), 5);
  EXPECT_EQ(ParametersNrtl1::b(2, 1), 7);
  EXPECT_EQ(ParametersNrtl2::f(2, 0), 6);
  ParametersNrtl1::alfaTable().assign(9, 0.0);
  // The accessor returns a reference into the table, so a write through it must show up in element
  // 0*3 + 2. The table is given its nine entries first so that this element exists.
  ParametersNrtl1::alfa(0, 2) = 0.25;
  EXPECT_EQ(ParametersNrtl1::alfaTable()[2], 0.25);

  // The count is the number of components with an entry, here 1, and not the highest index plus
  // one, which would be 2.
  unifacComponentSubgroupsMap()[1] = {{16, 1}};
  EXPECT_EQ(unifacComponentCount(), 1);
  EXPECT_EQ(unifacSubgroupsOf(1).at(16), 1);
}

// ---- activity coefficients and excess values -----------------------------------------

// Parameter sets of the cases below.
void noParameters() {}
// The matrices must match the component list of the case: three components here, two in zeroNrtl2.
void zeroNrtl1() {
  setNrtl1(filled(3, 0), filled(3, 0));
}
void zeroNrtl2() {
  setNrtl2({filled(2, 0), filled(2, 0), filled(2, 0), filled(2, 0), filled(2, 0), filled(2, 0)});
}
void binary() {
  binaryNrtl1(0.3, 0.3);
}
// Together with asymmetricSwapped this shows that alpha_12 and alpha_21 are not interchangeable:
// at x = {0.3, 0.7} gE/(R T) is 0.4918470 one way and 0.4046641 the other.
void asymmetric() {
  binaryNrtl1(0.2, 0.45);
}
void asymmetricSwapped() {
  binaryNrtl1(0.45, 0.2);
}
// With one component the parameter tables may stay empty. The same empty tables are refused for
// the five components of a later test.
void fillWater() {
  components.clear();
  components.add(new purecomps::water("H2O"));
}

TEST_F(ActivityTest, NrtlCases) {
  const struct {
    const char* name;
    int form;
    void (*components)();
    void (*parameters)();
    double T; // K
    std::vector<double> x;
    // For the infinitely dilute component, ln gamma_2 = tau_12 + tau_21 exp(-alpha tau_21) = 2 +
    // exp(-0.3) = 2.7408182, with tau_12 = 2 and tau_21 = 1 at 300 K.
    std::vector<double> gamma;
    double gE;       // gE/(R T)
    double HE;       // J/kmol
    bool zeroExcess; // gE, its derivatives, HE, SE and CPE all 0
  } cases[] = {
      // clang-format off
      {.name = "one component, no table read", .form = 1, .components = fillWater, .parameters = noParameters,
       .T = 300, .x = {1.0}, .gamma = {1.0}, .gE = 0, .HE = 0, .zeroExcess = true},
      {.name = "NRTL1 with every parameter 0", .form = 1, .components = fillMethaneWaterCarbonDioxide, .parameters = zeroNrtl1,
       .T = 300, .x = {0.2, 0.3, 0.5}, .gamma = {1, 1, 1}, .gE = 0, .HE = 0, .zeroExcess = true},
      {.name = "NRTL2 with every parameter 0", .form = 2, .components = fillMethaneWater, .parameters = zeroNrtl2,
       .T = 350, .x = {0.4, 0.6}, .gamma = {1, 1}, .gE = 0, .HE = 0, .zeroExcess = true},
      {.name = "NRTL1 binary", .form = 1, .components = fillMethaneWater, .parameters = binary,
       .T = 300, .x = {0.5, 0.5}, .gamma = {1.8939558, 1.6414454}, .gE = 0.5671224, .HE = 980724.6, .zeroExcess = false},
      {.name = "NRTL1 binary, second component infinitely dilute", .form = 1, .components = fillMethaneWater, .parameters = binary,
       .T = 300, .x = {1.0, 0.0}, .gamma = {1.0, std::exp(2.7408182)}, .gE = 0, .HE = 0, .zeroExcess = true},
      {.name = "NRTL2 with alpha = c and tau = b/T is NRTL1", .form = 2, .components = fillMethaneWater, .parameters = binaryNrtl2AsNrtl1,
       .T = 300, .x = {0.5, 0.5}, .gamma = {1.8939558, 1.6414454}, .gE = 0.5671224, .HE = 980724.6, .zeroExcess = false},
      {.name = "NRTL1, alpha_12 0.2 and alpha_21 0.45", .form = 1, .components = fillMethaneWater, .parameters = asymmetric,
       .T = 300, .x = {0.3, 0.7}, .gamma = {3.2113217, 1.2246214}, .gE = 0.4918470, .HE = unchecked, .zeroExcess = false},
      {.name = "NRTL1, alpha_12 0.45 and alpha_21 0.2", .form = 1, .components = fillMethaneWater, .parameters = asymmetricSwapped,
       .T = 300, .x = {0.3, 0.7}, .gamma = {2.7748197, 1.1510765}, .gE = 0.4046641, .HE = unchecked, .zeroExcess = false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.components();
    c.parameters();
    const std::unique_ptr<Nrtl> model = makeNrtl(c.form);
    // Components and parameters must both be in place by now, because preparing the model compares
    // the table size with the component count.
    prepare(*model, c.T, c.x);
    // The tolerance follows from the seven decimals of the reference values.
    for (std::size_t i = 0; i < c.gamma.size(); ++i)
      EXPECT_NEAR(model->gamma(static_cast<int>(i)).value(), c.gamma[i], 5e-8 * c.gamma[i]) << i;
    EXPECT_NEAR(model->scaledGE().value(), c.gE, 5e-8);
    // 0.05 is half a unit of the one decimal given in the reference, as in 980724.6.
    if (!std::isnan(c.HE)) {
      EXPECT_NEAR(model->hE().checkuom("J/kmol"), c.HE, 0.05);
    }
    // Small bounds instead of equality leave room for rounding in sums that cancel.
    if (c.zeroExcess) {
      EXPECT_NEAR(model->scaledDgEdT().value(), 0.0, 1e-15);
      EXPECT_NEAR(model->scaledD2gEdT2().value(), 0.0, 1e-15);
      EXPECT_NEAR(model->hE().value(), 0.0, 1e-9);
      EXPECT_NEAR(model->sE().value(), 0.0, 1e-12);
      EXPECT_NEAR(model->cpE().value(), 0.0, 1e-12);
    }
    // Gibbs-Duhem: the activity coefficients belong to this gE.
    double sum = 0;
    // For the NRTL1 binary, 0.5 ln 1.8939558 + 0.5 ln 1.6414454 = 0.5671223. Both sides come from
    // the model, so the bound can be far tighter than for the rounded references. A zero fraction
    // adds 0 because its gamma is finite.
    for (std::size_t i = 0; i < c.x.size(); ++i)
      sum += c.x[i] * std::log(model->gamma(static_cast<int>(i)).value());
    EXPECT_NEAR(sum, model->scaledGE().value(), 1e-12);
    // The fixture cleans up only after the whole test, so without this the next case would start
    // with the tables of this one.
    clearActivityParameters();
  }
}

// The kernel's mixture: carbon dioxide, nitrogen and oxygen are referred to
// Henry's law. They get gamma 1 and the fugacity of their Henry K-value, and
// still enter the sums of methane and water.
TEST_F(ActivityTest, HenryComponentsOfTheKernelMixture) {
  fillKernelComponents();
  // Off the diagonal b_ij = 100 (i + 1) - 40 j, for example b_01 = 60 and b_10 = 200, so that no
  // pair is symmetric.
  Matrix alfa = filled(5, 0.3), b(5, std::vector<double>(5));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      b[std::size_t(i)][std::size_t(j)] = i == j ? 0.0 : 100.0 * (i + 1) - 40.0 * j;
  setNrtl1(alfa, b);
  const std::vector<double> xa = {0.1, 0.3, 0.4, 0.1, 0.1};
  // Components 1 and 2 keep their fractions and the Henry components still sum to 0.3. A change in
  // gamma 1 or 2 can therefore come only from how the Henry components enter the sums.
  const std::vector<double> xb = {0.2, 0.3, 0.4, 0.05, 0.05}; // only Henry fractions changed

  Nrtl1 a, other;
  a.setPhaseType(PhaseType::liquid);
  other.setPhaseType(PhaseType::liquid);
  prepare(a, 320, xa);
  prepare(other, 320, xb);
  std::vector<Value> x = fractions(xa);
  const Value P = pascal(2e5), T = kelvin(320);
  // The model was prepared above at this same T and x, so its gammas can be compared with the
  // fugacities set here.
  a.preparefugacity(P, T, Vector(x), adimensionalOne);

  for (int i : {0, 3, 4}) {
    SCOPED_TRACE(components[i]->name());
    EXPECT_EQ(a.gamma(i).value(), 1.0);
    EXPECT_EQ(other.gamma(i).value(), 1.0);
    // fugacity_ holds a logarithm: ln K for a Henry component, and ln(K gamma) for the others
    // below.
    EXPECT_DOUBLE_EQ(a.fugacity_(i).value(), std::log(components[i]->kvli(T, P).value()));
  }
  for (int i : {1, 2}) {
    SCOPED_TRACE(components[i]->name());
    EXPECT_NE(a.gamma(i).value(), 1.0);
    // If the sums left out the Henry components, this ratio would be 1.
    EXPECT_GT(std::abs(a.gamma(i).value() / other.gamma(i).value() - 1.0), 1e-3);
    EXPECT_DOUBLE_EQ(a.fugacity_(i).value(),
                     std::log(components[i]->kvli(T, P).value() * a.gamma(i).value()));
  }
}

// ---- refused preconditions -------------------------------------------------------------

void nrtl1ForFourComponents() {
  // 16 entries give size 4 against five components, so the size check refuses them.
  setNrtl1(filled(4, 0.3), filled(4, 100));
}
// The 25 entries of alfa give size 5 and pass the size check; the 20 entries of b are then caught
// by the length check.
void nrtl1WithShortB() {
  ParametersNrtl1::alfaTable().assign(25, 0.3);
  ParametersNrtl1::bTable().assign(20, 100.0);
}
// 21 entries round to 5 components, but reach only to pair (4, 0).
void nrtl1WithTwentyOneEntries() {
  ParametersNrtl1::alfaTable().assign(21, 0.3);
  ParametersNrtl1::bTable().assign(21, 100.0);
}
// The table a keeps its 25 entries, so the size is right and only the length check can notice the
// empty f.
void nrtl2WithoutF() {
  setNrtl2({filled(5, 0), filled(5, 0), filled(5, 0.3), filled(5, 0), filled(5, 0), filled(5, 0)});
  ParametersNrtl2::fTable().clear();
}

TEST_F(ActivityTest, NrtlParameterSetsThatDoNotMatchTheComponents) {
  const std::string tau1 = "Error was thrown by function: Phase::Activity::Nrtl1::computeTau\n";
  const std::string tau2 = "Error was thrown by function: Phase::Activity::Nrtl2::computeTau\n";
  const std::string size1 = "Generic Run-Time error: NCOMPONENTS == ParametersNrtl1::size()\n";
  const std::string size2 = "Generic Run-Time error: NCOMPONENTS == ParametersNrtl2::size()\n";
  // With five components the last off-diagonal pair (4, 3) is element 4*5 + 3 = 23, so 24 entries
  // are enough; the diagonal element 24 isn't required.
  const std::string shorter = "Generic Run-Time error: parameter tables shorter than 24 entries\n";
  // The trail runs from the inner caller to the outer one. The texts are compared whole, so
  // renaming one of these functions or changing the call path breaks the cases.
  const std::string trail = "Called from function: Phase::Activity::Nrtl::setTemperature\n"
                            "Called from function: Phase::Activity::Nrtl::prepare\n";
  const struct {
    const char* name;
    int form;
    void (*parameters)();
    std::string message;
  } cases[] = {
      // clang-format off
      {.name = "NRTL1 left empty", .form = 1, .parameters = noParameters, .message = tau1 + size1 + trail},
      {.name = "NRTL2 left empty", .form = 2, .parameters = noParameters, .message = tau2 + size2 + trail},
      {.name = "NRTL1 for four components", .form = 1, .parameters = nrtl1ForFourComponents, .message = tau1 + size1 + trail},
      {.name = "NRTL1 with b shorter than alfa", .form = 1, .parameters = nrtl1WithShortB, .message = tau1 + shorter + trail},
      {.name = "NRTL1 with 21 entries", .form = 1, .parameters = nrtl1WithTwentyOneEntries, .message = tau1 + shorter + trail},
      {.name = "NRTL2 with f left empty", .form = 2, .parameters = nrtl2WithoutF, .message = tau2 + shorter + trail},
      // clang-format on
  };
  // Filled once for all cases, since clearActivityParameters leaves the component list alone.
  fillKernelComponents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.parameters();
    const std::unique_ptr<Nrtl> model = makeNrtl(c.form);
    // An empty set fails both checks but must report the size, so the size check has to run before
    // the length check.
    EXPECT_EQ(messageOf([&] { prepare(*model, 300, {0.2, 0.2, 0.2, 0.2, 0.2}); }), c.message);
    clearActivityParameters();
  }
}

// Preparing a vapor or solid model is accepted, and only preparefugacity refuses it. The prepare
// call therefore stands outside messageOf, where an error would fail the test.
TEST_F(ActivityTest, FugacitiesOfALiquidOnly) {
  fillMethaneWater();
  binaryNrtl1(0.3, 0.3);
  for (const PhaseType type : {PhaseType(PhaseType::vapor), PhaseType(PhaseType::solid)}) {
    Nrtl1 model;
    model.setPhaseType(type);
    prepare(model, 300, {0.5, 0.5});
    std::vector<Value> x = fractions({0.5, 0.5});
    EXPECT_EQ(messageOf([&] {
                model.preparefugacity(pascal(1e5), kelvin(300), Vector(x), adimensionalOne);
              }),
              "Error was thrown by function: Phase::Activity::Nrtl::preparefugacity\n"
              "Generic Run-Time error: phaseType() == Vurex::Utility::PhaseType::liquid\n");
  }
}

// ---- the ideal solution plus the excess ------------------------------------------------

// The excess values added are those of the last prepare; before any prepare
// they are 0 and the model gives the ideal solution.
TEST_F(ActivityTest, ExcessOfTheLastPrepareOnTopOfTheIdealSolution) {
  fillMethaneWater();
  binaryNrtl1(0.3, 0.3);
  std::vector<Value> xv = fractions({0.5, 0.5});
  const Vector x(xv);
  const Value P = pascal(1e5);
  Phase::Ideal ideal;
  ideal.setPhaseType(PhaseType::liquid);
  Nrtl1 model;
  model.setPhaseType(PhaseType::liquid);

  // Equality is exact here because the excess added before the first prepare is 0.
  const Value T1 = kelvin(300);
  EXPECT_EQ(model.calculate_H_(P, T1, x).value(), ideal.calculate_H_(P, T1, x).value());
  EXPECT_EQ(model.calculate_S_(P, T1, x).value(), ideal.calculate_S_(P, T1, x).value());
  EXPECT_EQ(model.calculate_Cp_(P, T1, x).value(), ideal.calculate_Cp_(P, T1, x).value());

  model.prepare(T1, x);
  const double HE = model.hE().value(), SE = model.sE().value(), CPE = model.cpE().value();
  EXPECT_NEAR(HE, 980724.6, 0.05);
  // The model isn't prepared again at 320 K, so the ideal part is taken at 320 K and the excess
  // still at 300 K. Code that changes T or x has to call prepare before it reads enthalpy, entropy
  // or heat capacity.
  const Value T2 = kelvin(320);
  EXPECT_DOUBLE_EQ(model.calculate_H_(P, T2, x).checkuom("J/kmol"),
                   ideal.calculate_H_(P, T2, x).value() + HE);
  EXPECT_DOUBLE_EQ(model.calculate_S_(P, T2, x).checkuom("J/(kmol*K)"),
                   ideal.calculate_S_(P, T2, x).value() + SE);
  EXPECT_DOUBLE_EQ(model.calculate_Cp_(P, T2, x).checkuom("J/(kmol*K)"),
                   ideal.calculate_Cp_(P, T2, x).value() + CPE);
}

// ---- temperature derivatives -------------------------------------------------------------

struct FormCase {
  const char* name;
  int form;
  void (*parameters)();
};

// clang-format off
const FormCase forms[] = {
    {.name = "NRTL1", .form = 1, .parameters = ternaryNrtl1},
    {.name = "NRTL2", .form = 2, .parameters = ternaryNrtl2},
};
// clang-format on

// The model's analytic derivatives of gE/(R T) agree with differences of its
// values, hE = -R T^2 d(gE/RT)/dT, cpE = dhE/dT and T dsE/dT = cpE.
TEST_F(ActivityTest, NrtlTemperatureDerivativesAgreeWithDifferences) {
  fillMethaneWaterCarbonDioxide();
  const std::vector<double> x = {0.25, 0.45, 0.3};
  const double T = 330, h = 1e-2;
  for (const FormCase& f : forms) {
    SCOPED_TRACE(f.name);
    f.parameters();
    const std::unique_ptr<Nrtl> model = makeNrtl(f.form);
    // Each reading prepares the one shared model anew at t, which moves its state.
    const auto at = [&](double t, auto read) {
      prepare(*model, t, x);
      return read(*model);
    };
    const auto gE = [&](double t) { return at(t, [](Nrtl& m) { return m.scaledGE().value(); }); };
    const auto dgE = [&](double t) {
      return at(t, [](Nrtl& m) { return m.scaledDgEdT().value(); });
    };
    const auto HE = [&](double t) { return at(t, [](Nrtl& m) { return m.hE().value(); }); };
    const auto SE = [&](double t) { return at(t, [](Nrtl& m) { return m.sE().value(); }); };
    const double dgEdT = phasetest::centralDifference(gE, T, h);
    // Differences the analytic first derivative, which is itself checked against differences of gE
    // below.
    const double d2gEdT2 = phasetest::centralDifference(dgE, T, h);
    const double dHEdT = phasetest::centralDifference(HE, T, h);
    const double dSEdT = phasetest::centralDifference(SE, T, h);

    // The differences left the model at a shifted temperature, so it is brought back to T before
    // its own values are read.
    prepare(*model, T, x);
    EXPECT_NEAR(model->scaledDgEdT().value(), dgEdT, 1e-7 * std::abs(dgEdT));
    EXPECT_NEAR(model->scaledD2gEdT2().value(), d2gEdT2, 1e-6 * std::abs(d2gEdT2));
    EXPECT_NEAR(model->hE().value(), -R * T * T * dgEdT, 1e-7 * std::abs(model->hE().value()));
    EXPECT_NEAR(model->cpE().value(), dHEdT, 1e-6 * std::abs(dHEdT));
    EXPECT_NEAR(T * dSEdT, model->cpE().value(), 1e-6 * std::abs(dHEdT));
    // gE = hE - T sE
    EXPECT_NEAR(model->hE().value() - T * model->sE().value(), R * T * model->scaledGE().value(),
                1e-9 * std::abs(model->hE().value()));
    clearActivityParameters();
  }
}

// The derivatives that the scalars carry along T and each x_j: gamma of
// every component (carbon dioxide, referred to Henry's law, has none), HE,
// SE and CPE.
TEST_F(ActivityTest, NrtlDerivativesAlongTheSolverDirections) {
  fillMethaneWaterCarbonDioxide();
  // outputs and automatic must list the same quantities in the same order, here three gammas, then
  // hE, sE and cpE, because the helper pairs them by position.
  const Outputs outputs = [](Phase::Activity::Model& m) {
    std::vector<double> out = gammas(m);
    out.insert(out.end(), {m.hE().value(), m.sE().value(), m.cpE().value()});
    return out;
  };
  const auto automatic = [](Nrtl& m) {
    std::vector<Scalar> out;
    // The gamma of carbon dioxide stays 1, so its difference is 0 and the helper's floor of 1e-9
    // leaves a tolerance of 1e-15.
    for (int i = 0; i < NCOMPONENTS; ++i)
      out.push_back(m.gamma(i));
    out.insert(out.end(), {m.hE().scalar(), m.sE().scalar(), m.cpE().scalar()});
    return out;
  };
  for (const FormCase& f : forms) {
    SCOPED_TRACE(f.name);
    f.parameters();
    // The helper builds its own models, one seeded and one for the differences, so the type has to
    // be chosen at compile time and makeNrtl can't serve here. It shifts one fraction at a time,
    // so the shifted fractions no longer sum to exactly 1.
    if (f.form == 1)
      expectDerivativesAgree<Nrtl1>(330, {0.25, 0.45, 0.3}, outputs,
                                    [&](Nrtl1& m) { return automatic(m); });
    else
      expectDerivativesAgree<Nrtl2>(330, {0.25, 0.45, 0.3}, outputs,
                                    [&](Nrtl2& m) { return automatic(m); });
    clearActivityParameters();
  }
}

} // namespace
} // namespace activitytest

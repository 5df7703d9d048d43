// The UNIFAC activity model over test decompositions of the components:
// reference activity coefficients, Henry's-law components, the component
// subgroups that the model refuses, trace lines and derivatives.

#include "ActivitySupport.h"

#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityUnifac.h"
#include "vurex/test/ErrorMessage.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace activitytest::activityunifactest {
namespace {

using Phase::Activity::Unifac;

// NaN marks an expected value that is left out: the loop over gamma skips it. The skip has to use
// std::isnan, because NaN compares unequal even to itself.
constexpr double unchecked = std::numeric_limits<double>::quiet_NaN();

// Each pair is the subgroup's number, then how often it occurs in the molecule.
const UnifacSubgroups hexane = {{1, 2}, {2, 4}}; // 2 CH3, 4 CH2
const UnifacSubgroups ethane = {{1, 2}};
const UnifacSubgroups water = {{16, 1}};
const UnifacSubgroups ethanol = {{1, 1}, {2, 1}, {14, 1}}; // CH3, CH2, OH

// Replaces the global map, giving list position i the key i, so the order must be that of the
// component list. Call it before a Unifac is constructed: the constructor already reads the map.
void setSubgroups(const std::vector<UnifacSubgroups>& groups) {
  auto& map = unifacComponentSubgroupsMap();
  // The map outlives a test. Without clearing, entries of a longer earlier list would stay and
  // falsify the number of components that the model compares with NCOMPONENTS.
  map.clear();
  for (std::size_t i = 0; i < groups.size(); ++i)
    map[static_cast<int>(i)] = groups[i];
}

// The phase is set to liquid because preparefugacity refuses other types. The subgroup map must be
// filled before this call.
std::unique_ptr<Unifac> makeUnifac() {
  auto model = std::make_unique<Unifac>();
  model->setPhaseType(PhaseType::liquid);
  return model;
}

// Reference values at 298.15 K unless stated. Components: methane and water
// (no Henry's law) and, third, carbon dioxide referred to Henry's law; the
// model sees only their subgroups.
TEST_F(ActivityTest, UnifacCases) {
  const struct {
    const char* name;
    void (*components)();
    std::vector<UnifacSubgroups> subgroups;
    double T; // K
    std::vector<double> x;
    // Expected values in component order. The Henry component is expected to have exactly 1,
    // although its amount shifts the gammas of the other two.
    std::vector<double> gamma;
  } cases[] = {
      // clang-format off
      {.name = "pure n-hexane beside ethane", .components = fillMethaneWater, .subgroups = {hexane, ethane},
       .T = 298.15, .x = {1, 0}, .gamma = {1, unchecked}},
      {.name = "one main group: the combinatorial part alone", .components = fillMethaneWater, .subgroups = {hexane, ethane},
       .T = 298.15, .x = {0.5, 0.5}, .gamma = {0.9377429277, 0.8935062851}},
      {.name = "n-hexane and water", .components = fillMethaneWater, .subgroups = {hexane, water},
       .T = 298.15, .x = {0.5, 0.5}, .gamma = {3.068407297, 4.925577338}},
      {.name = "water infinitely dilute in n-hexane", .components = fillMethaneWater, .subgroups = {hexane, water},
       .T = 298.15, .x = {1, 0}, .gamma = {1, 1403.573381}},
      {.name = "n-hexane and water at 330 K", .components = fillMethaneWater, .subgroups = {hexane, water},
       .T = 330, .x = {0.3, 0.7}, .gamma = {9.232846074, 2.269957513}},
      {.name = "a Henry component counts for the others", .components = fillMethaneWaterCarbonDioxide,
       .subgroups = {hexane, water, ethane}, .T = 298.15, .x = {0.4, 0.4, 0.2}, .gamma = {2.411291571, 6.356549360, 1}},
      // clang-format on
  };
  // The order within a case matters: component list, subgroup map, model, then prepare, which
  // checks the map's size against the list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.components();
    setSubgroups(c.subgroups);
    const std::unique_ptr<Unifac> model = makeUnifac();
    prepare(*model, c.T, c.x);
    for (std::size_t i = 0; i < c.gamma.size(); ++i) {
      if (std::isnan(c.gamma[i])) continue;
      // The tolerance is relative, since the references run from below 1 to about 1400. For
      // 1403.573381 it is 1.4e-6, still wider than the rounding of the last printed digit, 5e-7.
      EXPECT_NEAR(model->gamma(static_cast<int>(i)).value(), c.gamma[i], 1e-9 * c.gamma[i]) << i;
    }
    // No excess properties: H, S and Cp are those of the ideal solution.
    EXPECT_EQ(model->hE().value(), 0.0);
    EXPECT_EQ(model->sE().value(), 0.0);
    EXPECT_EQ(model->cpE().value(), 0.0);
  }
}

TEST_F(ActivityTest, UnifacComponentSubgroupsThatAreRefused) {
  // The message lists the throwing function first, then the error text, then the caller. This line
  // therefore closes each expected message and the next constant opens it.
  const std::string prepareTrail = "Called from function: Phase::Activity::Unifac::prepare\n";
  const std::string thrower =
      "Error was thrown by function: Phase::Activity::Unifac::setTemperature\n";
  const struct {
    const char* name;
    void (*components)();
    // An empty outer list gives an empty map, hence "0 components". An empty inner list is a
    // component that is present but has no subgroups, which passes the count and fails on volume
    // and surface.
    std::vector<UnifacSubgroups> subgroups;
    std::string message;
  } cases[] = {
      // clang-format off
      {.name = "the map as the system leaves it", .components = fillKernelComponents, .subgroups = {},
       .message = thrower + "Generic Run-Time error: UNIFAC component subgroups: 0 components, NCOMPONENTS = 5\n" + prepareTrail},
      {.name = "fewer entries than components", .components = fillMethaneWaterCarbonDioxide, .subgroups = {hexane, water},
       .message = thrower + "Generic Run-Time error: UNIFAC component subgroups: 2 components, NCOMPONENTS = 3\n" + prepareTrail},
      {.name = "only a subgroup that the tables lack", .components = fillMethaneWater, .subgroups = {hexane, {{110, 1}}},
       .message = thrower + "Generic Run-Time error: UNIFAC component 1 has no volume or surface\n" + prepareTrail},
      {.name = "no subgroup at all", .components = fillMethaneWater, .subgroups = {{}, water},
       .message = thrower + "Generic Run-Time error: UNIFAC component 0 has no volume or surface\n" + prepareTrail},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.components();
    setSubgroups(c.subgroups);
    // Construction stands outside messageOf on purpose: these maps are accepted by the constructor
    // and refused only in prepare.
    const std::unique_ptr<Unifac> model = makeUnifac();
    // Equal fractions, sized after the component list is filled, because NCOMPONENTS changes with
    // the case: 5, 3, 2 and 2.
    std::vector<double> x(static_cast<std::size_t>(NCOMPONENTS), 1.0 / NCOMPONENTS);
    EXPECT_EQ(messageOf([&] { prepare(*model, 300, x); }), c.message);
  }
}

// The map must hold the components under the indices 0 to n-1.
TEST_F(ActivityTest, UnifacMapMissingAComponentIndex) {
  fillMethaneWater();
  // Two entries for two components, so the count is right and only key 1 is missing. This
  // separates the case from the refusals by count above.
  unifacComponentSubgroupsMap() = {{0, hexane}, {2, water}};
  try {
    // Construction alone must throw; no prepare follows.
    Unifac model;
    ADD_FAILURE() << "no error thrown";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid map<K, T> key");
  }
}

TEST_F(ActivityTest, UnifacFugacitiesOfALiquidOnly) {
  fillMethaneWater();
  setSubgroups({hexane, water});
  Unifac model;
  model.setPhaseType(PhaseType::vapor);
  // A vapour may be prepared without error. The phase type is checked only by preparefugacity
  // below.
  prepare(model, 300, {0.5, 0.5});
  std::vector<Value> x = fractions({0.5, 0.5});
  EXPECT_EQ(messageOf([&] {
              model.preparefugacity(pascal(1e5), kelvin(300), Vector(x), adimensionalOne);
            }),
            "Error was thrown by function: Phase::Activity::Unifac::preparefugacity\n"
            "Generic Run-Time error: phaseType() == Vurex::Utility::PhaseType::liquid\n");

  // No second prepare is needed: temperature and fractions are unchanged, so the gammas formed
  // while the model was a vapour still hold.
  model.setPhaseType(PhaseType::liquid);
  const Value P = pascal(1e5), T = kelvin(300);
  model.preparefugacity(P, T, Vector(x), adimensionalOne);
  // fugacity_ holds the logarithm, ln(K_i gamma_i), with K_i taken from kvli at the same T and P.
  for (int i = 0; i < 2; ++i)
    EXPECT_DOUBLE_EQ(model.fugacity_(i).value(),
                     std::log(components[i]->kvli(T, P).value() * model.gamma(i).value()));
}

TEST_F(ActivityTest, UnifacTraceLines) {
  fillMethaneWater();
  setSubgroups({hexane, water});
  const std::string ctor = "Phase::Activity::Unifac::Unifac ***** ";
  const std::string temperature = "Phase::Activity::Unifac::setTemperature ***** ";
  const std::string excess = "Phase::Activity::Unifac::calculateExcess ***** ";
  // These are beginnings of lines, so a text ending in "= " leaves the number open. Where numbers
  // are given they follow from the subgroups: X0[0][2] is 4 CH2 of 6 groups in hexane, 0.666667,
  // and Theta0[1][16] is 1 because water has a single subgroup.
  const std::vector<std::string> detail = {
      ctor + "component[0]: subgroups = {",
      ctor + "component[1]: subgroups = {",
      ctor + "  r[0] = 4.4998",
      ctor + "  q[1] = 1.4",
      ctor + "  X0[0][2] = 0.666667",
      ctor + "  Theta0[1][16] = 1",
      temperature + "  Psi[1][16] = ",
      temperature + "  Psi[16][2] = ",
      temperature + "  logGAMMAi[0][16] = ",
      temperature + "    sum1 = ",
      excess + "  X[1] = ",
      excess + "  Theta[16] = ",
      excess + "  logGAMMA[2] = ",
      excess + "  logGammaC[1] = ",
      excess + "  logGammaR[0] = ",
      excess + "gamma[1] = ",
  };
  // Whole lines, expected at both verbosities. They carry three or four stars, while the detail
  // lines carry five and disappear at verbosity 4.
  const std::vector<std::string> common = {
      "Phase::Activity::Unifac::prepare *** Entered", "Phase::Activity::Unifac::prepare **** Done",
      "Phase::Activity::Unifac::~Unifac *** Entered", "Phase::Activity::Unifac::~Unifac **** Done"};
  const struct {
    int verbosity;
    bool detailShown;
  } cases[] = {{5, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verbosity);
    const int saved = globalVerbosity;
    globalVerbosity = c.verbosity;
    testing::internal::CaptureStdout();
    {
      // The inner block ends the model's life while output is still captured and the verbosity
      // still set; otherwise the destructor's lines would be missing.
      Unifac model;
      prepare(model, 298.15, {0.5, 0.5});
    }
    globalVerbosity = saved;
    // The added newline lets the very first line match too, as each search begins with "\n" to
    // anchor the text at the start of a line.
    const std::string out = "\n" + testing::internal::GetCapturedStdout();
    for (const std::string& line : detail)
      EXPECT_EQ(out.find("\n" + line) != std::string::npos, c.detailShown) << line;
    for (const std::string& line : common)
      EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << line;
    // Catches five-star lines that the detail list does not name.
    EXPECT_EQ(out.find("*****") != std::string::npos, c.detailShown);
  }
}

// gamma of every component along T and each x_j; carbon dioxide, referred to
// Henry's law, has none but moves the others.
TEST_F(ActivityTest, UnifacDerivativesAlongTheSolverDirections) {
  fillMethaneWaterCarbonDioxide();
  setSubgroups({hexane, water, ethanol});
  // The lambda returns Scalars rather than value(), since the derivatives to be compared travel in
  // the Scalar.
  expectDerivativesAgree<Unifac>(320, {0.3, 0.5, 0.2}, gammas, [](Unifac& m) {
    std::vector<Scalar> out;
    for (int i = 0; i < NCOMPONENTS; ++i)
      out.push_back(m.gamma(i));
    return out;
  });
}

// Water's vapour pressure underflows to 0 at 5 K. Both activity models then
// take the ideal liquid's floor under K P, so ln phi stays finite:
// ln phi_i = ln(1e-100 Pa / P) + ln gamma_i.
TEST_F(ActivityTest, LiquidFugacityWhereTheVapourPressureUnderflows) {
  fillMethaneWater();
  setSubgroups({hexane, water});
  binaryNrtl1(0.3, 0.3);
  const double T = 5.0, P = 1e5;
  const std::vector<double> x = {0.5, 0.5};
  const Value pressure = pascal(P), temperature = kelvin(T);
  // Guards the premise: with a vapour pressure above the floor, the loop below would skip this
  // component and could pass without checking anything.
  ASSERT_EQ(components[1]->kvli(temperature, pressure).value(), 0.0);

  Phase::Activity::Nrtl1 nrtl;
  nrtl.setPhaseType(PhaseType::liquid);
  const std::unique_ptr<Unifac> unifac = makeUnifac();
  // References to the common base class let one loop drive both models, which must outlive the
  // table.
  const struct {
    const char* name;
    Phase::Activity::Model& model;
  } rows[] = {{"NRTL", nrtl}, {"UNIFAC", *unifac}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    prepare(row.model, T, x);
    std::vector<Value> values = fractions(x);
    row.model.preparefugacity(pressure, temperature, Vector(values), adimensionalOne);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      // kvli is the vapour pressure over P, so multiplying by P gives the pressure to hold against
      // the floor.
      const double psat = components[i]->kvli(temperature, pressure).value() * P;
      // Components above the floor follow the ordinary formula and are skipped. Water, at exactly
      // 0, is checked for both models.
      if (psat >= 1e-100) continue;
      // With P = 1e5 the first term is ln(1e-105), about -241.8, where the logarithm of the
      // underflowed pressure itself would be minus infinity.
      EXPECT_DOUBLE_EQ(row.model.fugacity_(i).value(),
                       std::log(1e-100 / P) + std::log(row.model.gamma(i).value()));
    }
  }
}

} // namespace
} // namespace activitytest::activityunifactest

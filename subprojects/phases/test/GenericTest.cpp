// The generic phase: what it hands its property model, in which order, and
// which errors it raises or lets pass.

#include "PhasesSupport.h"

#include "../src/PhysicalUnits.h"

namespace phasetest {
namespace {

namespace units = Phase::units;

// A generic phase over a recording model.
class RecordingPhase : public Concrete<Phase::Generic> {
 public:
  // The model's ownership passes to the phase through the unique_ptr; a test that supplies
  // destroyed keeps only that counter and reads it once the phase is gone.
  explicit RecordingPhase(int* destroyed = nullptr)
      : Concrete<Phase::Generic>("r", std::make_unique<RecordingModel>(destroyed)) {}
  // The cast is to a reference, so a model of another type would throw std::bad_cast rather than
  // yield a null pointer.
  RecordingModel& recorder() { return dynamic_cast<RecordingModel&>(model()); }
};

using GenericPhaseTest = TwoGases;

// Runs each forwarding call once and compares what the recording model noted with a table row.
// Pressure, temperature and density have distinct values, so swapped arguments show up.
TEST_F(GenericPhaseTest, ForwardsWithTheModelsArgumentOrder) {
  RecordingPhase phase;
  // The fractions add up to 0.4, so a sum passed on untouched can be told from a normalised one,
  // which would be 1.
  setValues(phase.x, {0.2, 0.2}, units::adimensional); // not normalised on purpose
  RecordingModel& m = phase.recorder();
  const Value P = pascal(2e5), T = kelvin(350);
  const Value rho(3.0, units::molarDensity);

  // The phase takes (P, T) for mu, kappa and sigma, but the model receives T first, hence 350
  // before 2e5 in those rows. calculate_P takes the density in the first place.
  const struct {
    const char* call;
    std::function<void()> run;
    double first, second; // what the model received, in its order
    double sumx;          // -1: none passed
  } cases[] = {
      {"calculate_P_", [&] { phase.calculate_P(rho, T); }, 3.0, 350, 0.4},
      {"calculate_rho_", [&] { phase.calculate_rho(P, T); }, 2e5, 350, -1},
      {"calculate_H_", [&] { phase.calculate_H(P, T); }, 2e5, 350, -1},
      {"calculate_Cp_", [&] { phase.calculate_Cp(P, T); }, 2e5, 350, -1},
      {"calculate_S_", [&] { phase.calculate_S(P, T); }, 2e5, 350, -1},
      {"mu_", [&] { phase.mu(P, T); }, 350, 2e5, -1},
      {"kappa_", [&] { phase.kappa(P, T); }, 350, 2e5, -1},
      {"sigma_", [&] { phase.sigma(P, T); }, 350, 2e5, -1},
      {"preparefugacity", [&] { phase.preparefugacity(P, T); }, 2e5, 350, 0.4},
  };
  for (const auto& c : cases) {
    m.calls.clear();
    // The record outlives a call: without this reset, the 0.4 left by calculate_P would still be
    // there when calculate_rho, which passes no sum, is checked.
    m.sumx = -1;
    c.run();
    ASSERT_EQ(m.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(m.first, c.first) << c.call;
    EXPECT_EQ(m.second, c.second) << c.call;
    EXPECT_DOUBLE_EQ(m.sumx, c.sumx) << c.call;
    EXPECT_EQ(m.x, (std::vector<double>{0.2, 0.2})) << c.call; // the phase's own fractions
  }

  m.calls.clear();
  phase.prepare(T);
  EXPECT_EQ(m.calls, std::vector<std::string>{"prepare"});
  // prepare hands over the temperature as its first value, together with the number of components,
  // two here.
  EXPECT_EQ(m.first, 350);
  EXPECT_EQ(m.size, 2u);

  m.calls.clear();
  // Comparing addresses shows that the phase returns a reference to the model's own result, not a
  // copy.
  EXPECT_EQ(&phase.fugacity(1), &m.result);
  EXPECT_EQ(m.calls, std::vector<std::string>{"fugacity_"});
  EXPECT_EQ(m.first, 1);
  EXPECT_EQ(&phase.calculate_H(P, T), &m.result); // results passed back as they are
}

// The type is held both by the phase and by its ideal model, so the setter has to change the two
// together.
TEST_F(GenericPhaseTest, SetPhaseTypeReachesTheModel) {
  IdealPhase phase("p", PhaseType::vapor);
  EXPECT_EQ(phase.ideal().phaseType(), PhaseType::vapor);
  phase.setPhaseType(PhaseType::liquid);
  EXPECT_EQ(phase.phaseType(), PhaseType::liquid);
  EXPECT_EQ(phase.ideal().phaseType(), PhaseType::liquid);
}

TEST_F(GenericPhaseTest, TheModelDiesWithThePhaseOnce) {
  int destroyed = 0;
  { RecordingPhase phase(&destroyed); }
  EXPECT_EQ(destroyed, 1);

  // A failing construction destroys the model that was handed over.
  destroyed = 0;
  components.clear();
  // The message has to be checked as well as the counter: a construction that succeeded would also
  // leave the counter at 1 when the phase went out of scope.
  EXPECT_NE(errorOf([&] { RecordingPhase phase(&destroyed); }).find("no components defined"),
            std::string::npos);
  EXPECT_EQ(destroyed, 1);
}

// With the fail flag set the model's calls throw, and the full text shows which phase methods add
// a "Called from function" line on the way out.
TEST_F(GenericPhaseTest, ErrorsOfTheModel) {
  RecordingPhase phase;
  phase.recorder().fail = true;
  const Value P = pascal(1e5), T = kelvin(300);
  // Enthalpy and density name themselves as callers; the others pass unchanged.
  EXPECT_EQ(errorOf([&] { phase.calculate_H(P, T); }),
            "Error was thrown by function: RecordingModel::calculate_H_\n"
            "Generic Run-Time error: failed\n"
            "Called from function: Phase::Generic::calculate_H\n");
  EXPECT_EQ(errorOf([&] { phase.calculate_rho(P, T); }),
            "Error was thrown by function: RecordingModel::calculate_rho_\n"
            "Generic Run-Time error: failed\n"
            "Called from function: Phase::Generic::calculate_rho\n");
  EXPECT_EQ(errorOf([&] { phase.calculate_S(P, T); }),
            "Error was thrown by function: RecordingModel::calculate_S_\n"
            "Generic Run-Time error: failed\n");
}

// The phase is built while the list is still filled, because construction on an empty list raises
// an error of its own. Only then is the list cleared.
TEST_F(GenericPhaseTest, NoComponents) {
  RecordingPhase phase;
  components.clear();
  const Value P = pascal(1e5), T = kelvin(300);
  // calculate_P gets a pressure where a density belongs; the expected error is still the one about
  // components, so that check has to come before any complaint about units.
  const struct {
    const char* function;
    std::function<void()> call;
  } cases[] = {
      {"calculate_P", [&] { phase.calculate_P(P, T); }},
      {"calculate_rho", [&] { phase.calculate_rho(P, T); }},
      {"calculate_H", [&] { phase.calculate_H(P, T); }},
      {"calculate_Cp", [&] { phase.calculate_Cp(P, T); }},
      {"calculate_S", [&] { phase.calculate_S(P, T); }},
      {"mu", [&] { phase.mu(P, T); }},
      {"kappa", [&] { phase.kappa(P, T); }},
      {"sigma", [&] { phase.sigma(P, T); }},
      {"fugacity", [&] { phase.fugacity(0); }},
      {"prepare", [&] { phase.prepare(T); }},
      {"preparefugacity", [&] { phase.preparefugacity(P, T); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.call), std::string("Error was thrown by function: Phase::Generic::") +
                                   c.function +
                                   "\nGeneric Run-Time error: No components defined\n");
  }
  // An empty record shows that the check fires before the model is reached, for all eleven calls.
  EXPECT_TRUE(phase.recorder().calls.empty());
}

} // namespace
} // namespace phasetest

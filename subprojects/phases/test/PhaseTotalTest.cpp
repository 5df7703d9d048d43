// The total phases and the mass-only phase, with a stub stream.

#include "EosTestSupport.h"

#include "vurex/persistency/Cast.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace eostest;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseType;

// A molar phase whose enthalpy, heat capacity and entropy are set by the test
// and whose molar density is a fixed number.
class FixedPhase : public Phase::MassMolarProperties {
 public:
  // The parameters hide the members of the same name, hence `this->`. The density is kept apart in
  // rho_ and handed out by calculate_rho, while H, Cp and S are plain members that a total phase
  // has to read directly.
  FixedPhase(const std::string& tag, double H, double Cp, double S, double rho)
      : Phase::MassMolarProperties(Defaults(tag, "fixed phase"), 0, nullptr, nullptr, nullptr),
        rho_(rho, "kmol/m3") {
    this->H = Value(H, "J/kmol");
    this->Cp = Value(Cp, "J/kmol/K");
    this->S = Value(S, "J/kmol/K");
  }
  void initializeNonPersistents() override {}
  // `other` has a name and is therefore an lvalue, so this moves nothing and does the same as the
  // copying overload. Neither carries rho_ over.
  Phase::Mass& operator=(Phase::Mass&& other) override {
    Object::operator=(other);
    return *this;
  }
  Phase::Mass& operator=(const Phase::Mass& other) override {
    Object::operator=(other);
    return *this;
  }
  const Value& calculate_P(const Value&, const Value&) override { return unused_; }
  // The one calculation that returns a set number; the temperature and pressure are ignored.
  // calculate_H, calculate_Cp and calculate_S return unused_, so the expected totals cannot come
  // from calling them.
  const Value& calculate_rho(const Value&, const Value&) override { return rho_; }
  const Value& calculate_H(const Value&, const Value&) override { return unused_; }
  const Value& calculate_Cp(const Value&, const Value&) override { return unused_; }
  const Value& calculate_S(const Value&, const Value&) override { return unused_; }
  Value mu(const Value&, const Value&) override { return unused_; }
  Value kappa(const Value&, const Value&) override { return unused_; }
  Value sigma(const Value&, const Value&) override { return unused_; }
  const Value& fugacity(int) override { return unused_; }

 private:
  Value rho_;
  Value unused_;
};

// The phases and their fractions, as a stream would report them.
class StubStream : public StreamInterface {
 public:
  // Stores bare pointers, so the phases must outlive the stream. A phase added twice would be
  // listed twice, with the later fraction counting for both entries.
  void add(Phase::Mass& phase, double fraction) {
    phases_.push_back(&phase);
    fractions_[&phase] = fraction;
  }
  const std::vector<Phase::Mass*>& phases() const override { return phases_; }
  // at() throws std::out_of_range for a phase that was never added, rather than inventing a zero
  // fraction.
  Value phaseFraction(Phase::Mass* phase) override { return Value(fractions_.at(phase)); }

 private:
  std::vector<Phase::Mass*> phases_;
  std::map<const Phase::Mass*, double> fractions_;
};

class TotalPhases : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    // Phases cannot be built on an empty component list, so it is filled before any test body
    // runs.
    fillKernelComponents();
  }
};

TEST_F(TotalPhases, FractionWeightedProperties) {
  FixedPhase vapor("Vphase", 1000.0, 30.0, 100.0, 0.5);
  FixedPhase liquid("Lphase", 3000.0, 70.0, 20.0, 20.0);
  // For 0.25 and 0.75 the expected enthalpy is 250 + 2250 = 2500, the heat capacity 7.5 + 52.5 =
  // 60 and the entropy 25 + 15 = 40.
  const struct {
    const char* what;
    double f1, f2;
  } cases[] = {{"both phases", 0.25, 0.75}, {"liquid only", 0.0, 1.0}, {"vapour only", 1.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StubStream stream;
    stream.add(vapor, c.f1);
    stream.add(liquid, c.f2);
    PhaseTotal total(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
    total.setStream(&stream);
    const Value P = pascal(1e5), T = kelvin(300);
    EXPECT_NEAR(total.calculate_H(P, T).checkuom("J/kmol"), c.f1 * 1000.0 + c.f2 * 3000.0, 1e-9);
    EXPECT_NEAR(total.calculate_Cp(P, T).checkuom("J/(kmol*K)"), c.f1 * 30.0 + c.f2 * 70.0, 1e-12);
    EXPECT_NEAR(total.calculate_S(P, T).checkuom("J/(kmol*K)"), c.f1 * 100.0 + c.f2 * 20.0, 1e-12);
    // Density is not weighted by fraction; the molar volumes are. For 0.25 and 0.75 the volume is
    // 0.25 / 0.5 + 0.75 / 20 = 0.5375, giving about 1.86 kmol/m3, where a weighted mean of the
    // densities would give 15.125.
    double volume = 0.0;
    if (c.f1 > 0) volume += c.f1 / 0.5;
    if (c.f2 > 0) volume += c.f2 / 20.0;
    EXPECT_NEAR(total.calculate_rho(P, T).checkuom("kmol/m3"), 1.0 / volume, 1e-12);
  }
}

TEST_F(TotalPhases, NoPhaseWithAPositiveFractionGivesZeroDensity) {
  FixedPhase vapor("Vphase", 1000.0, 30.0, 100.0, 0.5);
  StubStream stream;
  stream.add(vapor, 0.0);
  PhaseTotal total(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  total.setStream(&stream);
  // No volume is summed up here, and the result must be 0 rather than the infinity of a division
  // by zero.
  EXPECT_EQ(total.calculate_rho(pascal(1e5), kelvin(300)).checkuom("kmol/m3"), 0.0);
  EXPECT_EQ(total.calculate_H(pascal(1e5), kelvin(300)).checkuom("J/kmol"), 0.0);
}

// Every phase is cast before its fraction is read: a mass-only phase in the
// stream is an error even when it holds nothing.
TEST_F(TotalPhases, PhaseOfTheWrongClass) {
  FixedPhase vapor("Vphase", 1000.0, 30.0, 100.0, 0.5);
  PhaseSimple simple(Defaults("Lphase", "simple"), 0, nullptr, nullptr, nullptr);
  StubStream stream;
  stream.add(vapor, 1.0);
  // The mass-only phase comes second and with fraction 0: the valid phase before it must not hide
  // the error, and neither must the zero.
  stream.add(simple, 0.0);
  PhaseTotal total(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  total.setStream(&stream);
  const Value P = pascal(1e5), T = kelvin(300);
  const struct {
    const char* function;
    std::function<void()> call;
  } cases[] = {
      {"PhaseTotal::calculate_H", [&] { total.calculate_H(P, T); }},
      {"PhaseTotal::calculate_Cp", [&] { total.calculate_Cp(P, T); }},
      {"PhaseTotal::calculate_S", [&] { total.calculate_S(P, T); }},
      {"PhaseTotal::calculate_rho", [&] { total.calculate_rho(P, T); }},
  };
  // The message must name both the calculation that failed and the tag of the offending phase.
  // ADD_FAILURE does not leave the test, so the remaining functions are still tried; an exception
  // of another class would escape and fail the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (ErrorDynamicCast& e) {
      EXPECT_NE(e.message().find(c.function), std::string::npos) << e.message();
      EXPECT_NE(e.message().find("Lphase"), std::string::npos) << e.message();
    }
  }
}

TEST_F(TotalPhases, UnlinkedTotalPhase) {
  PhaseTotal total(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  try {
    // setStream was never called, so there are no phases to sum over; this must end in an error
    // and not in a zero enthalpy.
    total.calculate_H(pascal(1e5), kelvin(300));
    FAIL() << "no error";
  } catch (ErrorRunTime& e) {
    EXPECT_NE(e.message().find("No stream linked"), std::string::npos);
  }
}

TEST_F(TotalPhases, Placeholders) {
  FixedPhase vapor("Vphase", 1000.0, 30.0, 100.0, 0.5);
  StubStream stream;
  // The stream is linked and its phase holds everything, so the fixed numbers below do not stem
  // from a missing link. Pressure, viscosity and conductivity give 1e10, surface tension 0 and
  // each fugacity 1.
  stream.add(vapor, 1.0);
  PhaseTotal total(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  total.setStream(&stream);
  const Value P = pascal(3e5), T = kelvin(350);
  EXPECT_EQ(total.calculate_P(Value(1.0, "kmol/m3"), T).checkuom("Pa"), 1e10);
  EXPECT_EQ(total.mu(P, T).checkuom("Pa*s"), 1e10);
  EXPECT_EQ(total.kappa(P, T).checkuom("W/(m*K)"), 1e10);
  EXPECT_EQ(total.sigma(P, T).checkuom("N/m"), 0.0);
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_EQ(total.fugacity(i).checkuom(""), 1.0);
  // A total phase has no phase type; it shares its stream's representation.
  EXPECT_EQ(int(total.phaseType()), 0);
  EXPECT_EQ(int(total.representation()), int(MassBalanceMode::Nx));
  // The two kinds of total phase differ in representation: Nx for the one above, Mw for this one.
  PhaseSimpleTotal simpleTotal(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(int(simpleTotal.phaseType()), 0);
  EXPECT_EQ(int(simpleTotal.representation()), int(MassBalanceMode::Mw));
}

TEST_F(TotalPhases, EmptyComponentList) {
  PhaseTotal total(Defaults("T1", ""), 0, nullptr, nullptr, nullptr);
  PhaseSimpleTotal simpleTotal(Defaults("T2", ""), 0, nullptr, nullptr, nullptr);
  PhaseSimple simple(Defaults("T3", ""), 0, nullptr, nullptr, nullptr);
  // Shows that the call passes while components exist, so the error further down is due to the
  // cleared list alone. The three phases have to be built before clear().
  EXPECT_NO_THROW(total.initializeNonPersistents());
  components.clear();
  const struct {
    const char* function;
    // References to the shared base, so one loop can serve three classes without copying them; the
    // phases above outlive the table.
    Model& model;
  } cases[] = {{"PhaseTotal::initializeNonPersistents", total},
               {"PhaseSimpleTotal::initializeNonPersistents", simpleTotal},
               {"PhaseSimple::initializeNonPersistents", simple}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    try {
      c.model.initializeNonPersistents();
      ADD_FAILURE() << "no error";
    } catch (ErrorRunTime& e) {
      // Each class must report its own name, which would fail if one merely inherited the check of
      // another.
      EXPECT_NE(e.message().find(c.function), std::string::npos);
      EXPECT_NE(e.message().find("No components defined"), std::string::npos);
    }
  }
}

// An unset option means vapour here, unlike the generic phases, where it means liquid. An unknown
// text is stored unchanged beside the number 4, and the clone must keep that number too.
TEST_F(TotalPhases, SimplePhaseType) {
  const struct {
    const char* typeP; // nullptr: no setting
    int phaseType;
    const char* stored;
  } cases[] = {
      {nullptr, PhaseType::vapor, "vapor"},
      {"liquid", PhaseType::liquid, "liquid"},
      {"solid", PhaseType::solid, "solid"},
      {"plasma", 4, "plasma"}, // no such phase type: kept as one past the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Defaults defaults("S", "simple phase");
    if (c.typeP != nullptr) defaults.setString("typeP", c.typeP);
    PhaseSimple phase(defaults, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(int(phase.phaseType()), c.phaseType);
    EXPECT_EQ(phase.typeP.value(), c.stored);
    EXPECT_EQ(phase.type(), "PhaseSimple");
    EXPECT_EQ(int(phase.representation()), int(MassBalanceMode::Mw));

    // Set after construction, so the clone can only have 7.0 by copying the phase's state, not by
    // being built from the same defaults.
    phase.mdot = Value(7.0, "kg/s");
    std::unique_ptr<Node> copy = phase.clone();
    auto* simple = dynamic_cast<PhaseSimple*>(copy.get());
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(int(simple->phaseType()), c.phaseType);
    EXPECT_EQ(simple->mdot.value(), 7.0);
    EXPECT_EQ(simple->tag(), "S");
  }
}

TEST_F(TotalPhases, ClonesAreUnlinkedCopies) {
  FixedPhase vapor("Vphase", 1000.0, 30.0, 100.0, 0.5);
  StubStream stream;
  stream.add(vapor, 1.0);
  PhaseTotal total(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  // A stream reaches the link through the checked cast of the node it created.
  Node* node = &total;
  // Through a Node pointer the compiler no longer knows that this is a total phase, so the type is
  // checked at run time before the link is set.
  my_cast<Phase::Total*>(node, "stream constructor")->setStream(&stream);
  EXPECT_EQ(total.stream(), &stream);
  total.ndot = Value(3.0, "kmol/s");
  std::unique_ptr<Node> copy = total.clone();
  auto* totalCopy = dynamic_cast<PhaseTotal*>(copy.get());
  ASSERT_NE(totalCopy, nullptr);
  // The quantities are copied but the link is not: a clone has to be given a stream through
  // setStream before its properties are calculated, or it fails like the phase in
  // UnlinkedTotalPhase.
  EXPECT_EQ(totalCopy->stream(), nullptr);
  EXPECT_EQ(totalCopy->ndot.value(), 3.0);
  EXPECT_EQ(totalCopy->type(), "PhaseTotal");

  PhaseSimpleTotal simpleTotal(Defaults("Tphase", "Total phase"), 0, nullptr, nullptr, nullptr);
  simpleTotal.setStream(&stream);
  std::unique_ptr<Node> simpleCopy = simpleTotal.clone();
  auto* simpleTotalCopy = dynamic_cast<PhaseSimpleTotal*>(simpleCopy.get());
  ASSERT_NE(simpleTotalCopy, nullptr);
  // The same rule holds for the mass-only total phase.
  EXPECT_EQ(simpleTotalCopy->stream(), nullptr);
}

} // namespace

// Numbers given to "new" for inputs that the case sets itself from others
// (the left side of one of its equations, a stage's share of its module's
// inputs, a flow of a stream whose total flow is such a left side) are
// refused, naming what they derive from; the inputs they derive from are
// taken. So are numbers the case calculates (its outputs). A study refuses
// the same inputs as its controlled variables, in the same words. The
// expected texts are the cases' equations as their sources write them.

#include "DerivedInputs.h"
#include "CaseTestSupport.h"
#include "QuantitySettings.h"
#include "TwoPhaseFeedCase.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace derivedinputstest {

namespace {

using casetest::CaseTest;
using casetest::newCase;
using Vurex::User::detail::applyQuantitySettings;
using Vurex::User::detail::derivedInputsOf;
using Vurex::User::detail::refuseDerivedVariables;
using Vurex::User::detail::refuseOutputVariables;

struct Row {
  const char* type;
  const char* path;
  double value;
  std::string refusal; // empty: taken
};

// clang-format off
const Row rows[] = {
    {"Quorin2010Fig6b", "MODULE1.A", 500.0, "MODULE1.A = 500: not an input: the case derives it from k1 * A (Area of module I)"},
    {"Quorin2010Fig6b", "k2", 0.3, "k2 = 0.3: not an input: the case derives it from One - k1 (Fraction of total area to module II)"},
    {"Quorin2010Fig6b", "k1", 0.5, ""},
    {"Ferlan2010Fig11", "k1", 0.5, "k1 = 0.5: not an input: the case derives it from One - k2 - k3 (Fraction of total area to module I)"},
    {"Ferlan2010Fig11", "GM2.A", 1e6, "GM2.A = 1e+06: not an input: the case derives it from k2 * A (Area of module II)"},
    {"Ferlan2010Fig11", "k2", 0.3, ""},
    {"Tavesk2010Fig2", "GMA.A", 10.0, "GMA.A = 10: not an input: the case derives it from A / (One + areaRatio) (Area of module A)"},
    {"Tavesk2010Fig2", "areaRatio", 2.0, ""},
    {"Upgrading", "TEE.outSplit[0]", 0.3, "TEE.outSplit[0] = 0.3: not an input: the case derives it from splitToIce (Split to ICE)"},
    {"Upgrading", "COMPR.P", 9e5, "COMPR.P = 900000: not an input: the case derives it from Q(\"COMPR.P\") + Pout - Q(\"RETEB.P\") (Compressor pressure)"},
    {"Upgrading", "GMA.permeance[1]", 1e-10, "GMA.permeance[1] = 1e-10: not an input: the case derives it from Q(\"GMA.permeance\", 0) / alfa (Methane selectivity for module A)"},
    {"Upgrading", "splitToIce", 0.3, ""},
    {"Upgrading", "alfa", 20.0, ""},
    // A stage's area is its module's share.
    {"Ferlan2010Fig7aCounterflow", "GM.GM3.A", 5.0, "GM.GM3.A = 5: not an input: GM derives it from GM.A"},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", "GM.GM2.A", 3.0, "GM.GM2.A = 3: not an input: GM derives it from GM.A"},
    {"Ferlan2010Fig7aCounterflow", "GM.A", 5e6, ""},
    // Where the case has no equation for the split, it is the user's.
    {"Ferlan2010Fig7b", "TEE.outSplit[0]", 0.1, ""},
    // The engine's air by mass flow: its other flows follow that one; the
    // flow of another stream and the air's state stay the user's.
    {"Benchmark", "AirToICE.Tphase.mdot", 2.0, "AirToICE.Tphase.mdot = 2: not an input: the case derives it from Q(\"AirToICE:Tphase.mdot\") - (Q(\"FlueGas:Tphase.mdotcomps\", \"O2\") - Q(\"FlueGas:Tphase.mdot\") * 0.01) / Q(\"AirToICE:Tphase.w\", \"O2\") (Set AirToICE flow so that residual oxygen mass fraction in FlueGas is 0.01)"},
    {"Benchmark", "AirToICE.Tphase.ndot", 0.07, "AirToICE.Tphase.ndot = 0.07: not an input: the case derives it from AirToICE.Tphase.mdot (Set AirToICE flow so that residual oxygen mass fraction in FlueGas is 0.01)"},
    {"Benchmark", "AirToICE.Tphase.ndotcomps[3]", 0.05, "AirToICE.Tphase.ndotcomps[3] = 0.05: not an input: the case derives it from AirToICE.Tphase.mdot (Set AirToICE flow so that residual oxygen mass fraction in FlueGas is 0.01)"},
    {"Benchmark", "AirToICE.T", 300.0, ""},
    {"Benchmark", "BiogasClean.Tphase.ndot", 0.007, ""},
    // What the case calculates is no input.
    {"Test2", "recovery[0]", 0.5, "recovery[0] = 0.5: not an input: the case calculates it"},
    {"Test2", "purity[1]", 0.9, "purity[1] = 0.9: not an input: the case calculates it"},
    {"Test2", "RETENTATE.T", 300.0, "RETENTATE.T = 300: not an input: the case calculates it"},
    {"Test2", "GM.stageCut", 0.3, "GM.stageCut = 0.3: not an input: the case calculates it"},
    {"Tavesk2010Fig2", "power", 1e5, "power = 100000: not an input: the case calculates it"},
    {"Ferlan2010Fig7aCounterflow", "GM.GM3.stageCut", 0.1, "GM.GM3.stageCut = 0.1: not an input: the case calculates it"},
    // Numbers the calculation sets that the store keeps with neither flag:
    // what a unit gathers from its inlets, a balance, the state of a
    // stream inside a unit or of a product, whatever it shows unflagged.
    {"Ferlan2010Fig11", "MIX.Tavg", 300.0, "MIX.Tavg = 300: not an input: the case calculates it"},
    {"Ferlan2010Fig11", "C1.A[0].Tphase.x[0]", 0.5, "C1.A[0].Tphase.x[0] = 0.5: not an input: the case calculates it"},
    {"Ferlan2010Fig11", "C1.A[0].Tphase.ndot", 0.01, "C1.A[0].Tphase.ndot = 0.01: not an input: the case calculates it"},
    {"Test2", "GM.Tavg", 320.0, "GM.Tavg = 320: not an input: the case calculates it"},
    {"Test2", "RETENTATE.Tphase.x[0]", 0.5, "RETENTATE.Tphase.x[0] = 0.5: not an input: the case calculates it"},
    {"Test2", "mdotin", 1.0, "mdotin = 1: not an input: the case calculates it"},
    {"Test2", "seqErr", 1e-3, "seqErr = 0.001: not an input: the case calculates it"},
    // The same in lists: a vertex's balance per component, a two-sided
    // membrane's inlet enthalpy flows and mean temperature differences, and
    // what a one-sided stage leaves to its retentate, a case's own stage as
    // a stage of a module.
    {"Test2", "mdotcomps[1]", 0.01, "mdotcomps[1] = 0.01: not an input: the case calculates it"},
    {"Quorin2010Fig6b", "MODULE1.mdotcomps[0]", 0.01, "MODULE1.mdotcomps[0] = 0.01: not an input: the case calculates it"},
    {"Test2", "GM.hfluxin[0]", 1e5, "GM.hfluxin[0] = 100000: not an input: the case calculates it"},
    {"Test2", "GM.MTD[1]", 30.0, "GM.MTD[1] = 30: not an input: the case calculates it"},
    {"Test<Membrane12Cstr>", "GM.outSplit[1][0]", 0.5, "GM.outSplit[1][0] = 0.5: not an input: the case calculates it"},
    {"Quorin2010Fig6b", "MODULE1.GM3.outSplit[1][2]", 0.5, "MODULE1.GM3.outSplit[1][2] = 0.5: not an input: the case calculates it"},
    // A two-sided membrane's inlet pressures (a rise given as a negative
    // drop as well), its approaches to the wall, a one-sided membrane's
    // permeate split, its outlets' pressure drops and each outlet's split
    // summed over the components: each is written by every calculation.
    {"Test2", "GM.deltaPMax[1]", -500.0, "GM.deltaPMax[1] = -500: not an input: the case calculates it"},
    {"Test2<Membrane22Linear>", "GM.deltaPMax[0]", 6e5, "GM.deltaPMax[0] = 600000: not an input: the case calculates it"},
    {"Ferlan2010Fig7aCounterflow", "GM.GM3.deltaPMax[1]", 1e5, "GM.GM3.deltaPMax[1] = 100000: not an input: the case calculates it"},
    {"Test2", "GM.inletApproach[0]", 5.0, "GM.inletApproach[0] = 5: not an input: the case calculates it"},
    {"Test2<Membrane22Linear>", "GM.outletApproach[1]", -5.0, "GM.outletApproach[1] = -5: not an input: the case calculates it"},
    {"Test<Membrane12Rtsc>", "GM.outSplit[0][2]", 0.5, "GM.outSplit[0][2] = 0.5: not an input: the case calculates it"},
    {"Test<Membrane12Cstr>", "GM.deltaPstream[1]", -5.0, "GM.deltaPstream[1] = -5: not an input: the case calculates it"},
    {"Test<Membrane12Cstr>", "GM.outSplitTotal[1]", 0.5, "GM.outSplitTotal[1] = 0.5: not an input: the case calculates it"},
    {"Quorin2010Fig6b", "MODULE1.GM3.outSplitTotal[0]", 0.5, "MODULE1.GM3.outSplitTotal[0] = 0.5: not an input: the case calculates it"},
    // Unflagged numbers that are settings stay the user's: a tolerance, a
    // unit's pressure-drop parameter, a feed's flow on the other basis.
    {"Test2", "seqTol", 1e-4, ""},
    {"Test2", "GM.beta", 0.8, ""},
    {"Upgrading", "AirToICE.Tphase.ndot", 0.1, ""},
    // A compressor train's stored pressure spread, an array of differences
    // that keeps any sign.
    {"Ferlan2010Fig11", "C1.deltaP[1]", -500.0, ""},
    // No input at any number, out of every range as well: 100 times the
    // area k1 = 0.35 gives of 3e6 m2 is above the most a membrane may have,
    // a split of -0.3 below the least, a stage at 100 times its 298.15 K
    // above the hottest temperature; what is wrong is that it is given.
    {"Ferlan2010Fig11", "GM1.A", 1.05e8, "GM1.A = 1.05e+08: not an input: the case derives it from k1 * A (Area of module I)"},
    {"Upgrading", "TEE.outSplit[0]", -0.3, "TEE.outSplit[0] = -0.3: not an input: the case derives it from splitToIce (Split to ICE)"},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.GM2.T", 29815.0, "GM.GM2.T = 29815: not an input: the case calculates it"},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.GM2.A", 1e9, "GM.GM2.A = 1e+09: not an input: GM derives it from GM.A"},
    // A feed stated by temperature and pressure: what its flash works out
    // from them is no input.
    {"Test2", "FEED.Tphase.h", 1e5, "FEED.Tphase.h = 100000: not an input: the case calculates it"},
    {"Test2", "FEED.Tphase.H", -1e8, "FEED.Tphase.H = -1e+08: not an input: the case calculates it"},
    {"Test2", "FEED.Tphase.rho", 5.0, "FEED.Tphase.rho = 5: not an input: the case calculates it"},
    {"Upgrading", "AirToICE.Tphase.s", 100.0, "AirToICE.Tphase.s = 100: not an input: the case calculates it"},
    // A feed's mass flow on the other basis of its mole flow is kept.
    {"Test2", "FEED.Tphase.mdot", 0.02, ""},
    {"Test2", "FEED.T", 330.0, ""},
    // A feed of two phases is given its total phase and its state; its
    // vapour and liquid are what its flash splits it into, by every number.
    {"TwoPhaseFeedCase", "F.Vphase.x[0]", 0.5, "F.Vphase.x[0] = 0.5: not an input: the case calculates it"},
    {"TwoPhaseFeedCase", "F.Lphase.x[2]", 0.9, "F.Lphase.x[2] = 0.9: not an input: the case calculates it"},
    {"TwoPhaseFeedCase", "F.Vphase.ndot", 0.005, "F.Vphase.ndot = 0.005: not an input: the case calculates it"},
    {"TwoPhaseFeedCase", "F.Lphase.ndotcomps[2]", 0.001, "F.Lphase.ndotcomps[2] = 0.001: not an input: the case calculates it"},
    {"TwoPhaseFeedCase", "F.Lphase.mdot", 0.01, "F.Lphase.mdot = 0.01: not an input: the case calculates it"},
    {"TwoPhaseFeedCase", "F.Vphase.h", 1e5, "F.Vphase.h = 100000: not an input: the case calculates it"},
    {"TwoPhaseFeedCase", "F.Tphase.ndot", 0.02, ""},
    {"TwoPhaseFeedCase", "F.Tphase.mdot", 0.3, ""},
    {"TwoPhaseFeedCase", "F.T", 340.0, ""},
};
// clang-format on

// What `action` raised; empty when it raised nothing.
template <class Action>
std::string raisedBy(Action&& action) {
  std::string raised;
  casetest::printed([&] {
    try {
      action();
    } catch (const Error& error) {
      raised = error.message();
    }
  });
  return raised;
}

TEST_F(CaseTest, NewRefusesTheInputsTheCaseDerivesAndTakesThoseTheyDeriveFrom) {
  casetest::registerTwoPhaseFeedCase();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path);
    auto made = newCase(row.type);
    const std::string byNew = raisedBy([&] {
      applyQuantitySettings(*made, {{row.path, row.value}},
                            derivedInputsOf(row.type, casetest::options()));
    });
    // A study's controlled variable, checked on a case as "new" made it.
    auto studied = newCase(row.type);
    const std::string byStudy = raisedBy([&] {
      refuseDerivedVariables(*studied, {row.path}, "study");
      refuseOutputVariables(*studied, {row.path}, "study");
    });
    if (row.refusal.empty()) {
      EXPECT_EQ(byNew, "");
      EXPECT_EQ(byStudy, "");
      continue;
    }
    EXPECT_NE(byNew.find(row.refusal + "\n"), std::string::npos) << byNew;
    // The words of "new" after the number.
    const std::string why = row.refusal.substr(row.refusal.find(": not an input: "));
    EXPECT_NE(byStudy.find("controlled variable " + std::string(row.path) + why + "\n"),
              std::string::npos)
        << byStudy;
  }
}

// A feed's enthalpy, entropy or density is an input where its flash mode
// states the feed by it, and a number the flash works out where it does not
// (the modes' set-points: PH pressure and enthalpy, PS pressure and
// entropy, RT density and temperature).
TEST_F(CaseTest, AFeedsPropertyIsAnInputWhereItsFlashModeStatesTheFeedByIt) {
  struct ByMode {
    const char* mode;
    const char* path;
    double value;
    bool taken;
  };
  // clang-format off
  const ByMode rows[] = {
      {"PH", "FEED.Tphase.h", -7e6, true},
      {"PH", "FEED.Tphase.H", -1.9e8, true},
      {"PH", "FEED.Tphase.s", -2000.0, false},
      {"PH", "FEED.Tphase.rho", 6.0, false},
      {"PS", "FEED.Tphase.s", -2000.0, true},
      {"PS", "FEED.Tphase.h", -7e6, false},
      {"RT", "FEED.Tphase.rho", 6.0, true},
      {"RT", "FEED.Tphase.H", -1.9e8, false},
      {"PT", "FEED.Tphase.s", -2000.0, false},
  };
  // clang-format on
  for (const ByMode& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + " " + row.path);
    auto made = newCase("Test2");
    made->S("FEED.flashoption") = row.mode;
    const std::string said = raisedBy([&] {
      applyQuantitySettings(*made, {{row.path, row.value}});
    });
    if (row.taken) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(made->Q(row.path).value(), row.value);
    } else {
      std::ostringstream expected;
      expected << row.path << " = " << row.value << ": not an input: the case calculates it\n";
      EXPECT_NE(said.find(expected.str()), std::string::npos) << said;
    }
  }
}

} // namespace
} // namespace derivedinputstest

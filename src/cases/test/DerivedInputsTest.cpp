// Numbers given to "new" for inputs that the case sets itself from others
// (the left side of one of its equations, a stage's share of its module's
// inputs) are refused, naming what they derive from; the inputs they derive
// from are taken. The expected texts are the cases' equations as their
// sources write them.

#include "DerivedInputs.h"
#include "CaseTestSupport.h"
#include "QuantitySettings.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace derivedinputstest {

namespace {

using casetest::CaseTest;
using casetest::newCase;
using Vurex::User::detail::applyQuantitySettings;
using Vurex::User::detail::derivedInputsOf;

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
};
// clang-format on

TEST_F(CaseTest, NewRefusesTheInputsTheCaseDerivesAndTakesThoseTheyDeriveFrom) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path);
    auto made = newCase(row.type);
    std::string refusal;
    casetest::printed([&] {
      try {
        applyQuantitySettings(*made, {{row.path, row.value}},
                              derivedInputsOf(row.type, casetest::options()));
      } catch (const Error& error) {
        refusal = error.message();
      }
    });
    if (row.refusal.empty()) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find(row.refusal + "\n"), std::string::npos) << refusal;
  }
}

} // namespace
} // namespace derivedinputstest

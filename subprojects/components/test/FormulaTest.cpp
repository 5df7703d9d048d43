#include "vurex/components/Formula.h"

#include <gtest/gtest.h>

namespace {

TEST(Formula, MolecularWeightsOfTheBuiltInFormulas) {
  const struct {
    const char* formula;
    double mw;
  } cases[] = {
      // clang-format off
      {"CO2", 44.00964},
      {"CH4", 16.042568},
      {"H2O", 18.015324},
      {"N2",  28.01344},
      {"O2",  31.99886},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(molecularWeight(parseFormula(c.formula)), c.mw, 1e-10) << c.formula;
  }
  // Exactly the double sum of the tabled weights.
  EXPECT_EQ(molecularWeight(parseFormula("CO2")), 12.01078 + 2 * 15.99943);
}

TEST(Formula, ElementCounts) {
  const struct {
    const char* formula;
    ElementCounts counts;
  } cases[] = {
      {"CO2", {{"C", 1}, {"O", 2}}},
      {"H2O", {{"H", 2}, {"O", 1}}},
      {"CHCl3", {{"C", 1}, {"H", 1}, {"Cl", 3}}},
      {"Co", {{"Co", 1}}},
      {"CO", {{"C", 1}, {"O", 1}}},
      {"CH3CH3", {{"C", 2}, {"H", 6}}}, // repeated symbols add
      {"O02", {{"O", 2}}},              // leading zeros
      {"O0", {{"O", 0}}},               // a zero count is kept
      {"(CH3)2", {}},                   // cannot start a term: nothing read
      {"CH3-OH", {{"C", 1}, {"H", 3}}}, // the tail after '-' is ignored
      {"Xy2", {{"Xy", 2}}},             // unknown elements are still counted
      {"Xyz3", {{"Xy", 1}}},            // one lower-case letter at most
      {"C4294967295", {{"C", 4294967295.0}}},
      {"C4294967296H", {{"C", 1}}}, // too large a count is not read
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseFormula(c.formula), c.counts) << c.formula;
}

TEST(Formula, UnknownElementsWeighNothing) {
  EXPECT_EQ(molecularWeight(parseFormula("Xy2")), 0.0);
  EXPECT_EQ(molecularWeight(parseFormula("TcH")), 1.007947); // Tc has no tabled weight
  EXPECT_EQ(molecularWeight(parseFormula("Pb")), 207.21);
}

TEST(Formula, EmptyFormulaWritesItsLineOnEveryCall) {
  testing::internal::CaptureStdout();
  const ElementCounts first = parseFormula("");
  const ElementCounts second = parseFormula("");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "========== wmpty formula\n========== wmpty formula\n");
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(molecularWeight(first), 0.0);
}

TEST(Formula, TableHoldsEightyFourElements) {
  parseFormula("H");
  EXPECT_EQ(atomicWeights.size(), 84u);
  EXPECT_EQ(atomicWeights.at("H"), 1.007947);
  EXPECT_EQ(atomicWeights.at("U"), 238.028913);
  EXPECT_EQ(atomicWeights.count("Tc"), 0u);
}

} // namespace

// The GERG-2004 data set as built at start-up: pair indices, the combined
// critical values, the fluids and their ideal-gas coefficients against the
// published tables, the departure slots and the reducing parameters.

#include "vurex/phases/Gerg2004Data.h"

#include "../src/Gerg2004Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

// Pairs are numbered with i < j by j(j - 1)/2 + i: (5, 6) gives 15 + 5 = 20 and (16, 17) gives 136
// + 16 = 152, the last slot for 18 fluids. Other tests index the departure and reducing tables by
// the same numbers, so a changed numbering would make them read the wrong pair.
TEST(Gerg2004Data, PairIndexAndCombinedCriticalValues) {
  const struct {
    int i;
    int j;
    int pair;
  } pairs[] = {{0, 1, 0}, {5, 6, 20}, {0, 12, 66}, {16, 17, 152}};
  for (const auto& c : pairs)
    EXPECT_EQ(Gerg2004Data::pairIndex(c.i, c.j), c.pair) << c.i << "-" << c.j;

  // Exact doubles: the powers and roots are taken as the data set states.
  EXPECT_EQ(Gerg2004Data::vcPair_[0], 0.7515578495913497);
  // The combined temperature is the geometric mean, sqrt(190.564 * 126.192) = 155.073 for methane
  // and nitrogen. The combined volume is the cube of the sum of the two rhoc^(-1/3), about (0.4620
  // + 0.4472)^3 = 0.7516, with no factor 1/8 included. As the comparison is exact, rearranging the
  // arithmetic can fail this test through the last bit alone.
  EXPECT_EQ(Gerg2004Data::tcPair_[0], 155.07305468068913);
  EXPECT_EQ(Gerg2004Data::vcPair_[152], 0.5252712651200817);
  EXPECT_EQ(Gerg2004Data::tcPair_[152], 27.979709989562078);
}

// The published fluid table: reducing values, molar masses, term counts,
// and the residual terms in place (common 12-term form shared by d, t, c).
TEST(Gerg2004Data, Fluids) {
  // clang-format off
  const struct {
    // The name only labels failures. Rows are matched to fluids by position, so their order has to
    // be that of the data set's fluid index, which the pair numbers build on too.
    const char* name;
    double rhoc;
    double Tc;
    double M;
    int KPol;
    int KExp;
  } fluids[Gerg2004Data::NC] = {
      {.name = "methane", .rhoc = 10.139342719, .Tc = 190.564, .M = 16.04246, .KPol = 6, .KExp = 18},
      {.name = "nitrogen", .rhoc = 11.1839, .Tc = 126.192, .M = 28.0134, .KPol = 6, .KExp = 18},
      {.name = "carbon dioxide", .rhoc = 10.624978698, .Tc = 304.1282, .M = 44.0095, .KPol = 4, .KExp = 18},
      {.name = "ethane", .rhoc = 6.87085454, .Tc = 305.322, .M = 30.06904, .KPol = 6, .KExp = 18},
      {.name = "propane", .rhoc = 5.000043088, .Tc = 369.825, .M = 44.09562, .KPol = 6, .KExp = 6},
      {.name = "n-butane", .rhoc = 3.920016792, .Tc = 425.125, .M = 58.1222, .KPol = 6, .KExp = 6},
      {.name = "isobutane", .rhoc = 3.86014294, .Tc = 407.817, .M = 58.1222, .KPol = 6, .KExp = 6},
      {.name = "n-pentane", .rhoc = 3.215577588, .Tc = 469.7, .M = 72.14878, .KPol = 6, .KExp = 6},
      {.name = "isopentane", .rhoc = 3.271018581, .Tc = 460.35, .M = 72.14878, .KPol = 6, .KExp = 6},
      {.name = "n-hexane", .rhoc = 2.705877875, .Tc = 507.82, .M = 86.17536, .KPol = 6, .KExp = 6},
      {.name = "n-heptane", .rhoc = 2.315324434, .Tc = 540.13, .M = 100.20194, .KPol = 6, .KExp = 6},
      {.name = "n-octane", .rhoc = 2.056404127, .Tc = 569.32, .M = 114.22852, .KPol = 6, .KExp = 6},
      {.name = "hydrogen", .rhoc = 14.94, .Tc = 33.19, .M = 2.01588, .KPol = 5, .KExp = 9},
      {.name = "oxygen", .rhoc = 13.63, .Tc = 154.595, .M = 31.9988, .KPol = 6, .KExp = 6},
      {.name = "carbon monoxide", .rhoc = 10.85, .Tc = 132.8, .M = 28.0101, .KPol = 6, .KExp = 6},
      {.name = "water", .rhoc = 17.87371609, .Tc = 647.096, .M = 18.01528, .KPol = 7, .KExp = 9},
      {.name = "helium", .rhoc = 17.399, .Tc = 5.1953, .M = 4.002602, .KPol = 4, .KExp = 8},
      {.name = "argon", .rhoc = 13.407429659, .Tc = 150.687, .M = 39.948, .KPol = 6, .KExp = 6},
  };
  // clang-format on
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const auto& expected = fluids[i];
    const Gerg2004PureFluid& fluid = Gerg2004Data::pure_[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(fluid.rhoc, expected.rhoc);
    EXPECT_EQ(fluid.Tc, expected.Tc);
    EXPECT_EQ(fluid.M, expected.M);
    EXPECT_EQ(fluid.KPol, expected.KPol);
    EXPECT_EQ(fluid.KExp, expected.KExp);
    // A term array must exist exactly when its count is above zero, so that code may loop over the
    // count without a null check.
    EXPECT_EQ(fluid.polTerms != nullptr, expected.KPol > 0);
    EXPECT_EQ(fluid.expTerms != nullptr, expected.KExp > 0);
  }
  // The total is a cross-check on the counts: 94 for the first four fluids, 12 for each of twelve
  // others, 14 for hydrogen and 16 for water, which makes 94 + 144 + 30 = 268.
  int terms = 0;
  for (const Gerg2004PureFluid& fluid : Gerg2004Data::pure_)
    terms += fluid.KPol + fluid.KExp;
  EXPECT_EQ(terms, 268);

  // Propane's first and last terms, and the exponents that the 12-term
  // fluids share (propane, oxygen).
  const Gerg2004PureFluid& propane = Gerg2004Data::pure_[4];
  const Gerg2004PureFluid& oxygen = Gerg2004Data::pure_[13];
  // Polynomial terms are stored flat, three values each (n, d, t), and exponential terms four each
  // (n, d, t, c). Index 4 * 5 + 0 is thus the coefficient of the sixth exponential term, the last
  // of propane's twelve.
  EXPECT_EQ(propane.polTerms[0], 1.0403973107358);
  EXPECT_EQ(propane.expTerms[4 * 5 + 0], 0.014040126751380);
  // Field 0 is left out because the coefficient n belongs to the single fluid; only the exponents
  // after it are common to the two.
  for (int k = 0; k < 6; ++k) {
    for (int field = 1; field < 3; ++field)
      EXPECT_EQ(propane.polTerms[3 * k + field], oxygen.polTerms[3 * k + field]) << k;
    for (int field = 1; field < 4; ++field)
      EXPECT_EQ(propane.expTerms[4 * k + field], oxygen.expTerms[4 * k + field]) << k;
  }
}

// Compares the ideal-gas coefficients exactly, fluid by fluid in index order, so a sign or digit
// lost in the data shows with the fluid and coefficient number.
TEST(Gerg2004Data, IdealGasCoefficients) {
  // clang-format off
  const struct {
    // Index k holds n0_(k+1), so n[3] to n[6] are n0_4 to n0_7, the ones that have a theta.
    double n[7];
    // theta[k] belongs to n[k + 3]. Where a fluid lacks a term both are zero, as for n-pentane's
    // last one; helium and argon have none of the four. Nitrogen and carbon dioxide each have a
    // negative theta, and the sign is part of the stored value.
    double theta[4];
  } ideal[Gerg2004Data::NC] = {
      {.n = {19.597538587, -83.959667892, 3.00088, 0.76315, 0.0046, 8.74432, -4.46921}, .theta = {4.306474465, 0.936220902, 5.577233895, 5.722644361}},
      {.n = {11.083437707, -22.202102428, 2.50031, 0.13732, -0.1466, 0.90066, 0}, .theta = {5.25182262, -5.393067706, 13.788988208, 0}},
      {.n = {11.925182741, -16.118762264, 2.50002, 2.04452, -1.06044, 2.03366, 0.01393}, .theta = {3.022758166, -2.844425476, 1.589964364, 1.12159609}},
      {.n = {24.675465518, -77.42531376, 3.00263, 4.33939, 1.23722, 13.1974, -6.01989}, .theta = {1.831882406, 0.731306621, 3.378007481, 3.508721939}},
      {.n = {31.602934734, -84.463284382, 3.02939, 6.60569, 3.197, 19.1921, -8.37267}, .theta = {1.297521801, 0.543210978, 2.583146083, 2.777773271}},
      {.n = {20.88416879, -91.638478026, 3.33944, 9.44893, 6.89406, 24.4618, 14.7824}, .theta = {1.101487798, 0.43195766, 4.502440459, 2.124516319}},
      {.n = {20.413751434, -94.467620036, 3.06714, 8.97575, 5.25156, 25.1423, 16.1388}, .theta = {1.074673199, 0.485556021, 4.671261865, 2.19158348}},
      {.n = {14.536635738, -89.919548319, 3, 8.95043, 21.836, 33.4032, 0}, .theta = {0.380391739, 1.789520971, 3.777411113, 0}},
      {.n = {15.449937973, -101.298172792, 3, 11.7618, 20.1101, 33.1688, 0}, .theta = {0.635392636, 1.977271641, 4.169371131, 0}},
      {.n = {14.345993081, -96.165722367, 3, 11.6977, 26.8142, 38.6164, 0}, .theta = {0.359036667, 1.691951873, 3.596924107, 0}},
      {.n = {15.063809621, -97.345252349, 3, 13.7266, 30.4707, 43.5561, 0}, .theta = {0.314348398, 1.54813656, 3.259326458, 0}},
      {.n = {15.864709639, -97.370667555, 3, 15.6865, 33.8029, 48.1731, 0}, .theta = {0.27914354, 1.431644769, 2.973845992, 0}},
      {.n = {13.796474934, -175.864487294, 1.47906, 0.95806, 0.45444, 1.56039, -1.3756}, .theta = {6.891654113, 9.84763483, 49.76529075, 50.367279301}},
      {.n = {10.001874708, -14.996095135, 2.50146, 1.07558, 1.01334, 0, 0}, .theta = {14.461722565, 7.223325463, 0, 0}},
      {.n = {10.814500335, -19.843695435, 2.50055, 1.02865, 0.00493, 0, 0}, .theta = {11.675075301, 5.305158133, 0, 0}},
      {.n = {8.20355305, -11.996306443, 3.00392, 0.01059, 0.98763, 3.06904, 0}, .theta = {0.415386589, 1.763895929, 3.874803739, 0}},
      {.n = {13.628441975, -143.470759602, 1.5, 0, 0, 0, 0}, .theta = {0, 0, 0, 0}},
      {.n = {8.316662546, -4.9465026, 1.5, 0, 0, 0, 0}, .theta = {0, 0, 0, 0}},
  };
  // clang-format on
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const Gerg2004PureFluid& fluid = Gerg2004Data::pure_[i];
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(fluid.idealN[k], ideal[i].n[k]) << "fluid " << i << " n0_" << k + 1;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(fluid.idealTheta[k], ideal[i].theta[k]) << "fluid " << i << " theta0_" << k + 4;
  }
  EXPECT_EQ(Gerg2004Data::pure_[0].idealN[0], 19.597538587);
}

// Checks the filled slots first, then that the remaining ones are empty, and last the contents of
// selected term arrays. The slots are addressed by pair number, so a departure stored under the
// wrong pair fails twice: once where it is missing and once where it turns up.
TEST(Gerg2004Data, DepartureSlots) {
  // clang-format off
  const struct {
    const char* name;
    int pair;
    // F is the pair's own factor. It may be a fraction or negative, as for propane-isobutane, so a
    // test for F > 0 would not tell whether a slot is in use.
    double F;
    int KPol;
    int KExp;
  } slots[] = {
      {.name = "methane-nitrogen",        .pair = 0,  .F = 1,                .KPol = 2,  .KExp = 7},
      {.name = "methane-carbon dioxide",  .pair = 1,  .F = 1,                .KPol = 3,  .KExp = 3},
      {.name = "nitrogen-carbon dioxide", .pair = 2,  .F = 1,                .KPol = 2,  .KExp = 4},
      {.name = "methane-ethane",          .pair = 3,  .F = 1,                .KPol = 2,  .KExp = 10},
      {.name = "nitrogen-ethane",         .pair = 4,  .F = 1,                .KPol = 3,  .KExp = 3},
      {.name = "methane-propane",         .pair = 6,  .F = 1,                .KPol = 5,  .KExp = 4},
      {.name = "methane-hydrogen",        .pair = 66, .F = 1,                .KPol = 4,  .KExp = 0},
      {.name = "ethane-propane",          .pair = 9,  .F = 0.13042476515,    .KPol = 10, .KExp = 0},
      {.name = "methane-n-butane",        .pair = 10, .F = 1,                .KPol = 10, .KExp = 0},
      {.name = "ethane-n-butane",         .pair = 13, .F = 0.281570073085,   .KPol = 10, .KExp = 0},
      {.name = "propane-n-butane",        .pair = 14, .F = 0.0312572600489,  .KPol = 10, .KExp = 0},
      {.name = "methane-isobutane",       .pair = 15, .F = 0.771035405688,   .KPol = 10, .KExp = 0},
      {.name = "ethane-isobutane",        .pair = 18, .F = 0.260632376098,   .KPol = 10, .KExp = 0},
      {.name = "propane-isobutane",       .pair = 19, .F = -0.0551609771024, .KPol = 10, .KExp = 0},
      {.name = "n-butane-isobutane",      .pair = 20, .F = -0.0551240293009, .KPol = 10, .KExp = 0},
  };
  // clang-format on
  std::map<int, bool> set;
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.name);
    const Gerg2004Departure& d = Gerg2004Data::departure_[slot.pair];
    EXPECT_EQ(d.F, slot.F);
    EXPECT_EQ(d.KPol, slot.KPol);
    EXPECT_EQ(d.KExp, slot.KExp);
    // Remembers the listed pairs so that the next loop can skip them: 153 pairs less these 15
    // leaves 138.
    set[slot.pair] = true;
  }
  // The other 138 slots are empty; nitrogen-propane is one of them.
  for (int p = 0; p < Gerg2004Data::NP; ++p) {
    if (set.count(p) != 0) continue;
    const Gerg2004Departure& d = Gerg2004Data::departure_[p];
    EXPECT_TRUE(d.F == 0 && d.KPol == 0 && d.KExp == 0 && !d.polTerms && !d.expTerms) << p;
  }
  // Nitrogen is fluid 1 and propane fluid 4, which gives pair 4 * 3 / 2 + 1 = 7.
  EXPECT_EQ(Gerg2004Data::departure_[7].F, 0.0);

  // The eight generalized slots hold identical copies of the same terms.
  const Gerg2004Departure& first = Gerg2004Data::departure_[9];
  for (int p : {10, 13, 14, 15, 18, 19, 20}) {
    const Gerg2004Departure& d = Gerg2004Data::departure_[p];
    // The addresses must differ from the first slot's although the values agree: these slots hold
    // an array of their own, and only F sets the eight apart.
    EXPECT_NE(d.polTerms.get(), first.polTerms.get()) << p;
    // Ten polynomial terms of three values each make the 30 doubles. The count of ten was checked
    // above for each of these slots.
    for (int k = 0; k < 30; ++k)
      EXPECT_EQ(d.polTerms[k], first.polTerms[k]) << p << " " << k;
  }
  // Methane-hydrogen has a polynomial term with t = -1.
  const Gerg2004Departure& methaneHydrogen = Gerg2004Data::departure_[66];
  // t is the third value of a term, hence offset 2. A negative exponent has to survive storage, so
  // code that evaluates these terms cannot assume t >= 0.
  bool negativeT = false;
  for (int k = 0; k < methaneHydrogen.KPol; ++k)
    negativeT = negativeT || methaneHydrogen.polTerms[3 * k + 2] == -1.0;
  EXPECT_TRUE(negativeT);
  // An exponential term in place: methane-nitrogen's first (n, d, t, eta,
  // epsilon, beta, gamma).
  const double expected[7] = {-0.034800214576142, 1, 7.85, 1, 0.5, 1, 0.5};
  // A departure's exponential term takes seven values, unlike the four of a pure fluid's, so the
  // second term would begin at index 7.
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(Gerg2004Data::departure_[0].expTerms[k], expected[k]) << k;
}

// Walks the source rows and compares each with the slot it was copied to, then tests the rule that
// the row's kind implies. The row itself is not enough as a reference, since an error in it would
// be copied along.
TEST(Gerg2004Data, ReducingParameters) {
  std::map<std::string, int> kinds;
  for (const gerg2004_tables::ReducingRow& row : gerg2004_tables::reducing) {
    SCOPED_TRACE(std::string(row.fluidI) + "-" + row.fluidJ);
    // This has to stop the test: row.pair is used as an index right below, and a wrong one would
    // read another pair's parameters or run past the table.
    ASSERT_EQ(row.pair, Gerg2004Data::pairIndex(row.i, row.j));
    // Four values in the order betaV, gammaV, betaT, gammaT, so even indices are betas and odd
    // ones gammas.
    const double* r = Gerg2004Data::reducing_[row.pair];
    EXPECT_EQ(r[0], row.betaV);
    EXPECT_EQ(r[1], row.gammaV);
    EXPECT_EQ(r[2], row.betaT);
    EXPECT_EQ(r[3], row.gammaT);
    const std::string kind = row.kind;
    ++kinds[kind];
    // Both betas are exactly 1 for the three other kinds, which makes fitted pairs the only ones
    // where they may differ from it.
    if (kind != "fitted") {
      EXPECT_EQ(r[0], 1.0);
      EXPECT_EQ(r[2], 1.0);
    }
    if (kind == "unity") {
      EXPECT_EQ(r[1], 1.0);
      EXPECT_EQ(r[3], 1.0);
    }
    // Here the gammas follow from the pure fluids: each is the arithmetic mean of the two critical
    // values divided by the combined one. For gammaV, half the sum of the volumes over sum^3 / 8
    // gives the factor 4. Equal fluids would give 1.
    if (kind == "combining-rule") {
      const Gerg2004PureFluid& fi = Gerg2004Data::pure_[row.i];
      const Gerg2004PureFluid& fj = Gerg2004Data::pure_[row.j];
      const double sum = std::pow(fi.rhoc, -1.0 / 3.0) + std::pow(fj.rhoc, -1.0 / 3.0);
      const double gammaV = 4.0 * (1.0 / fi.rhoc + 1.0 / fj.rhoc) / (sum * sum * sum);
      const double gammaT = (fi.Tc + fj.Tc) / (2.0 * std::sqrt(fi.Tc * fj.Tc));
      // The table carries nine decimals, so the computed value is rounded to the same. Dividing a
      // whole number by 1e9 yields the double nearest to that decimal, the same one the literal
      // gives, so exact equality holds.
      EXPECT_EQ(r[1], std::round(gammaV * 1e9) / 1e9);
      EXPECT_EQ(r[3], std::round(gammaT * 1e9) / 1e9);
    }
  }
  // The four counts add up to 153, one row for each pair. A misspelt kind would skip its checks
  // above but show up here as a count that is one short.
  EXPECT_EQ(kinds["fitted"], 45);
  EXPECT_EQ(kinds["fitted-gamma"], 41);
  EXPECT_EQ(kinds["combining-rule"], 25);
  EXPECT_EQ(kinds["unity"], 42);

  const double* methaneOxygen = Gerg2004Data::reducing_[Gerg2004Data::pairIndex(0, 13)];
  EXPECT_EQ(methaneOxygen[1], 1.0);
  EXPECT_EQ(methaneOxygen[3], 0.95);
  // n-butane with carbon monoxide, worked by the combining rule: (425.125 + 132.8) / (2 *
  // sqrt(425.125 * 132.8)) = 557.925 / 475.212, about 1.17406.
  EXPECT_EQ(Gerg2004Data::reducing_[Gerg2004Data::pairIndex(5, 14)][3], 1.174055065);
}

} // namespace

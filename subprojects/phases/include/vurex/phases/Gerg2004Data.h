#pragma once
// Gerg2004Data: the process-wide, read-only coefficient set of the GERG-2004
// multi-fluid equation of state for natural gases and other mixtures.
//
// Fluid index 0..17, in the standard's order: methane, nitrogen, carbon
// dioxide, ethane, propane, n-butane, isobutane, n-pentane, isopentane,
// n-hexane, n-heptane, n-octane, hydrogen, oxygen, carbon monoxide, water,
// helium, argon. Pair index p = j (j - 1) / 2 + i for 0 <= i < j <= 17: a
// packed lower triangle of 153 pairs, (0,1), (0,2), (1,2), (0,3), ...,
// (16,17). The asymmetric reducing parameters are held for i first.
//
// Source: the appendix tables of GERG Technical Monograph 15 (O. Kunz,
// R. Klimeck, W. Wagner and M. Jaeschke, 2007), as data/gerg2004 holds them;
// the terms that GERG-2008 kept unchanged checked against O. Kunz and
// W. Wagner, J. Chem. Eng. Data 57, 3032 (2012).
//
// Tables (readers index them directly, without bound checks):
//   pure_[i]       reducing density (mol/dm3 = kmol/m3), temperature (K), molar
//                  mass (g/mol), residual terms, ideal-gas coefficients;
//   departure_[p]  F_ij and the terms of the pair's departure function (15
//                  pairs; the other 138 hold F = 0 and no terms);
//   reducing_[p]   betaV, gammaV, betaT, gammaT;
//   vcPair_[p]     (rhoc_i^(-1/3) + rhoc_j^(-1/3))^3 in dm3/mol, eight times the
//                  combined critical volume (the reader divides by 8);
//   tcPair_[p]     sqrt(Tc_i Tc_j) in K.
//
// The coefficients are compiled into the program from the published tables
// (nothing is read at run time). The one instance is built before the
// program entry by the initialiser below, which every translation unit that
// includes this header takes part in (a reference count), so the set exists
// before any static object of such a unit is built and outlives every one of
// them, whatever the link order. Releasing it frees the term arrays.

#include <cstdint>
#include <memory>

// One pure fluid of the set.
struct Gerg2004PureFluid {
  double rhoc = 0.0; // reducing density, mol/dm3
  double Tc = 0.0;   // reducing temperature, K
  double M = 0.0;    // molar mass, g/mol
  std::int32_t KPol = 0;
  std::int32_t KExp = 0;
  // KPol terms (n, d, t): n delta^d tau^t.
  std::unique_ptr<double[]> polTerms;
  // KExp terms (n, d, t, c): n delta^d tau^t exp(-delta^c).
  std::unique_ptr<double[]> expTerms;
  double idealN[7] = {};     // n0_1 .. n0_7
  double idealTheta[4] = {}; // theta0_4 .. theta0_7
};

// The departure function of one pair, weighted by F.
struct Gerg2004Departure {
  double F = 0.0;
  std::int32_t KPol = 0;
  std::int32_t KExp = 0;
  // KPol terms (n, d, t): n delta^d tau^t.
  std::unique_ptr<double[]> polTerms;
  // KExp terms (n, d, t, eta, epsilon, beta, gamma):
  // n delta^d tau^t exp(-eta (delta - epsilon)^2 - beta (delta - gamma)).
  std::unique_ptr<double[]> expTerms;
};

class Gerg2004Data {
 public:
  static constexpr int NC = 18;  // fluids
  static constexpr int NP = 153; // pairs

  // --- the tables -----------------------------------------------------------------
  static Gerg2004PureFluid (&pure_)[NC];
  static Gerg2004Departure (&departure_)[NP];
  static double reducing_[NP][4]; // betaV, gammaV, betaT, gammaT
  static double vcPair_[NP];      // dm3/mol
  static double tcPair_[NP];      // K

  static constexpr int pairIndex(int i, int j) { return j * (j - 1) / 2 + i; }

  // --- construction ---------------------------------------------------------------
  // Builds the whole set: the fluids, the departure functions,
  // the reducing parameters, vcPair_ and tcPair_.
  Gerg2004Data();
  // Frees every term array.
  ~Gerg2004Data();
  Gerg2004Data(const Gerg2004Data&) = delete;
  Gerg2004Data& operator=(const Gerg2004Data&) = delete;

  // Fills `fluid`: the scalars, a copy of the 3 KPol polynomial and 4 KExp
  // exponential term doubles (a count of 0 or less allocates nothing and
  // leaves that array as it was), the 7 ideal-gas coefficients and the 4
  // ideal-gas parameters.
  static void setPureFluid(Gerg2004PureFluid& fluid, double rhoc, double Tc, double M,
                           std::int32_t KPol, std::int32_t KExp, const double* polTerms,
                           const double* expTerms, const double* idealN, const double* idealTheta);
  // As setPureFluid, with 3 doubles per polynomial and 7 per exponential term.
  static void setDeparture(Gerg2004Departure& departure, double F, std::int32_t KPol,
                           std::int32_t KExp, const double* polTerms, const double* expTerms);
  // tcPair_ = sqrt(Tc_i Tc_j) for every pair.
  static void combineParameters();
};

// The reference count of the process-wide instance (see the header comment).
void acquireGerg2004Data();
void releaseGerg2004Data();

namespace {
struct Gerg2004DataInitializer {
  Gerg2004DataInitializer() { acquireGerg2004Data(); }
  ~Gerg2004DataInitializer() { releaseGerg2004Data(); }
  Gerg2004DataInitializer(const Gerg2004DataInitializer&) = delete;
  Gerg2004DataInitializer& operator=(const Gerg2004DataInitializer&) = delete;
};
const Gerg2004DataInitializer gerg2004DataInitializer;
} // namespace

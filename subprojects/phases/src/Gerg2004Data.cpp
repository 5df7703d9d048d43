/*
 * Builds the process-wide GERG-2004 parameter set from the rows of the tables header. The first
 * acquire constructs the instance, whose constructor creates the records in static storage, fills
 * the pure fluids and the departure functions, and then derives the pair parameters from them. The
 * static references pure_ and departure_ point into that storage, so they may be read only between
 * the first acquire and the last release.
 */
#include "vurex/phases/Gerg2004Data.h"

#include "Gerg2004Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The records live in storage that no static destructor touches: the first
// acquire builds them, the last release destroys them (and with them every
// term array), so their lifetime is exactly that of the instance.
struct Records {
  Gerg2004PureFluid pure[Gerg2004Data::NC];
  Gerg2004Departure departure[Gerg2004Data::NP];
};

// The active member starts as the empty char, so static initialization constructs no records; the
// empty destructor leaves ending their lifetime to an explicit call.
union RecordStorage {
  constexpr RecordStorage() : none() {}
  ~RecordStorage() {}
  char none;
  Records records;
};

union InstanceStorage {
  constexpr InstanceStorage() : none() {}
  ~InstanceStorage() {}
  char none;
  Gerg2004Data data;
};

// constinit guarantees initialization before any dynamic initializer runs, so an acquire made from
// another file's static constructor finds the storage and the count ready.
constinit RecordStorage recordStorage;
constinit InstanceStorage instanceStorage;
int instanceCount = 0;

// The largest term counts of the published set (pure fluids: 24 terms of
// up to 4 doubles; departure functions: 12 terms of up to 7 doubles).
constexpr std::size_t maximumTermDoubles = 24 * 7;
using TermBuffer = std::array<double, maximumTermDoubles>;

// Compares the characters, because == on two pointers would compare addresses.
bool sameText(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}

// A copy of `count` terms of `width` doubles, or nothing for a count of 0.
std::unique_ptr<double[]> copyTerms(const double* terms, std::int32_t count, int width) {
  const std::size_t doubles = static_cast<std::size_t>(count) * static_cast<std::size_t>(width);
  auto copy = std::make_unique<double[]>(doubles);
  std::copy(terms, terms + doubles, copy.get());
  return copy;
}

void buildPureFluids() {
  using namespace gerg2004_tables;
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const FluidRow& fluid = fluids[static_cast<std::size_t>(i)];
    const IdealGasRow& ideal = idealGas[static_cast<std::size_t>(i)];
    TermBuffer pol{};
    TermBuffer exp{};
    std::size_t polSize = 0;
    std::size_t expSize = 0;
    for (const PureResidualRow& term : pureResidual) {
      if (term.index != i) continue;
      if (sameText(term.kind, "pol")) {
        // Packed without gaps, three doubles a term: Gerg2004Helmholtz reads term k from 3 * k,
        // and exponential terms from 4 * k with c last.
        for (double v : {term.n, term.d, term.t})
          pol[polSize++] = v;
      } else {
        for (double v : {term.n, term.d, term.t, term.c})
          exp[expSize++] = v;
      }
    }
    const double idealN[7] = {ideal.n01, ideal.n02, ideal.n03, ideal.n04,
                              ideal.n05, ideal.n06, ideal.n07};
    // Only the last four ideal-gas terms have a theta, so idealTheta[0] belongs to idealN[3].
    const double idealTheta[4] = {ideal.theta04, ideal.theta05, ideal.theta06, ideal.theta07};
    // The counts come from the fluid's row, not from the rows packed above, and the two must
    // agree: a larger count would copy zero terms, a smaller one would drop the last terms.
    Gerg2004Data::setPureFluid(Gerg2004Data::pure_[i], fluid.rhoc, fluid.Tc, fluid.M, fluid.KPol,
                               fluid.KExp, pol.data(), exp.data(), idealN, idealTheta);
  }
}

// Every pair of the departure table gets its own copy of its function's
// terms (the generalized function serves eight pairs).
void buildDepartures() {
  using namespace gerg2004_tables;
  for (const DeparturePairRow& pair : departurePairs) {
    TermBuffer pol{};
    TermBuffer exp{};
    std::size_t polSize = 0;
    std::size_t expSize = 0;
    for (const DepartureTermRow& term : departureTerms) {
      if (!sameText(term.function, pair.function)) continue;
      if (sameText(term.kind, "pol")) {
        for (double v : {term.n, term.d, term.t})
          pol[polSize++] = v;
      } else {
        // The order is fixed, since the reader takes these seven values by index.
        for (double v : {term.n, term.d, term.t, term.eta, term.epsilon, term.beta, term.gamma})
          exp[expSize++] = v;
      }
    }
    Gerg2004Data::setDeparture(Gerg2004Data::departure_[pair.pair], pair.F, pair.KPol, pair.KExp,
                               pol.data(), exp.data());
  }
}

} // namespace

// ---- the tables ----------------------------------------------------------------------

constinit Gerg2004PureFluid (&Gerg2004Data::pure_)[Gerg2004Data::NC] = recordStorage.records.pure;
constinit Gerg2004Departure (&Gerg2004Data::departure_)[Gerg2004Data::NP] =
    recordStorage.records.departure;
constinit double Gerg2004Data::reducing_[Gerg2004Data::NP][4] = {};
constinit double Gerg2004Data::vcPair_[Gerg2004Data::NP] = {};
constinit double Gerg2004Data::tcPair_[Gerg2004Data::NP] = {};

// ---- construction --------------------------------------------------------------------

Gerg2004Data::Gerg2004Data() {
  // Value-initialized, so a pair without a departure row keeps zero term counts, which
  // Gerg2004Helmholtz takes as no departure function.
  new (&recordStorage.records) Records();
  buildPureFluids();
  buildDepartures();
  for (const gerg2004_tables::ReducingRow& row : gerg2004_tables::reducing) {
    double* quadruple = reducing_[row.pair];
    quadruple[0] = row.betaV;
    quadruple[1] = row.gammaV;
    quadruple[2] = row.betaT;
    quadruple[3] = row.gammaT;
  }
  for (int i = 0; i < NC - 1; ++i) {
    // Needs the critical densities set by buildPureFluids. The factor 1/8 is left to the reader:
    // two fluids with rhoc = 10 give 8 / 10 = 0.8 here, and takeFluids divides by 8 to get 0.1,
    // the critical volume itself.
    const double a = 1.0 / std::pow(pure_[i].rhoc, 1.0 / 3.0);
    for (int j = i + 1; j < NC; ++j)
      vcPair_[pairIndex(i, j)] = std::pow(a + 1.0 / std::pow(pure_[j].rhoc, 1.0 / 3.0), 3.0);
  }
  combineParameters();
}

// Frees the term arrays through the records; the static pair arrays keep their values until the
// next construction overwrites them.
Gerg2004Data::~Gerg2004Data() {
  recordStorage.records.~Records();
}

void Gerg2004Data::setPureFluid(Gerg2004PureFluid& fluid, double rhoc, double Tc, double M,
                                std::int32_t KPol, std::int32_t KExp, const double* polTerms,
                                const double* expTerms, const double* idealN,
                                const double* idealTheta) {
  fluid.rhoc = rhoc;
  fluid.Tc = Tc;
  fluid.M = M;
  fluid.KPol = KPol;
  fluid.KExp = KExp;
  // The record owns its copy, so the caller's buffer may go out of scope; a count of 0 leaves the
  // pointer as it was.
  if (KPol > 0) fluid.polTerms = copyTerms(polTerms, KPol, 3);
  if (KExp > 0) fluid.expTerms = copyTerms(expTerms, KExp, 4);
  std::copy(idealN, idealN + 7, fluid.idealN);
  std::copy(idealTheta, idealTheta + 4, fluid.idealTheta);
}

void Gerg2004Data::setDeparture(Gerg2004Departure& departure, double F, std::int32_t KPol,
                                std::int32_t KExp, const double* polTerms, const double* expTerms) {
  departure.F = F;
  departure.KPol = KPol;
  departure.KExp = KExp;
  if (KPol > 0) departure.polTerms = copyTerms(polTerms, KPol, 3);
  if (KExp > 0) departure.expTerms = copyTerms(expTerms, KExp, 7);
}

// Geometric mean of the critical temperatures, once per pair with i < j: 100 and 400 give 200.
void Gerg2004Data::combineParameters() {
  for (int i = 0; i < NC - 1; ++i)
    for (int j = i + 1; j < NC; ++j)
      tcPair_[pairIndex(i, j)] = std::sqrt(pure_[i].Tc * pure_[j].Tc);
}

// ---- the process-wide instance -------------------------------------------------------

void acquireGerg2004Data() {
  if (instanceCount++ == 0) new (&instanceStorage.data) Gerg2004Data();
}

void releaseGerg2004Data() {
  // Pairs with one acquire each: after two acquires, the first release leaves the count at 1 and
  // the second destroys the instance.
  if (--instanceCount == 0) instanceStorage.data.~Gerg2004Data();
}

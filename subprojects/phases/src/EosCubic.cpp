#include "vurex/phases/EosCubic.h"

#include "PhysicalUnits.h"
#include "ResidualProperties.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/CubicRoots.h"
#include "vurex/core/Engineering.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/KeptByKey.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/utility/SpareStorage.h"
#include "vurex/value/Dual.h"
#include "vurex/value/Formula.h"
#include "vurex/value/Hyperdual.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

using Vurex::Dual;
using Vurex::Hyperdual;
using Vurex::Value;
using Vurex::widened;
using Vurex::Utility::withCallerTrail;

namespace Phase::EosCubic {

namespace {

const std::string& phaseTypeName(int phaseType) {
  return Vurex::Utility::PhaseType::entry(phaseType).first;
}

// The molar density s beta / B of the amounts s at the reduced density beta,
// B the covolume sum, in place (the steps of s * beta / B without their
// temporaries); written once over the number type (vurex/value/Formula.h).
const auto molarDensity = [](const auto& s, const auto& beta, const auto& B) {
  auto rho = s;
  rho *= beta;
  rho /= B;
  return rho;
};

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// Variable j of the model (0: T, 1: beta, 2 to 5: the mixing sums) at the
// value a, seeded unless the number carries no gradient.
template <int K>
Dual<double, K> variable(double a, int j) {
  Dual<double, K> x(a);
  if (j < K) x[j] = 1.0;
  return x;
}

// Whether a and b have the same value and the same derivatives along the
// directions in force, of which there are `directions`.
bool sameScalar(const GenericActive<double>& a, const GenericActive<double>& b, int directions) {
  if (!(a.value() == b.value())) return false;
  if (directions > GenericActive<double>::denseSize)
    return a.sparseDerivatives() == b.sparseDerivatives();
  const double* da = a.denseDerivatives();
  const double* db = b.denseDerivatives();
  for (int k = 0; k < directions; ++k)
    if (!(da[k] == db[k])) return false;
  return true;
}

// The term of ln phi_i common to every component, beside d(A_res / R T)/dn_i,
// written once over the number type N: -ln Z, Z = P+ / (rho R T), P+ the
// pressure kept positive (`positive`). A liquid whose pressure the correction
// raised keeps the fugacity of its uncorrected state, referred to the
// specified pressure: + ln(Pcalc+ / P+) where its model pressure
// (`modelPressure()`, read for a liquid only) exceeds P; `note(Pcalc, ratio)`
// hears the ratio.
template <class N, class Gas, class Positive, class ModelPressure, class Note>
N commonLnPhi(const N& P, const N& T, const N& rho, const Gas& R, bool liquid,
              const Positive& positive, const ModelPressure& modelPressure, const Note& note) {
  using std::log;
  const N Ppositive = positive(P);
  const N Z = Ppositive / (rho * R * T);
  N common = -log(Z);
  if (liquid) {
    const N Pcalc = modelPressure();
    N ratio(1.0);
    if (Pcalc > P) ratio = positive(Pcalc) / Ppositive;
    note(Pcalc, ratio);
    common += log(ratio);
  }
  return common;
}

// Stores value and gradient of r.
template <int K, class Partials>
void store(const Dual<double, K>& r, Partials& p) {
  p.value = r.value();
  for (int j = 0; j < K; ++j)
    p.gradient[at(j)] = r[j];
}

// The pure constants a thread formed last, by component list and model: a
// fresh stream's models take them instead of reading every component again.
// The list's revision names its components, which do not change while it
// holds; a model's constants follow from its type (alphaSlope) and the
// constants it was made with.
struct PureConstantsKey {
  std::uint64_t revision;
  std::type_index model;
  double omegaA, omegaB, R;
  bool operator==(const PureConstantsKey&) const = default;
};
// The sums of a unit amount of each component follow from the pure
// constants and the components in use: the last formed are kept beside them,
// keyed on the list of those components.
struct KeptConstants {
  std::vector<CubicConstants::Pure> pure;
  std::vector<char> usable;
  Vurex::Utility::KeptByKey<std::vector<int>, std::vector<std::array<double, 4>>> sumsPerAmount;
};

thread_local Vurex::Utility::KeptByKey<PureConstantsKey, KeptConstants, 8> keptPureConstants;

// What the kept constants of `model`, made with these constants, are kept by.
PureConstantsKey keptKey(const Interface& model, double omegaA, double omegaB, double R) {
  return {components.revision(), typeid(model), omegaA, omegaB, R};
}

// Calls f with the number of gradient directions: one per model variable,
// none while no solver direction is in force (values only).
template <int variables, class F>
void withGradient(const F& f) {
  if (getNumdir() == 0)
    f(std::integral_constant<int, 0>{});
  else
    f(std::integral_constant<int, variables>{});
}

} // namespace

// Every list a model sizes on its use, and the solver's states.
struct Interface::Storage {
  std::vector<CubicConstants::Pure> pure;
  std::vector<int> inUse, inUseOfSumsPerAmount, inUseOfPseudoCritical;
  std::vector<char> pureUsable;
  std::vector<std::array<double, 4>> sumsPerAmount;
  std::vector<GenericActive<double>> xOfPrecompute;
  std::vector<double> plainXOfPrecompute, amountValues, sumPartials;
  std::vector<const GenericActive<double>*> inputs;
  std::unique_ptr<SolverStates> solverStates;

  // As a fresh model holds them: the lists empty, the states unfilled.
  void empty() {
    emptyEach(pure, inUse, inUseOfSumsPerAmount, inUseOfPseudoCritical, pureUsable, sumsPerAmount,
              xOfPrecompute, plainXOfPrecompute, amountValues, sumPartials, inputs);
    if (solverStates) *solverStates = SolverStates{};
  }

 private:
  template <class... L>
  static void emptyEach(L&... lists) {
    (lists.clear(), ...);
  }
};

// The model's lists and states for those of storage_: called once at
// construction (a fresh model's are empty) and once at the end.
void Interface::exchangeStorage() {
  Storage& s = *storage_;
  std::swap(constants_.pure, s.pure);
  std::swap(constants_.inUse, s.inUse);
  std::swap(inUseOfSumsPerAmount_, s.inUseOfSumsPerAmount);
  std::swap(inUseOfPseudoCritical_, s.inUseOfPseudoCritical);
  std::swap(pureUsable_, s.pureUsable);
  std::swap(sumsPerAmount_, s.sumsPerAmount);
  std::swap(xOfPrecompute_, s.xOfPrecompute);
  std::swap(plainXOfPrecompute_, s.plainXOfPrecompute);
  std::swap(amountValues_, s.amountValues);
  std::swap(sumPartials_, s.sumPartials);
  std::swap(inputs_, s.inputs);
  std::swap(solverStates_, s.solverStates);
}

// ---- construction ----------------------------------------------------------------

Interface::Interface(double omegaA, double omegaB, double betaCritical, double d1, double d2)
    : Omega_a_(omegaA), Omega_b_(omegaB), B_(0.0, "m3/kmol"), T_(0.0, "K") {
  constants_.R = gasConstant.value();
  constants_.d1 = d1;
  constants_.d2 = d2;
  betac_ = Value(betaCritical);
  betaVaporMax_ = 1.2 * betaCritical;
  betaLiquidMin_ = 0.8 * betaCritical;
  storage_ = Vurex::Utility::SpareStorage<Storage>::take([](Storage& kept) { kept.empty(); });
  exchangeStorage();
}

bool Interface::sameEquationAs(const EosInterface& other) const {
  if (&other == this) return true;
  const Interface* cubic = other.cubic();
  if (cubic == nullptr || typeid(*this) != typeid(*cubic)) return false;
  if (!plainPressureRisesAbovePseudoCritical() || !cubic->plainPressureRisesAbovePseudoCritical())
    return false;
  return Omega_a_ == cubic->Omega_a_ && Omega_b_ == cubic->Omega_b_ &&
         betac_.value() == cubic->betac_.value() && constants_.R == cubic->constants_.R &&
         constants_.d1 == cubic->constants_.d1 && constants_.d2 == cubic->constants_.d2;
}

Interface::~Interface() {
  if (!storage_) return;
  exchangeStorage();
  Vurex::Utility::SpareStorage<Storage>::keep(std::move(storage_));
}

KwongPengRedlichRobinsonSoave::~KwongPengRedlichRobinsonSoave() = default;

// ---- pure components -------------------------------------------------------------

Value Interface::a(int i, const Value& T) {
  const ComponentGeneric& c = *components[i];
  const Value root = 1.0 + alphaSlope(c.omega()) * (1.0 - sqrt(T / c.Tc()));
  return Omega_a_ * gasConstant * gasConstant * c.Tc() * c.Tc() / c.Pc() * root * root;
}

Value Interface::b(int i) {
  const ComponentGeneric& c = *components[i];
  return Omega_b_ * gasConstant * c.Tc() / c.Pc();
}

// ---- preparation -----------------------------------------------------------------

void Interface::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::EosCubic::Interface::precompute";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T);
    const bool constantsChanged = revisionOfPure_ != components.revision();
    if (!constantsChanged && samePrecomputeInputs(T, x)) return;
    amountValues_.resize(at(NCOMPONENTS));
    for (int i = 0; i < NCOMPONENTS; ++i)
      amountValues_[at(i)] = x[at(i)].value();
    // Without directions the chain rule below hands the sums over as values
    // alone: the plain preparation's numbers, without gathering inputs.
    if (getNumdir() == 0 && precomputePlain(T, amountValues_)) return;
    formSums(constantsChanged, amountValues_.data());
    inputs_.resize(at(NCOMPONENTS));
    for (int i = 0; i < NCOMPONENTS; ++i)
      inputs_[at(i)] = &x[at(i)].scalar();
    std::vector<double>& partials = sumPartials_;
    partials.resize(at(NCOMPONENTS));
    for (std::size_t s = 0; s < sums_.size(); ++s) {
      for (std::size_t i = 0; i < partials.size(); ++i)
        partials[i] = sumsPerAmount_[i][s];
      sumScalars_[s] = chainRule(sums_[s], partials.data(), inputs_.data(), NCOMPONENTS);
    }
    B_ = Value(sumScalars_[1], B_.units());
    T_ = T;
    keepPrecomputeInputs(x);
    forgetStates();
  });
}

bool Interface::precomputePlain(const Value& T, const std::vector<double>& x) {
  if (getNumdir() != 0 || x.size() != at(NCOMPONENTS)) return false;
  const bool constantsChanged = revisionOfPure_ != components.revision();
  if (!constantsChanged && samePlainPrecomputeInputs(T, x)) return true;
  formSums(constantsChanged, x.data());
  // Without directions the sums carry their values alone, as chainRule
  // hands them over then.
  for (std::size_t s = 0; s < sums_.size(); ++s)
    sumScalars_[s] = GenericActive<double>(sums_[s]);
  B_.scalar() = sumScalars_[1];
  // A stability test keeps T: the copy then changes nothing.
  if (!(T.value() == T_.value() && T.units() == T_.units())) T_ = T;
  plainXOfPrecompute_.assign(x.begin(), x.end());
  precomputeInputsPlain_ = true;
  directionsOfPrecompute_ = 0;
  precomputed_ = true;
  forgetStates();
  return true;
}

void Interface::formPureConstants() {
  // Sized here rather than at construction: a model that never evaluates
  // holds no per-component constants.
  sumsPerAmount_.resize(at(NCOMPONENTS));
  bool formed = false;
  const KeptConstants& kept = keptPureConstants.findOrFill(
      keptKey(*this, Omega_a_, Omega_b_, constants_.R), [&](KeptConstants& fresh) {
        formPureConstantsOfComponents();
        formed = true;
        fresh.pure = constants_.pure;
        fresh.usable = pureUsable_;
        fresh.sumsPerAmount.clear();
      });
  if (!formed) {
    constants_.pure = kept.pure;
    pureUsable_ = kept.usable;
  }
  everyPureUsable_ = std::all_of(pureUsable_.begin(), pureUsable_.end(), [](char u) { return u; });
  inUseIsEveryComponent_ = false;
  revisionOfPure_ = components.revision();
}

void Interface::formPureConstantsOfComponents() {
  const double R = constants_.R;
  constants_.pure.resize(at(NCOMPONENTS));
  pureUsable_.resize(at(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const ComponentGeneric& c = *components[i];
    CubicConstants::Pure& pure = constants_.pure[at(i)];
    const double Tc = c.Tc().value();
    const double Pc = c.Pc().value();
    const double sqrtAc = std::sqrt(Omega_a_ * R * R * Tc * Tc / Pc);
    const double m = alphaSlope(c.omega()).value();
    pure.b = Omega_b_ * R * Tc / Pc;
    pure.constant = sqrtAc * (1.0 + m);
    pure.root = sqrtAc * m / std::sqrt(Tc);
    pureUsable_[at(i)] = std::isfinite(pure.constant) && std::isfinite(pure.root) &&
                         std::isfinite(pure.b) && Tc > 0.0;
  }
}

void Interface::formSums(bool constantsChanged, const double* amounts) {
  if (constantsChanged) formPureConstants();
  // With every component's constants usable all are in use, whatever the
  // amounts: the list formed once for the constants stays.
  if (!inUseIsEveryComponent_) {
    componentsInUse(amounts, NCOMPONENTS, constants_.inUse);
    inUseIsEveryComponent_ = everyPureUsable_;
  }
  // The sums are linear in the amounts: those of a unit amount of i are
  // their derivatives by x_i, fixed by the constants and the components in
  // use.
  const auto sumsOf = [&](const auto& amount) {
    const CubicAmountSums<double> sums = cubicAmountSums<double>(constants_, amount);
    return std::array<double, 4>{sums.n, sums.B, sums.constantPart, sums.rootPart};
  };
  if (constantsChanged || constants_.inUse != inUseOfSumsPerAmount_) {
    const auto formPerAmount = [&] {
      for (int i = 0; i < NCOMPONENTS; ++i)
        sumsPerAmount_[at(i)] = sumsOf([&](int j) { return j == i ? 1.0 : 0.0; });
    };
    // Kept only beside the constants they follow from.
    KeptConstants* kept = keptPureConstants.find(keptKey(*this, Omega_a_, Omega_b_, constants_.R));
    if (kept == nullptr) {
      formPerAmount();
    } else {
      bool formed = false;
      const std::vector<std::array<double, 4>>& perAmount = kept->sumsPerAmount.findOrFill(
          constants_.inUse, [&](std::vector<std::array<double, 4>>& fresh) {
            formPerAmount();
            formed = true;
            fresh = sumsPerAmount_;
          });
      if (!formed) sumsPerAmount_ = perAmount;
    }
    inUseOfSumsPerAmount_ = constants_.inUse;
  }
  sums_ = sumsOf([&](int j) { return amounts[j]; });
}

void Interface::componentsInUse(const double* amounts, int count, std::vector<int>& inUse) const {
  inUse.clear();
  inUse.reserve(static_cast<std::size_t>(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i) {
    if (!pureUsable_[at(i)] && (i >= count || amounts[i] == 0.0)) continue;
    inUse.push_back(i);
  }
}

void Interface::forgetStates() {
  residualInputs_.kept = false;
  if (solverStates_)
    for (State& state : solverStates_->states)
      state.filled = false;
  if (denseStates_) denseStates_->pressureAndSums.filled = denseStates_->volume.filled = false;
}

// The phase prepares a state and then asks for its pressure, which
// prepares it again: the second time nothing has changed.
bool Interface::samePrecomputeInputs(const Value& T, const Vector& x) const {
  const int directions = getNumdir();
  if (!precomputed_ || directionsOfPrecompute_ != directions ||
      !sameScalar(T.scalar(), T_.scalar(), directions) || !(T.units() == T_.units()))
    return false;
  // Plain inputs were kept without directions, as directions == 0 here.
  for (int i = 0; i < NCOMPONENTS; ++i)
    if (precomputeInputsPlain_ ? !(x[at(i)].value() == plainXOfPrecompute_[at(i)])
                               : !sameScalar(x[at(i)].scalar(), xOfPrecompute_[at(i)], directions))
      return false;
  return true;
}

bool Interface::samePlainPrecomputeInputs(const Value& T, const std::vector<double>& x) const {
  if (!precomputed_ || directionsOfPrecompute_ != 0 || !(T.value() == T_.value()) ||
      !(T.units() == T_.units()))
    return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(x[i] == (precomputeInputsPlain_ ? plainXOfPrecompute_[i] : xOfPrecompute_[i].value())))
      return false;
  return true;
}

void Interface::keepPrecomputeInputs(const Vector& x) {
  xOfPrecompute_.resize(at(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i)
    xOfPrecompute_[at(i)] = x[at(i)].scalar();
  precomputeInputsPlain_ = false;
  directionsOfPrecompute_ = getNumdir();
  precomputed_ = true;
}

bool Interface::sameResidualInputs(const Value& P, const Value& T, const Value& sumx) const {
  const ResidualInputs& kept = residualInputs_;
  const int directions = getNumdir();
  const auto same = [&](const Value& a, const Value& b) {
    return sameScalar(a.scalar(), b.scalar(), directions) && a.units() == b.units();
  };
  return kept.kept && kept.directions == directions && same(P, kept.P) && same(T, kept.T) &&
         same(sumx, kept.sumx) && same(beta_, kept.beta);
}

void Interface::calculateResiduals(const Value& P, const Value& T, const Value& sumx) {
  if (sameResidualInputs(P, T, sumx)) return;
  residualInputs_.kept = false; // until the parts are whole
  EosInterface::calculateResiduals(P, T, sumx);
  // Member by member: each copy reuses the derivatives' storage it holds.
  ResidualInputs& kept = residualInputs_;
  kept.directions = getNumdir();
  kept.P = P;
  kept.T = T;
  kept.sumx = sumx;
  kept.beta = beta_;
  kept.kept = true;
}

// ---- evaluations -----------------------------------------------------------------

template <int K>
CubicAmountSums<Dual<double, K>> Interface::sumVariables() const {
  return {variable<K>(sums_[0], 2), variable<K>(sums_[1], 3), variable<K>(sums_[2], 4),
          variable<K>(sums_[3], 5)};
}

template <int K>
Interface::Variables<K> Interface::variablesAt(const State& state) const {
  Variables<K> v{variable<K>(state.T, 0), variable<K>(state.beta, 1), sumVariables<K>(), {}};
  v.V = v.sums.B / v.beta;
  return v;
}

// The sums as numbers of a higher level, each made by `lift`.
template <class To, class From, class Lift>
CubicAmountSums<To> lifted(const CubicAmountSums<From>& s, const Lift& lift) {
  return {lift(s.n, 0), lift(s.B, 1), lift(s.constantPart, 2), lift(s.rootPart, 3)};
}

// The evaluations below are flattened: the nested dual operations of the
// energy are then inlined into one body, which at -O2 the inliner would
// otherwise leave as calls (about a third of their cost).

// One level over V on top of the gradient:
//   P = R T (n / V - d(A_res / R T) / dV).
template <int K>
[[gnu::flatten]] void Interface::evaluatePressure(State& state) {
  using Inner = Dual<double, K>;
  using Outer = Dual<Inner, 1>;
  const auto [T, beta, sums, V] = variablesAt<K>(state);
  Outer Vo(V);
  Vo[0] = Inner(1.0);
  const Outer r = cubicResidualHelmholtz(constants_, Outer(T), Vo, sums);
  store(cubicPressure(constants_, T, V, sums.n, r[0]), state.P);
}

// Second order in (T, V) on top of the gradient: the energy r gives
// A_res / (R T) with its T and V derivatives and their T and V slopes, each
// mixed one once, from which the pressure and its slopes follow at one level
// over (T, V).
template <int K>
[[gnu::flatten]] void Interface::evaluateVolumeDerivatives(State& state) {
  using Inner = Dual<double, K>;
  using Middle = Dual<Inner, 2>;
  using Outer = Hyperdual<Inner, 2>;
  constexpr int byT = 0, byV = 1;
  const auto [T, beta, sums, V] = variablesAt<K>(state);
  const Outer r =
      cubicResidualHelmholtz(constants_, Outer::variable(T, byT), Outer::variable(V, byV), sums);
  Middle Tm(T), Vm(V), rV(r[byV]);
  Tm[0] = Inner(1.0);
  Vm[1] = Inner(1.0);
  rV[0] = r.hessian(byV, byT);
  rV[1] = r.hessian(byV, byV);
  const Middle P = cubicPressure(constants_, Tm, Vm, sums.n, rV);
  store(r.value(), state.helmholtz);
  store(r[byT], state.helmholtzT);
  store(r.hessian(byT, byT), state.helmholtzT2);
  store(P.value(), state.P);
  store(P[0], state.dPdT);
  store(P[1], state.dPdV);
  // dV / dbeta = -V / beta at constant amounts.
  store(Inner(P[1] * (-V / beta)), state.dPdbeta);
}

// One level over the four sums at constant T and V; `withPressure`, one
// more over V, whose slope gives the pressure as evaluatePressure forms it:
// along V the sums are constants, and their zero slopes there change no bit
// of it.
template <int K, bool withPressure>
[[gnu::flatten]] void Interface::evaluateSumDerivatives(State& state) {
  using Inner = Dual<double, K>;
  constexpr int byV = 4;
  using Outer = Dual<Inner, withPressure ? byV + 1 : byV>;
  const auto [T, beta, sums, V] = variablesAt<K>(state);
  const auto seeded = [](const Inner& a, int k) {
    Outer x(a);
    x[k] = Inner(1.0);
    return x;
  };
  Outer Vo(V);
  if constexpr (withPressure) Vo[byV] = Inner(1.0);
  const Outer r = cubicResidualHelmholtz(constants_, Outer(T), Vo, lifted<Outer>(sums, seeded));
  for (int k = 0; k < byV; ++k)
    store(r[k], state.bySum[at(k)]);
  if constexpr (withPressure) store(cubicPressure(constants_, T, V, sums.n, r[byV]), state.P);
}

// Tcm of the mixture of the amounts of the last precompute (for their sum
// 1) at its temperature.
template <int K>
void Interface::evaluatePseudoCritical(Partials& Tcm) {
  store(pseudoCriticalOfSums(sumVariables<K>(), variable<K>(T_.value(), 0)), Tcm);
}

const Interface::State& Interface::stateAt(const Value& T, const Value& beta, Depth depth) {
  return stateAt(T.value(), beta.value(), depth);
}

const Interface::State& Interface::stateAt(double T, double beta, Depth depth) {
  if (!solverStates_) solverStates_ = std::make_unique<SolverStates>();
  SolverStates& kept = *solverStates_;
  State* state = nullptr;
  for (State& s : kept.states)
    if (s.filled && s.T == T && s.beta == beta && (s.withGradient || getNumdir() == 0)) state = &s;
  if (state == nullptr) {
    kept.last = 1 - kept.last;
    state = &kept.states[at(kept.last)];
    state->T = T;
    state->beta = beta;
    state->filled = true;
    state->withGradient = getNumdir() != 0;
    state->pressure = state->volume = state->sums = false;
  }
  withGradient<variables>([&](auto gradient) {
    constexpr int K = decltype(gradient)::value;
    const bool both = depth == Depth::pressureAndSums;
    if (both && !state->pressure && !state->volume && !state->sums) {
      evaluateSumDerivatives<K, true>(*state);
      state->pressure = state->sums = true;
    }
    if (!state->pressure && !state->volume && (depth == Depth::pressure || both)) {
      evaluatePressure<K>(*state);
      state->pressure = true;
    }
    if (!state->volume && depth == Depth::volume) {
      evaluateVolumeDerivatives<K>(*state);
      state->pressure = state->volume = true;
    }
    if (!state->sums && (depth == Depth::sums || both)) {
      evaluateSumDerivatives<K>(*state);
      state->sums = true;
    }
  });
  return *state;
}

Value Interface::toValue(const Partials& p, const Value& T, const Value& beta,
                         InternedUnits units) {
  // Without directions the chain rule carries the value alone: no inputs to
  // gather.
  if (getNumdir() == 0) return Value(p.value, units);
  const GenericActive<double>* inputs[variables] = {&T.scalar(),     &beta.scalar(),
                                                    &sumScalars_[0], &sumScalars_[1],
                                                    &sumScalars_[2], &sumScalars_[3]};
  return Value(chainRule(p.value, p.gradient.data(), inputs, variables), units);
}

// ---- the equation-of-state contract ------------------------------------------------

const Value& Interface::betac(const Value&) {
  return betac_;
}

void Interface::estimate(const Value& P, const Value& T, const Vector& x, int phaseType) {
  constexpr const char* self = "Phase::EosCubic::Interface::estimate";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    Value s(0.0);
    for (int i = 0; i < NCOMPONENTS; ++i)
      s += x[at(i)];
    if (phaseType == Vurex::Utility::PhaseType::vapor) {
      // Reduced density of the ideal gas: P b / (R T).
      precompute(T, x);
      beta_ = P / (rho_(1.0, s) * gasConstant * T);
    } else {
      // 2/3 at the mean critical temperature, rising toward 1 as T falls.
      Value meanTc(0.0, "K");
      for (int j = 0; j < NCOMPONENTS; ++j)
        meanTc += x[at(j)] * components[j]->Tc();
      beta_ = 2.0 / (2.0 + T * s / meanTc);
    }
    VUREX_TRACE(verbosity_, 4, self, "Done beta = " << beta_);
  });
}

Value Interface::rho_(const Value& beta, const Value& s) {
  constexpr const char* self = "Phase::EosCubic::Interface::rho_";
  return withCallerTrail(self, [&] {
    Value rho;
    Vurex::evaluateInto(rho, molarDensity, s, beta, B_);
    VUREX_TRACE(verbosity_, 4, self,
                "sumx = " << s << " beta = " << beta << " B_ = " << B_ << " rho = " << rho);
    return rho;
  });
}

Value Interface::eos(const Value& T, const Value& beta, const Value& sumx) {
  VUREX_TRACE(verbosity_, 3, "Phase::EosCubic::Interface::eos",
              "Entered with sumx = " << sumx << " beta = " << beta << " B_ = " << B_);
  return toValue(stateAt(T, beta, Depth::pressure).P, T, beta, units::interned<units::pressure>());
}

Interface::StatePartials Interface::toStatePartials(const Partials& p) const {
  StatePartials r(p.value);
  r[0] = p.gradient[0];
  r[1] = p.gradient[1];
  // Through the mixing sums, as toValue chains them to the x_i.
  for (int i = 0; i < NCOMPONENTS; ++i) {
    double d = 0.0;
    for (std::size_t s = 0; s < sums_.size(); ++s)
      d += p.gradient[2 + s] * sumsPerAmount_[at(i)][s];
    r[2 + i] = d;
  }
  return r;
}

const Interface::State* Interface::denseStateAt(double T, double beta, Depth depth) {
  if (NCOMPONENTS > partialComponents) return nullptr;
  if (!denseStates_) denseStates_ = std::make_unique<DenseStates>();
  State& state = depth == Depth::volume ? denseStates_->volume : denseStates_->pressureAndSums;
  if (!state.filled || state.T != T || state.beta != beta) {
    state.filled = true;
    state.withGradient = true;
    state.T = T;
    state.beta = beta;
    state.pressure = state.volume = state.sums = false;
  }
  if (depth == Depth::pressure && !state.pressure) {
    evaluatePressure<variables>(state);
    state.pressure = true;
  } else if (depth == Depth::volume && !state.volume) {
    evaluateVolumeDerivatives<variables>(state);
    state.volume = true;
  } else if (depth == Depth::sums && !state.sums) {
    evaluateSumDerivatives<variables>(state);
    state.sums = true;
  }
  return &state;
}

bool Interface::pressurePartials(double T, double beta, StatePartials& P) {
  const State* state = denseStateAt(T, beta, Depth::pressure);
  if (state == nullptr) return false;
  P = toStatePartials(state->P);
  return true;
}

bool Interface::energyPartials(double T, double beta, EnergyPartials& e) {
  const State* state = denseStateAt(T, beta, Depth::volume);
  if (state == nullptr) return false;
  e.a = toStatePartials(state->helmholtz);
  e.aT = toStatePartials(state->helmholtzT);
  e.aTT = toStatePartials(state->helmholtzT2);
  e.dPdT = toStatePartials(state->dPdT);
  e.dPdV = toStatePartials(state->dPdV);
  return true;
}

bool Interface::amountPartials(double T, double beta, std::vector<StatePartials>& ai) {
  const State* state = denseStateAt(T, beta, Depth::sums);
  if (state == nullptr) return false;
  ai.resize(at(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i)
    ai[at(i)] = toStatePartials(amountDerivative(*state, i));
  return true;
}

bool Interface::slopePartials(double T, double beta, StatePartials& slope) {
  const State* state = denseStateAt(T, beta, Depth::volume);
  if (state == nullptr) return false;
  slope = toStatePartials(state->dPdbeta);
  return true;
}

// The mixture's co-volume B (the second mixing sum), linear in the x_i.
Interface::StatePartials Interface::coVolumePartials() const {
  StatePartials B(sums_[1]);
  for (int i = 0; i < NCOMPONENTS; ++i)
    B[2 + i] = sumsPerAmount_[at(i)][1];
  return B;
}

// betac is the model's constant; Tcm's value as Tcm gives it.
bool Interface::criticalPartials(double sumx, CriticalPartials& c) {
  if (NCOMPONENTS > partialComponents) return false;
  c.betac = StatePartials(betac_.value());
  c.coVolume = coVolumePartials();
  Partials Tcm;
  evaluatePseudoCritical<0>(Tcm);
  c.Tcm = Tcm.value / sumx;
  return true;
}

Value Interface::dpdbeta(const Value& T, const Value& beta, const Value&) {
  return toValue(stateAt(T, beta, Depth::volume).dPdbeta, T, beta,
                 units::interned<units::pressure>());
}

// The pressure and its slope from the energy without directions, second
// order in V alone: the numbers eos and dpdbeta take from it with their
// other derivatives, to the bit. The numbers are duals of no direction, whose
// quotients round as the Value path's do (a times 1 / b).
[[gnu::flatten]] bool Interface::plainPressure(double T, double beta, double& P, double& slope) {
  using Inner = Dual<double, 0>;
  using Outer = Hyperdual<Inner, 1>;
  using Middle = Dual<Inner, 1>;
  const Inner b(beta);
  const CubicAmountSums<Inner> sums{Inner(sums_[0]), Inner(sums_[1]), Inner(sums_[2]),
                                    Inner(sums_[3])};
  const Inner V = sums.B / b;
  const Outer r = cubicResidualHelmholtz(constants_, Inner(T), Outer::variable(V, 0), sums);
  Middle rV(r[0]);
  rV[0] = r.hessian(0, 0);
  const Middle pressure =
      cubicPressure(constants_, Middle(Inner(T)), Middle::variable(V, 0), sums.n, rV);
  P = pressure.value().value();
  // dV / dbeta = -V / beta at constant amounts.
  slope = Inner(pressure[0] * (-V / b)).value();
  return true;
}

// With the molar a = A / n^2 and b = B / n, A* = a P / (R T)^2 and
// B* = b P / (R T), the pressure above at v = Z R T / P is the cubic
//   Z^3 + ((d1 + d2 - 1) B* - 1) Z^2 + (A* + d1 d2 B*^2 - (d1 + d2) B* (B* + 1)) Z
//     - (A* B* + d1 d2 B*^2 (B* + 1)) = 0,
// and beta = b / v = B* / Z; the roots with Z > B* are the fluid's.
bool Interface::plainPressureRoots(double T, double P, PressureRoots& roots) {
  if (!plainPressureRisesAbovePseudoCritical()) return false;
  const double n = sums_[0];
  if (!(n > 0.0) || !(P > 0.0) || !(T > 0.0)) return false;
  const double A = cubicAttraction(CubicAmountSums<double>{n, sums_[1], sums_[2], sums_[3]}, T);
  const double RT = constants_.R * T;
  const double Bstar = sums_[1] / n * P / RT;
  const double Astar = A / (n * n) * P / (RT * RT);
  const double u = constants_.d1 + constants_.d2;
  const double w = constants_.d1 * constants_.d2;
  const double c2 = (u - 1.0) * Bstar - 1.0;
  const double c1 = Astar + w * Bstar * Bstar - u * Bstar * (Bstar + 1.0);
  const double c0 = -(Astar * Bstar + w * Bstar * Bstar * (Bstar + 1.0));
  const Vurex::Core::CubicRoots Z = Vurex::Core::realCubicRoots(c2, c1, c0);
  if (Z.count == 0) return false;
  roots.count = 0;
  // The largest Z is the lowest reduced density.
  for (int k = Z.count - 1; k >= 0; --k) {
    const double z = Z.z[static_cast<std::size_t>(k)];
    if (z > Bstar) roots.beta[static_cast<std::size_t>(roots.count++)] = Bstar / z;
  }
  return true;
}

Value Interface::dpdv(const Value& T, const Value& beta, const Value&) {
  return toValue(stateAt(T, beta, Depth::volume).dPdV, T, beta,
                 units::interned<units::pressurePerVolume>());
}

Value Interface::dpdT(const Value& T, const Value& beta, const Value&) {
  return toValue(stateAt(T, beta, Depth::volume).dPdT, T, beta,
                 units::interned<units::pressurePerKelvin>());
}

Value Interface::Tcm(const Value& sumx) {
  Partials& Tcm = pseudoCritical_;
  withGradient<variables>([&](auto gradient) {
    Tcm.gradient.fill(0.0);
    evaluatePseudoCritical<decltype(gradient)::value>(Tcm);
  });
  return toValue(Tcm, T_, Value(0.0), units::interned<units::temperature>()) / sumx;
}

// Values alone on duals of no direction, whose quotients round as Tcm's do.
double Interface::pseudoCriticalTemperature() {
  if (getNumdir() != 0) return Tcm(Value(1.0)).value();
  Partials Tcm;
  evaluatePseudoCritical<0>(Tcm);
  return Tcm.value;
}

double Interface::plainPseudoCriticalTemperature(double T, const double* amounts, int count) {
  if (revisionOfPure_ != components.revision()) {
    formPureConstants();
    // What the last precompute formed is of the former constants.
    precomputed_ = false;
    inUseOfSumsPerAmount_.assign(1, -1); // no list of components in use
    forgetStates();
  }
  componentsInUse(amounts, count, inUseOfPseudoCritical_);
  using Plain = Dual<double, 0>;
  const auto sums = cubicAmountSums<Plain>(constants_, inUseOfPseudoCritical_, [&](int i) {
    return Plain(i < count ? amounts[i] : 0.0);
  });
  return pseudoCriticalOfSums(sums, Plain(T)).value();
}

// ---- Helmholtz energy ----------------------------------------------------------------

Value Interface::helmholtz(const Value&, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtz";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::volume).helmholtz, T, beta, InternedUnits());
  });
}

// sum over the sums k of d(A_res / R T)/d(sum k) times d(sum k)/dx_i.
const Interface::Partials& Interface::amountDerivative(const State& state, int i) {
  const std::array<double, 4>& perAmount = sumsPerAmount_[at(i)];
  Partials& p = lnphiPartials_;
  p = Partials{};
  p.value = amountDerivativeValue(state, i);
  for (std::size_t k = 0; k < perAmount.size(); ++k)
    for (std::size_t j = 0; j < p.gradient.size(); ++j)
      p.gradient[j] += perAmount[k] * state.bySum[k].gradient[j];
  return p;
}

double Interface::amountDerivativeValue(const State& state, int i) const {
  const std::array<double, 4>& perAmount = sumsPerAmount_[at(i)];
  double value = 0.0;
  for (std::size_t k = 0; k < perAmount.size(); ++k)
    value += perAmount[k] * state.bySum[k].value;
  return value;
}

Value Interface::helmholtzi(const Value&, const Value& T, const Value& beta, int i) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzi";
  return withCallerTrail(self, [&] {
    return toValue(amountDerivative(stateAt(T, beta, Depth::sums), i), T, beta, InternedUnits());
  });
}

Value Interface::helmholtzT(const Value&, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzT";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::volume).helmholtzT, T, beta,
                   units::interned<units::perKelvin>());
  });
}

Value Interface::helmholtzT2(const Value&, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzT2";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::volume).helmholtzT2, T, beta,
                   units::interned<units::perKelvin2>());
  });
}

// ---- fugacity coefficients -----------------------------------------------------------

void Interface::preparefugacity_eos(const Value& P, const Value& T, const Vector&,
                                    const Value& sumx, int phaseType, std::vector<Value>& lnphi) {
  constexpr const char* self = "Phase::EosCubic::Interface::preparefugacity_eos";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered for " << phaseTypeName(phaseType));
    VUREX_TRACE(verbosity_, 4, self, "Pres = " << P << " Pcalc_ = " << Pcalc_);
    lnphiCommon_ = commonLnPhi(
        P, T, rho_(beta_, sumx), gasConstant, phaseType == Vurex::Utility::PhaseType::liquid,
        [](const Value& p) { return smoothPositive(p); }, [&] { return Pcalc_; },
        [&](const Value& Pcalc, const Value& ratio) {
          VUREX_TRACE(verbosity_, 4, self,
                      "Pcalc / Pres = " << Pcalc.value() / P.value() << " ratio = " << ratio);
        });
    VUREX_TRACE(verbosity_, 4, self, "helmholtzi isIdeal = " << lnphiCommon_);
    // ln phi_i = lnphiCommon_ + helmholtzi(i), the sum taken inside the chain
    // rule of helmholtzi: lnphiCommon_ is its last input, of slope 1.
    const State& state = stateAt(T, beta_, Depth::sums);
    const GenericActive<double>* inputs[variables + 1] = {
        &T.scalar(),     &beta_.scalar(), &sumScalars_[0],       &sumScalars_[1],
        &sumScalars_[2], &sumScalars_[3], &lnphiCommon_.scalar()};
    std::array<double, variables + 1> partials{};
    partials[variables] = 1.0;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const Partials& p = amountDerivative(state, i);
      std::copy(p.gradient.begin(), p.gradient.end(), partials.begin());
      lnphi[at(i)] =
          Value(chainRule(lnphiCommon_.value() + p.value, partials.data(), inputs, variables + 1),
                units::adimensional);
    }
  });
}

// preparefugacity_eos on the values alone, in its steps, so that the numbers
// are its own to the bit.
bool Interface::plainLnPhi(double P, double T, double sumx, int phaseType, double* lnphi) {
  if (getNumdir() != 0) return false;
  const double beta = beta_.value();
  const double rho = molarDensity(sumx, beta, sums_[1]);
  const bool liquid = phaseType == Vurex::Utility::PhaseType::liquid;
  // A liquid's term reads the pressure at beta: formed beside the slopes.
  const State& state = stateAt(T, beta, liquid ? Depth::pressureAndSums : Depth::sums);
  const double common = commonLnPhi(
      P, T, rho, gasConstant.value(), liquid,
      [](double p) { return smoothPositiveNumber(Dual<double, 0>(p)).value(); },
      [&] { return state.P.value; }, [](double, double) {});
  for (int i = 0; i < NCOMPONENTS; ++i)
    lnphi[at(i)] = common + amountDerivativeValue(state, i);
  return true;
}

// The common term of preparefugacity_eos on dual numbers over the partials'
// directions and two more, P and sumx; ln phi_i adds helmholtzi.
bool Interface::fugacityPartials(double P, double T, double beta, double sumx, int phaseType,
                                 FugacityPartials& f) {
  if (denseStateAt(T, beta, Depth::pressure) == nullptr) return false;
  const State& state = *denseStateAt(T, beta, Depth::sums);
  constexpr int byPressure = 2 + partialComponents;
  constexpr int bySum = byPressure + 1;
  using Number = Dual<double, bySum + 1>;
  const StatePartials pressure = toStatePartials(state.P);
  const Number Pcalc = widened<Number>(pressure);
  const Number B = widened<Number>(coVolumePartials());
  Number rho = Number::variable(sumx, bySum);
  rho *= Number::variable(beta, 1);
  rho /= B;
  const Number common = commonLnPhi(
      Number::variable(P, byPressure), Number::variable(T, 0), rho, constants_.R,
      phaseType == Vurex::Utility::PhaseType::liquid,
      [](const Number& p) { return smoothPositiveNumber(p); }, [&] { return Pcalc; },
      [](const Number&, const Number&) {});
  f.lnphi.resize(at(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const StatePartials a = toStatePartials(amountDerivative(state, i));
    StatePartials& lnphi = f.lnphi[at(i)];
    lnphi = StatePartials(common.value() + a.value());
    for (int k = 0; k < StatePartials::directions; ++k)
      lnphi[k] = common[k] + a[k];
  }
  f.byPressure = common[byPressure];
  f.bySum = common[bySum];
  return true;
}

// EosInterface::calculateResiduals' residual enthalpy and entropy on dual
// numbers over the partials' directions, P and sumx, with rho = sumx beta / B
// and V = B / beta.
template <class Number>
bool Interface::residualProperties(double P, double T, double beta, double sumx, Number& h,
                                   Number& s) {
  const State* kept = denseStateAt(T, beta, Depth::volume);
  if (kept == nullptr) return false;
  const State& state = *kept;
  constexpr int byPressure = 2 + partialComponents;
  constexpr int bySum = byPressure + 1;
  const Number a = widened<Number>(toStatePartials(state.helmholtz));
  const Number aT = widened<Number>(toStatePartials(state.helmholtzT));
  const Number B = widened<Number>(coVolumePartials());
  const double R = gasConstant.value();
  const Number Tv = Number::variable(T, 0);
  const Number Pv = Number::variable(P, byPressure);
  const Number sumxv = Number::variable(sumx, bySum);
  Number rho = sumxv;
  rho *= Number::variable(beta, 1);
  rho /= B;
  Number rho1(1.0);
  rho1 *= Number::variable(beta, 1);
  rho1 /= B;
  const Number V = 1.0 / rho1;
  const std::array<Number, 3> energies = residualEnergies(R, Pv, Tv, sumxv, a, aT, rho, V);
  s = energies[1];
  h = energies[2];
  return true;
}

bool Interface::residualPartials(Caloric which, double P, double T, double beta, double sumx,
                                 ResultPartials& q) {
  constexpr int byPressure = 2 + partialComponents;
  Dual<double, byPressure + 2> h, s;
  if (!residualProperties(P, T, beta, sumx, h, s)) return false;
  q = narrowed(which == Caloric::enthalpy ? h : s, byPressure, byPressure + 1);
  return true;
}

} // namespace Phase::EosCubic

#include "vurex/phases/EosCubic.h"

#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Dual.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using Vurex::Dual;
using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase::EosCubic {

namespace {

const std::string& phaseTypeName(int phaseType) {
  return Vurex::Utility::PhaseType::entry(phaseType).first;
}

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// Variable j of the model (0: T, 1: beta, 2 + i: x_i) at the value a, seeded
// when j falls in the chunk of K directions that starts at `first`.
template <int K>
Dual<double, K> variable(double a, int j, int first) {
  Dual<double, K> x(a);
  if (j >= first && j < first + K) x[j - first] = 1.0;
  return x;
}

// Stores value and the chunk of the gradient of r that starts at `first`.
template <int K>
void store(const Dual<double, K>& r, int first, std::vector<double>& gradient, double& value) {
  value = r.value();
  const int end = std::min(first + K, static_cast<int>(gradient.size()));
  for (int j = first; j < end; ++j)
    gradient[at(j)] = r[j - first];
}

// Calls f with the number of derivative directions of an evaluation over
// `needed` variables: the smallest that holds them all in a small mixture;
// larger mixtures take several chunks of 16.
template <class F>
void withDirections(int needed, const F& f) {
  if (needed <= 2)
    f(std::integral_constant<int, 2>{});
  else if (needed <= 4)
    f(std::integral_constant<int, 4>{});
  else if (needed <= 6)
    f(std::integral_constant<int, 6>{});
  else if (needed <= 8)
    f(std::integral_constant<int, 8>{});
  else
    f(std::integral_constant<int, 16>{});
}

// The same for the gradient by the model's variables, which no solver
// direction needs while none is in force: then values only.
template <class F>
void withGradientDirections(int needed, const F& f) {
  if (getNumdir() == 0)
    f(std::integral_constant<int, 0>{});
  else
    withDirections(needed, f);
}

} // namespace

// ---- construction ----------------------------------------------------------------

Interface::Interface(double omegaA, double omegaB, double betaCritical, double d1, double d2)
    : Omega_a_(omegaA), Omega_b_(omegaB), B_(0.0, "m3/kmol"), x_(at(NCOMPONENTS), Value(0.0)),
      T_(0.0, "K"), inputs_(at(NCOMPONENTS) + 2, nullptr) {
  constants_.R = gasConstant.value();
  constants_.d1 = d1;
  constants_.d2 = d2;
  constants_.pure.resize(at(NCOMPONENTS));
  betac_ = Value(betaCritical);
  betaVaporMax_ = 1.2 * betaCritical;
  betaLiquidMin_ = 0.8 * betaCritical;
}

Interface::~Interface() = default;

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
    const double R = constants_.R;
    constants_.inUse.clear();
    B_.clear();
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
      x_[at(i)] = x[at(i)];
      const bool finite = std::isfinite(pure.constant) && std::isfinite(pure.root) &&
                          std::isfinite(pure.b) && Tc > 0.0;
      if (!finite && x_[at(i)].value() == 0.0) continue;
      constants_.inUse.push_back(i);
      B_ += x_[at(i)] * Value(pure.b, B_.units());
    }
    T_ = T;
    for (State& state : states_)
      state.filled = false;
  });
}

// ---- evaluations -----------------------------------------------------------------

// The mixing sums with the gradient of the chunk of K directions at `first`.
template <int K>
CubicAmountSums<Dual<double, K>> Interface::amountSums(int first) const {
  return cubicAmountSums<Dual<double, K>>(
      constants_, [&](int i) { return variable<K>(x_[at(i)].value(), 2 + i, first); });
}

// One level over V on top of the gradient by every variable:
//   P = R T (n / V - d(A_res / R T) / dV).
template <int K>
void Interface::evaluatePressure(State& state, int first) {
  using Inner = Dual<double, K>;
  using Outer = Dual<Inner, 1>;
  const Inner T = variable<K>(state.T, 0, first);
  const Inner beta = variable<K>(state.beta, 1, first);
  const CubicAmountSums<Inner> sums = amountSums<K>(first);
  const Inner V = sums.B / beta;
  Outer Vo(V);
  Vo[0] = Inner(1.0);
  const CubicAmountSums<Outer> outerSums{Outer(sums.n), Outer(sums.B), Outer(sums.constantPart),
                                         Outer(sums.rootPart)};
  const Outer r = cubicResidualHelmholtz(constants_, Outer(T), Vo, outerSums);
  store(Inner(constants_.R * T * (sums.n / V - r[0])), first, state.P.gradient, state.P.value);
}

// Two levels over (T, V): the energy r gives A_res / (R T) and its T
// derivatives, r[1] its V derivative with the T and V slopes of that, from
// which the pressure and its slopes follow at the middle level.
template <int K>
void Interface::evaluateVolumeDerivatives(State& state, int first) {
  using Inner = Dual<double, K>;
  using Middle = Dual<Inner, 2>;
  using Outer = Dual<Middle, 2>;
  const Inner T = variable<K>(state.T, 0, first);
  const Inner beta = variable<K>(state.beta, 1, first);
  const CubicAmountSums<Inner> sums = amountSums<K>(first);
  const Inner V = sums.B / beta;

  Middle Tm(T), Vm(V);
  Tm[0] = Inner(1.0);
  Vm[1] = Inner(1.0);
  Outer To(Tm), Vo(Vm);
  To[0] = Middle(1.0);
  Vo[1] = Middle(1.0);
  const auto lift = [](const Inner& a) { return Outer(Middle(a)); };
  const CubicAmountSums<Outer> outerSums{lift(sums.n), lift(sums.B), lift(sums.constantPart),
                                         lift(sums.rootPart)};
  const Outer r = cubicResidualHelmholtz(constants_, To, Vo, outerSums);

  const Middle P = constants_.R * Tm * (Middle(sums.n) / Vm - r[1]);
  store(r.value().value(), first, state.helmholtz.gradient, state.helmholtz.value);
  store(r.value()[0], first, state.helmholtzT.gradient, state.helmholtzT.value);
  store(r[0][0], first, state.helmholtzT2.gradient, state.helmholtzT2.value);
  store(P.value(), first, state.P.gradient, state.P.value);
  store(P[0], first, state.dPdT.gradient, state.dPdT.value);
  store(P[1], first, state.dPdV.gradient, state.dPdV.value);
  // dV / dbeta = -V / beta at constant amounts.
  store(Inner(P[1] * (-V / beta)), first, state.dPdbeta.gradient, state.dPdbeta.value);
}

// One level over the amounts of [firstAmount, firstAmount + C) at constant T
// and V: d(A_res / R T)/dn_i with its gradient.
template <int K, int C>
void Interface::evaluateAmountDerivatives(State& state, int firstAmount, int first) {
  using Inner = Dual<double, K>;
  using Outer = Dual<Inner, C>;
  const Inner T = variable<K>(state.T, 0, first);
  const Inner beta = variable<K>(state.beta, 1, first);
  const auto innerAmount = [&](int i) { return variable<K>(x_[at(i)].value(), 2 + i, first); };
  const Inner V = amountSums<K>(first).B / beta;
  const auto outerAmount = [&](int i) {
    Outer n(innerAmount(i));
    if (i >= firstAmount && i < firstAmount + C) n[i - firstAmount] = Inner(1.0);
    return n;
  };
  const Outer r = cubicResidualHelmholtz(constants_, Outer(T), Outer(V),
                                         cubicAmountSums<Outer>(constants_, outerAmount));
  const int end = std::min(firstAmount + C, static_cast<int>(x_.size()));
  for (int i = firstAmount; i < end; ++i) {
    Partials& p = state.helmholtzi[at(i)];
    store(r[i - firstAmount], first, p.gradient, p.value);
  }
}

// A / B of the mixture at the temperature of the last precompute.
template <int K>
void Interface::evaluateMixture(Partials& ratio, int first) {
  using Inner = Dual<double, K>;
  const Inner T = variable<K>(T_.value(), 0, first);
  const CubicAmountSums<Inner> sums = amountSums<K>(first);
  store(Inner(cubicAttraction(sums, T) / sums.B), first, ratio.gradient, ratio.value);
}

const Interface::State& Interface::stateAt(const Value& T, const Value& beta, Depth depth) {
  State* state = nullptr;
  for (State& s : states_)
    if (s.filled && s.T == T.value() && s.beta == beta.value() &&
        (s.withGradient || getNumdir() == 0))
      state = &s;
  if (state == nullptr) {
    lastState_ = 1 - lastState_;
    state = &states_[at(lastState_)];
    state->T = T.value();
    state->beta = beta.value();
    state->filled = true;
    state->withGradient = getNumdir() != 0;
    state->pressure = state->volume = state->amounts = false;
  }
  const int n = variables();
  const int amounts = n - 2;
  withGradientDirections(n, [&](auto inner) {
    constexpr int K = decltype(inner)::value;
    const int chunk = K > 0 ? K : n;
    if (!state->pressure && !state->volume && depth == Depth::pressure) {
      state->P.gradient.resize(at(n));
      for (int first = 0; first < n; first += chunk)
        evaluatePressure<K>(*state, first);
      state->pressure = true;
    }
    if (!state->volume && depth == Depth::volume) {
      for (Partials* p : {&state->helmholtz, &state->helmholtzT, &state->helmholtzT2, &state->P,
                          &state->dPdT, &state->dPdV, &state->dPdbeta})
        p->gradient.resize(at(n));
      for (int first = 0; first < n; first += chunk)
        evaluateVolumeDerivatives<K>(*state, first);
      state->pressure = state->volume = true;
    }
    if (!state->amounts && depth == Depth::amounts) {
      state->helmholtzi.resize(x_.size());
      for (Partials& p : state->helmholtzi)
        p.gradient.resize(at(n));
      withDirections(amounts, [&](auto outer) {
        constexpr int C = decltype(outer)::value;
        for (int firstAmount = 0; firstAmount < amounts; firstAmount += C)
          for (int first = 0; first < n; first += chunk)
            evaluateAmountDerivatives<K, C>(*state, firstAmount, first);
      });
      state->amounts = true;
    }
  });
  return *state;
}

Value Interface::toValue(const Partials& p, const Value& T, const Value& beta,
                         const UnitArray& units) {
  inputs_[0] = &T.scalar();
  inputs_[1] = &beta.scalar();
  for (std::size_t i = 0; i < x_.size(); ++i)
    inputs_[i + 2] = &x_[i].scalar();
  return Value(chainRule(p.value, p.gradient.data(), inputs_.data(), variables()), units);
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
    Value rho = s * beta / B_;
    VUREX_TRACE(verbosity_, 4, self,
                "sumx = " << s << " beta = " << beta << " B_ = " << B_ << " rho = " << rho);
    return rho;
  });
}

Value Interface::eos(const Value& T, const Value& beta, const Value& sumx) {
  VUREX_TRACE(verbosity_, 3, "Phase::EosCubic::Interface::eos",
              "Entered with sumx = " << sumx << " beta = " << beta << " B_ = " << B_);
  return toValue(stateAt(T, beta, Depth::pressure).P, T, beta, units::pressure);
}

Value Interface::dpdbeta(const Value& T, const Value& beta, const Value&) {
  return toValue(stateAt(T, beta, Depth::volume).dPdbeta, T, beta, units::pressure);
}

Value Interface::dpdv(const Value& T, const Value& beta, const Value&) {
  return toValue(stateAt(T, beta, Depth::volume).dPdV, T, beta, units::pressurePerVolume);
}

Value Interface::dpdT(const Value& T, const Value& beta, const Value&) {
  return toValue(stateAt(T, beta, Depth::volume).dPdT, T, beta, units::pressurePerKelvin);
}

Value Interface::Tcm(const Value& sumx) {
  Partials& ratio = mixtureRatio_;
  const int n = variables();
  ratio.gradient.resize(at(n));
  withGradientDirections(n, [&](auto inner) {
    constexpr int K = decltype(inner)::value;
    const int chunk = K > 0 ? K : n;
    for (int first = 0; first < n; first += chunk)
      evaluateMixture<K>(ratio, first);
  });
  ratio.value *= Omega_b_ / (constants_.R * Omega_a_);
  for (double& g : ratio.gradient)
    g *= Omega_b_ / (constants_.R * Omega_a_);
  return toValue(ratio, T_, Value(0.0), units::temperature) / sumx;
}

// ---- Helmholtz energy ----------------------------------------------------------------

Value Interface::helmholtz(const Value&, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtz";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::volume).helmholtz, T, beta, units::adimensional);
  });
}

Value Interface::helmholtzi(const Value&, const Value& T, const Value& beta, int i) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzi";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::amounts).helmholtzi[at(i)], T, beta,
                   units::adimensional);
  });
}

Value Interface::helmholtzT(const Value&, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzT";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::volume).helmholtzT, T, beta, units::perKelvin);
  });
}

Value Interface::helmholtzT2(const Value&, const Value& T, const Value& beta) {
  constexpr const char* self = "Phase::EosCubic::Interface::helmholtzT2";
  return withCallerTrail(self, [&] {
    return toValue(stateAt(T, beta, Depth::volume).helmholtzT2, T, beta, units::perKelvin2);
  });
}

// ---- fugacity coefficients -----------------------------------------------------------

void Interface::preparefugacity_eos(const Value& P, const Value& T, const Vector&,
                                    const Value& sumx, int phaseType, std::vector<Value>& lnphi) {
  constexpr const char* self = "Phase::EosCubic::Interface::preparefugacity_eos";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered for " << phaseTypeName(phaseType));
    VUREX_TRACE(verbosity_, 4, self, "Pres = " << P << " Pcalc_ = " << Pcalc_);
    const Value Ppositive = smoothPositive(P);
    const Value Z = Ppositive / (rho_(beta_, sumx) * gasConstant * T);
    lnphiCommon_ = -log(Z);
    if (phaseType == Vurex::Utility::PhaseType::liquid) {
      // A liquid whose pressure the correction raised keeps the fugacity of
      // its uncorrected state, referred to the specified pressure.
      Value ratio(1.0);
      if (Pcalc_ > P) ratio = smoothPositive(Pcalc_) / Ppositive;
      VUREX_TRACE(verbosity_, 4, self,
                  "Pcalc / Pres = " << Pcalc_.value() / P.value() << " ratio = " << ratio);
      lnphiCommon_ += log(ratio);
    }
    VUREX_TRACE(verbosity_, 4, self, "helmholtzi isIdeal = " << lnphiCommon_);
    for (int i = 0; i < NCOMPONENTS; ++i)
      lnphi[at(i)] = lnphiCommon_ + helmholtzi(sumx, T, beta_, i);
  });
}

} // namespace Phase::EosCubic

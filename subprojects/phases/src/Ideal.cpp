#include "vurex/phases/Ideal.h"

#include "PhysicalUnits.h"

#include "vurex/phases/RouteReuse.h"

#include "vurex/components/ListComponents.h"
#include "vurex/components/RouteSaturation.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/NestedScratch.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

using PhaseType = Vurex::Utility::PhaseType;

const std::string& nameOf(PhaseType type) {
  return PhaseType::entry(type).first;
}

// Components with a fraction strictly above 0 take part in a mixing rule.
bool present(const Vector& x, std::size_t i) {
  return x[i].value() > 0.0;
}

std::size_t count() {
  return static_cast<std::size_t>(NCOMPONENTS);
}

const ComponentGeneric& component(std::size_t i) {
  return *components[static_cast<int>(i)];
}

// A fraction of exactly 0 adds nothing to a value, but a slope along it
// where it carries derivatives: there a component enters or leaves the phase.
// A negative fraction stays out, value and slope alike.
bool absentWithSlope(const Vector& x, std::size_t i) {
  return x[i].value() == 0.0 && numdir != 0 && x[i].scalar().hasDerivatives();
}

// The value of a route for a component at fraction 0, or none where the
// route fails there (an error or a non-finite number): an absent component
// must not turn a sound state into an error, and its slope is then left out.
template <class Route>
std::optional<Value> absentValue(Route&& route) {
  try {
    Value q = route();
    if (std::isfinite(q.value())) return q;
  } catch (const Error&) {
  }
  return std::nullopt;
}

// The phase types whose components have heat and volume routes.
bool hasRoutes(PhaseType type) {
  return type == PhaseType::vapor || type == PhaseType::liquid || type == PhaseType::solid;
}

// A component's enthalpy and heat capacity in a phase of a type with routes.
Value enthalpyRoute(PhaseType type, std::size_t i, const Value& T, const Value& P) {
  if (type == PhaseType::vapor) return component(i).hv(T, P);
  if (type == PhaseType::liquid) return component(i).hl(T, P);
  return component(i).hs(T, P);
}

Value entropyRoute(PhaseType type, std::size_t i, const Value& T, const Value& P) {
  if (type == PhaseType::vapor) return component(i).sv(T, P);
  if (type == PhaseType::liquid) return component(i).sl(T, P);
  return component(i).ss(T, P);
}

Value heatCapacityRoute(PhaseType type, std::size_t i, const Value& T, const Value& P) {
  if (type == PhaseType::vapor) return component(i).cpv(T, P);
  if (type == PhaseType::liquid) return component(i).cpl(T, P);
  return component(i).cps(T, P);
}

// The term of value 0 whose derivatives are `slope` times those of x.
Value slopeAlong(const Value& x, double slope, const UnitArray& units) {
  const GenericActive<double>* input = &x.scalar();
  return Value(chainRule(0.0, &slope, &input, 1), units);
}

// The units of the mixing sums.
InternedUnits enthalpyUnits() {
  return units::interned<units::molarEnthalpy>();
}

InternedUnits entropyUnits() {
  return units::interned<units::molarEntropy>();
}

// A component's term of the mixing sum x q, or x (q - R ln x) for the
// entropy, of its value q at fraction x: the summand and its slope by x.
struct MixingTerm {
  double summand;
  double byFraction;
};

MixingTerm mixingTerm(double x, double q, bool entropyOfMixing) {
  const double R = gasConstant.value();
  const double term = entropyOfMixing ? q - R * std::log(x) : q;
  return {x * term, entropyOfMixing ? term - R : term};
}

// The floor of the vapour pressure as a value in Pa, built once.
const Value& minimumPressure() {
  static const Value floor(RouteSaturation::minimumPressure, units::pressure);
  return floor;
}

// The mixing sum sum_i x_i q_i, or sum_i x_i (q_i - R ln x_i) for the
// entropy, of the component values q_i, handed to the solver by the chain
// rule over the fractions and the component values: one result instead of a
// chain of unit-checked operations per component. Its storage (the q_i, each
// keeping its place while the partials point at it, and the partials by the
// inputs) serves one sum while it is formed: the models of a thread share
// it, one set per sum in progress (a route may form a sum inside another),
// so that a fresh model allocates none.
class MixingSum {
 public:
  MixingSum() : scratch_([] { return std::make_unique<Storage>(); }), storage_(*scratch_) {
    storage_.value = 0.0;
    storage_.partials.clear();
    storage_.inputs.clear();
    // Each q_i as a fresh model's: no units yet.
    storage_.values.resize(count());
  }
  // The q_i go with the sum: no derivatives outlive it.
  ~MixingSum() { storage_.values.clear(); }
  MixingSum(const MixingSum&) = delete;
  MixingSum& operator=(const MixingSum&) = delete;

  // The place of component i's value.
  Value& valueOf(std::size_t i) { return storage_.values[i]; }

  void add(const Value& x, const Value& q, bool entropyOfMixing, InternedUnits units,
           const char* function) {
    if (!(q.units() == units)) throw ErrorUnit(function, "incompatible units", q.units(), units);
    const MixingTerm mixing = mixingTerm(x.value(), q.value(), entropyOfMixing);
    storage_.value += mixing.summand;
    // Without directions the chain rule reads no partials.
    if (numdir == 0) return;
    storage_.partials.push_back(mixing.byFraction);
    storage_.inputs.push_back(&x.scalar());
    storage_.partials.push_back(x.value());
    storage_.inputs.push_back(&q.scalar());
  }

  // The slope q along a fraction at 0, whose term adds nothing to the value;
  // none where the component's route failed there.
  void addSlope(const Value& x, const std::optional<Value>& q, InternedUnits units,
                const char* function) {
    if (!q) return;
    if (!(q->units() == units)) throw ErrorUnit(function, "incompatible units", q->units(), units);
    storage_.partials.push_back(q->value());
    storage_.inputs.push_back(&x.scalar());
  }

  Value result(InternedUnits units) const {
    return Value(chainRule(storage_.value, storage_.partials.data(), storage_.inputs.data(),
                           static_cast<int>(storage_.inputs.size())),
                 units);
  }

 private:
  struct Storage {
    double value = 0.0;
    std::vector<Value> values;
    std::vector<double> partials;
    std::vector<const GenericActive<double>*> inputs;
  };
  Vurex::Utility::NestedScratch<Storage> scratch_;
  Storage& storage_;
};

} // namespace

Ideal::Ideal()
    : pmol_(0.0, units::pressure), rhomol_(0.0, units::molarDensity),
      vmol_(0.0, units::molarVolume), rhoi_(0.0, units::molarDensity),
      hmol_(0.0, units::molarEnthalpy), smol_(0.0, units::molarEntropy),
      cpmol_(0.0, units::molarEntropy), ki_(0.0), lnphi_(count(), adimensionalZero) {}

Ideal::~Ideal() = default;

void Ideal::initializeNonPersistents(const Vector&, const Value&, const Value&) {}

void Ideal::prepare(const Value&, const Vector&) {}

// ---- thermodynamic properties --------------------------------------------------------------

const Value& Ideal::calculate_P_(const Value& rho, const Value& T, const Vector&,
                                 const Value& sumx) {
  constexpr const char* self = "Phase::Ideal::calculate_P_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { pmol_ = ((sumx * gasConstant) * T) * rho; });
  return pmol_;
}

const Value& Ideal::calculate_rho_(const Value& P, const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Ideal::calculate_rho_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  return withCallerTrail(self, [&]() -> const Value& {
    vmol_.clear();
    if (phaseType_ == PhaseType::vapor) {
      rhomol_ = (P / gasConstant) / T;
      return rhomol_;
    }
    if (phaseType_ != PhaseType::liquid && phaseType_ != PhaseType::solid) {
      rhomol_.clear(); // no density route: 0 kmol/m3
      return rhomol_;
    }
    const auto density = [&](std::size_t i) {
      return phaseType_ == PhaseType::liquid ? component(i).rhol(T, P) : component(i).rhos(T, P);
    };
    for (std::size_t i = 0; i < count(); ++i) {
      if (present(x, i)) {
        rhoi_ = density(i);
        if (rhoi_.value() > 0.0) vmol_ += x[i] / rhoi_;
      } else if (absentWithSlope(x, i)) {
        const std::optional<Value> rho = absentValue([&] { return density(i); });
        if (rho && rho->value() > 0.0)
          vmol_ += slopeAlong(x[i], 1.0 / rho->value(), units::molarVolume);
      }
    }
    // Without any contribution the volume is 0; the density is then reported
    // as 0 rather than as a division by zero.
    if (vmol_.value() == 0.0)
      rhomol_.clear();
    else
      rhomol_ = adimensionalOne / vmol_;
    return rhomol_;
  });
}

const Value& Ideal::calculate_H_(const Value& P, const Value& T, const Vector& x) {
  return enthalpyAs(phaseType_, P, T, x);
}

const Value& Ideal::calculate_S_(const Value& P, const Value& T, const Vector& x) {
  return entropyAs(phaseType_, P, T, x);
}

const Value& Ideal::calculate_Cp_(const Value& P, const Value& T, const Vector& x) {
  return heatCapacityAs(phaseType_, P, T, x);
}

const Value& Ideal::enthalpyAs(PhaseType type, const Value& P, const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Ideal::calculate_H_";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered with Pres = " << P << " Temp = " << T << " phaseType = " << nameOf(type));
  withCallerTrail(self, [&] {
    MixingSum sum;
    const RouteReuse::Row kept(RouteReuse::Property::enthalpy, type, T, P);
    // The other phase types have no routes: 0 J/kmol.
    const char* route = type == PhaseType::vapor    ? " components[i]->hv = "
                        : type == PhaseType::liquid ? " components[i]->hl = "
                                                    : " components[i]->hs = ";
    for (std::size_t i = 0; i < count() && hasRoutes(type); ++i) {
      if (present(x, i)) {
        Value& hi = sum.valueOf(i);
        kept.assign(hi, i, [&] { return enthalpyRoute(type, i, T, P); });
        VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] = " << x[i] << route << hi);
        sum.add(x[i], hi, false, enthalpyUnits(), self);
      } else if (absentWithSlope(x, i)) {
        sum.addSlope(x[i], absentValue([&] { return enthalpyRoute(type, i, T, P); }),
                     enthalpyUnits(), self);
      }
    }
    hmol_ = sum.result(enthalpyUnits());
  });
  VUREX_TRACE(verbosity_, 3, self, "hmol_ = " << hmol_);
  return hmol_;
}

// sum x_i term(q_i) over the components present, q_i the component's
// ideal-gas enthalpy or entropy at (T, P) with its slopes by T and P, and the
// partials by T, P and each x_i: MixingSum's terms on plain numbers.
void Ideal::addIdealGasPartials(EosInterface::Caloric which, double T, double P,
                                const std::vector<double>& x, EosInterface::ResultPartials& q) {
  const bool entropy = which == EosInterface::Caloric::entropy;
  double ideal = 0.0, byT = 0.0, byP = 0.0;
  // Direction 0 is T, direction 1 P.
  ActiveStateScope scope(2);
  Value Tv(T, units::temperature), Pv(P, units::pressure);
  Tv.scalar().seed(0);
  Pv.scalar().seed(1);
  for (std::size_t i = 0; i < count(); ++i) {
    if (!(x[i] > 0.0)) continue;
    const Value qi = entropy ? component(i).sv(Tv, Pv) : enthalpyRoute(PhaseType::vapor, i, Tv, Pv);
    const MixingTerm mixing = mixingTerm(x[i], qi.value(), entropy);
    ideal += mixing.summand;
    byT += x[i] * qi.scalar().derivative(0);
    byP += x[i] * qi.scalar().derivative(1);
    q.value[2 + static_cast<int>(i)] += mixing.byFraction;
  }
  Pv.scalar().unseed(1);
  Tv.scalar().unseed(0);
  q.value.value() = ideal + q.value.value();
  q.value[0] += byT;
  q.byPressure += byP;
}

const Value& Ideal::entropyAs(PhaseType type, const Value& P, const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Ideal::calculate_S_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    MixingSum sum;
    const RouteReuse::Row kept(RouteReuse::Property::entropy, type, T, P);
    // An absent component stays out, slope included: that of x ln x is
    // unbounded at x = 0, and no finite number stands for it in a Jacobian.
    for (std::size_t i = 0; i < count(); ++i) {
      if (!present(x, i)) continue;
      Value& si = sum.valueOf(i);
      if (hasRoutes(type))
        kept.assign(si, i, [&] { return entropyRoute(type, i, T, P); });
      else
        si = Value(0.0, units::molarEntropy); // the mixing term still applies
      VUREX_TRACE(verbosity_, 4, self, "smol[" << i << "] = " << si);
      sum.add(x[i], si, true, entropyUnits(), self);
    }
    smol_ = sum.result(entropyUnits());
  });
  VUREX_TRACE(verbosity_, 4, self, "smol_ = " << smol_);
  return smol_;
}

const Value& Ideal::heatCapacityAs(PhaseType type, const Value& P, const Value& T,
                                   const Vector& x) {
  constexpr const char* self = "Phase::Ideal::calculate_Cp_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    MixingSum sum;
    const RouteReuse::Row kept(RouteReuse::Property::heatCapacity, type, T, P);
    // The other phase types have no routes: 0 J/(kmol*K).
    for (std::size_t i = 0; i < count() && hasRoutes(type); ++i) {
      if (present(x, i)) {
        Value& cpi = sum.valueOf(i);
        kept.assign(cpi, i, [&] { return heatCapacityRoute(type, i, T, P); });
        VUREX_TRACE(verbosity_, 3, self, "x[" << i << "] = " << x[i] << " cpmol = " << cpi);
        sum.add(x[i], cpi, false, entropyUnits(), self);
      } else if (absentWithSlope(x, i)) {
        sum.addSlope(x[i], absentValue([&] { return heatCapacityRoute(type, i, T, P); }),
                     entropyUnits(), self);
      }
    }
    cpmol_ = sum.result(entropyUnits());
  });
  VUREX_TRACE(verbosity_, 3, self, "Done");
  return cpmol_;
}

// ---- fugacity ------------------------------------------------------------------------------

void Ideal::preparefugacity(const Value& P, const Value& T, const Vector&, const Value&) {
  constexpr const char* self = "Phase::Ideal::preparefugacity";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    const bool condensed = phaseType_ == PhaseType::liquid || phaseType_ == PhaseType::solid;
    for (std::size_t i = 0; i < count(); ++i) {
      if (!condensed) {
        lnphi_[i] = adimensionalZero;
        continue;
      }
      lnphi_[i] = log(flooredKValue(i, T, P));
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// K P is the component's vapour (or Henry) pressure. It is floored as the
// liquid's entropy floors psat, so that H - T S of the ideal liquid stays the
// sum of the chemical potentials and ln K stays finite.
const Value& Ideal::flooredKValue(std::size_t i, const Value& T, const Value& P) {
  ki_ = component(i).kvli(T, P);
  if (ki_.value() * P.value() < RouteSaturation::minimumPressure) ki_ = minimumPressure() / P;
  return ki_;
}

const Value& Ideal::fugacity_(int i) {
  return lnphi_.at(static_cast<std::size_t>(i));
}

// ---- transport -----------------------------------------------------------------------------

std::vector<Ideal::PureTransport>& Ideal::pureTransport() {
  if (pureTransport_.size() != count()) pureTransport_.resize(count());
  return pureTransport_;
}

Value Ideal::mu_(const Value& T, const Value& P, const Vector& x) {
  constexpr const char* self = "Phase::Ideal::mu_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  return withCallerTrail(self, [&] {
    if (phaseType_ == PhaseType::vapor) {
      // Wilke's rule: mu = sum_i mu_i / (1 + sum_{j != i} (x_j / x_i) phi_ij),
      // phi_ij = (1 + (mu_i/mu_j)^1/2 (M_j/M_i)^1/4)^2 / (8 (1 + M_i/M_j))^1/2.
      const std::size_t n = count();
      std::vector<PureTransport>& pure = pureTransport();
      for (std::size_t i = 0; i < n; ++i) {
        if (!present(x, i)) continue;
        pure[i].mu = component(i).muv(T, P).value();
        pure[i].mw = component(i).mw().value();
        VUREX_TRACE(verbosity_, 4, self, "muv[" << i << "] = " << pure[i].mu);
      }
      muvv_ = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        if (!present(x, i)) continue;
        const double xi = x[i].value();
        double d = 1.0;
        for (std::size_t j = 0; j < n; ++j) {
          if (j == i || !present(x, j)) continue;
          const double a = 1.0 + std::sqrt(pure[i].mu / pure[j].mu) *
                                     std::sqrt(std::sqrt(pure[j].mw / pure[i].mw));
          const double phi = a * a / std::sqrt(8.0 * (1.0 + pure[i].mw / pure[j].mw));
          d += x[j].value() / xi * phi;
        }
        muvv_ += pure[i].mu / d;
      }
      VUREX_TRACE(verbosity_, 4, self, "muvv_ = " << muvv_);
      return Value(muvv_, units::viscosity);
    }
    if (phaseType_ == PhaseType::liquid) {
      lnmul_ = 0.0;
      for (std::size_t i = 0; i < count(); ++i) {
        if (!present(x, i)) continue;
        lnmul_ += x[i].value() * std::log(component(i).mul(T).value());
      }
      const double mul = std::exp(lnmul_);
      VUREX_TRACE(verbosity_, 4, self, "lnmul_ = " << lnmul_ << " mul = " << mul);
      return Value(mul, units::viscosity);
    }
    return Value(1e10, units::viscosity);
  });
}

Value Ideal::kappa_(const Value& T, const Value& P, const Vector& x) {
  constexpr const char* self = "Phase::Ideal::kappa_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  return withCallerTrail(self, [&] {
    const std::size_t n = count();
    if (phaseType_ == PhaseType::vapor) {
      // k = sum_i x_i k_i / sum_j x_j phi_ij, phi_ii = 1,
      // phi_ij = (1 + ((mu_i/mu_j) (M_j/M_i)^1/2)^1/2)^2 / (8 (1 + M_j/M_i))^1/2.
      // The pure values depend on the component alone: fetched once per call.
      std::vector<PureTransport>& pure = pureTransport();
      for (std::size_t i = 0; i < n; ++i) {
        if (!present(x, i)) continue;
        pure[i].mu = component(i).muv(T, P).value();
        pure[i].mw = component(i).mw().value();
        pure[i].kv = component(i).kv(T, P).value();
      }
      double k = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        if (!present(x, i)) continue;
        double d = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
          if (!present(x, j)) continue;
          double phi = 1.0;
          if (j != i) {
            const double a =
                1.0 + std::sqrt(pure[i].mu / pure[j].mu * std::sqrt(pure[j].mw / pure[i].mw));
            phi = a * a / std::sqrt(8.0 * (1.0 + pure[j].mw / pure[i].mw));
          }
          d += x[j].value() * phi;
        }
        k += x[i].value() * pure[i].kv / d;
      }
      return Value(k, units::conductivity);
    }
    if (phaseType_ == PhaseType::liquid) {
      // (sum x_i kl_i^-3.4)^(-1/3.4), keeping the derivatives of the fractions.
      // The slopes along absent components count only beside a present one:
      // with none, the sum is 0, where the power's slope is infinite.
      Value sum = adimensionalZero;
      Value slopes = adimensionalZero;
      for (std::size_t i = 0; i < n; ++i) {
        if (present(x, i)) {
          sum += x[i] / std::pow(component(i).kl(T).value(), 3.4);
        } else if (absentWithSlope(x, i)) {
          const std::optional<Value> kl = absentValue([&] { return component(i).kl(T); });
          if (kl && kl->value() > 0.0)
            slopes += slopeAlong(x[i], 1.0 / std::pow(kl->value(), 3.4), units::adimensional);
        }
      }
      if (sum.value() > 0.0) sum += slopes;
      // The units are attached, not multiplied in: 0 times the power's
      // infinite value (an empty liquid) would make every slope NaN.
      return Value(pow(sum, -1.0 / 3.4).scalar(), units::conductivity);
    }
    return Value(1e10, units::conductivity);
  });
}

Value Ideal::sigma_(const Value& T, const Value& P, const Vector& x) {
  constexpr const char* self = "Phase::Ideal::sigma_";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered with T = " << T << " and phase type = " << nameOf(phaseType_));
  return withCallerTrail(self, [&] {
    if (phaseType_ != PhaseType::liquid) return Value(0.0, units::surfaceTension);
    // Mean of sigma^1/4 weighted by the components' volume shares.
    double a = 0.0;
    double b = 0.0;
    for (std::size_t i = 0; i < count(); ++i) {
      if (!present(x, i)) continue;
      const double e = (x[i] / component(i).rhol(T, P)).value();
      const double sigmai = component(i).sigma(T).value();
      VUREX_TRACE(verbosity_, 4, self,
                  "x[" << i << "] = " << x[i] << " e = " << e << " sigma = " << sigmai);
      a += std::pow(sigmai, 0.25) * e;
      b += e;
    }
    // No component present: no liquid to speak of, no surface tension.
    const double sigma = b == 0.0 ? 0.0 : std::pow(a / b, 4.0);
    VUREX_TRACE(verbosity_, 4, self, "sigma = " << sigma);
    return Value(sigma, units::surfaceTension);
  });
}

std::vector<ValidityRange> Ideal::validityRanges(const Vector& x) const {
  std::vector<ValidityRange> ranges;
  if (phaseType_ != PhaseType::vapor && phaseType_ != PhaseType::liquid) return ranges;
  // A liquid that no equation of state describes stands on its components'
  // vapour pressures and heats of vaporisation: below the lowest temperature
  // of their correlation (the triple point) it is extrapolated. Above the
  // highest a dissolved gas is as any solute, so that end is none.
  const bool onCorrelations =
      phaseType_ == PhaseType::liquid && dynamic_cast<const EosInterface*>(this) == nullptr;
  ranges.reserve(2 * count());
  for (std::size_t i = 0; i < count() && i < x.size(); ++i) {
    if (!present(x, i)) continue;
    const ComponentGeneric& c = component(i);
    double Tmin = 0.0;
    double Tmax = 0.0;
    if (c.heatCapacityRange(Tmin, Tmax))
      ranges.push_back({.source = c.name(),
                        .sourceDetail = "'s ideal-gas heat capacity",
                        .Tmin = Tmin,
                        .Tmax = Tmax,
                        .meaninglessBelow = Tmin});
    if (onCorrelations && !c.isSolid() && c.saturationRange(Tmin, Tmax))
      ranges.push_back({.source = c.name(), .sourceDetail = "'s vapour pressure", .Tmin = Tmin});
  }
  return ranges;
}

} // namespace Phase

#include "vurex/phases/Gerg2004.h"

#include "PhaseGenericImpl.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <string_view>

namespace Phase {

using Vurex::Value;
using Vurex::Utility::withCallerTrail;
using Scalar = GenericActive<double>;

namespace {

constexpr double R = Gerg2004Residual::gasConstant;
constexpr UnitArray pressurePerKelvin(0, 0, 0, -1, 0, 1, -1, -2, 0); // Pa/K

// The names under which a component is taken for a GERG-2004 fluid, by fluid
// index: the fluid's name and, where unambiguous, its formula.
struct FluidNames {
  std::string_view name;
  std::string_view formula; // empty: none
};

constexpr FluidNames fluidNames[Gerg2004Data::NC] = {
    {"methane", "CH4"},  {"nitrogen", "N2"}, {"carbon dioxide", "CO2"}, {"ethane", "C2H6"},
    {"propane", "C3H8"}, {"n-butane", ""},   {"isobutane", ""},         {"n-pentane", ""},
    {"isopentane", ""},  {"n-hexane", ""},   {"n-heptane", ""},         {"n-octane", ""},
    {"hydrogen", "H2"},  {"oxygen", "O2"},   {"carbon monoxide", "CO"}, {"water", "H2O"},
    {"helium", "He"},    {"argon", "Ar"},
};

int fluidNamed(const std::string& component) {
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const FluidNames& names = fluidNames[i];
    if (component == names.name || (!names.formula.empty() && component == names.formula)) return i;
  }
  return -1;
}

// The fluids the components name, ascending, each once.
std::vector<int> fluidsOfComponents() {
  std::array<bool, Gerg2004Data::NC> named{};
  for (int c = 0; c < NCOMPONENTS; ++c) {
    const int f = fluidNamed(components[c]->name());
    if (f >= 0) named[static_cast<std::size_t>(f)] = true;
  }
  std::vector<int> fluids;
  for (int f = 0; f < Gerg2004Data::NC; ++f)
    if (named[static_cast<std::size_t>(f)]) fluids.push_back(f);
  return fluids;
}

} // namespace

Gerg2004::Gerg2004() : residual_(fluidsOfComponents()) {
  fluidOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  positionOf_.reserve(static_cast<std::size_t>(NCOMPONENTS));
  for (int c = 0; c < NCOMPONENTS; ++c) {
    fluidOf_.push_back(fluidNamed(components[c]->name()));
    int position = -1;
    for (int k = 0; k < residual_.energy().count(); ++k)
      if (residual_.energy().fluid(k) == fluidOf_.back()) position = k;
    positionOf_.push_back(position);
  }
}

Gerg2004::~Gerg2004() = default;

void Gerg2004::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Gerg2004::precompute";
  for (std::size_t c = 0; c < fluidOf_.size(); ++c)
    if (fluidOf_[c] < 0)
      throw ErrorRunTime(self, ("component " + components[static_cast<int>(c)]->name() +
                                " is not a GERG-2004 fluid")
                                   .c_str());
  withCallerTrail(self, [&] {
    EosCubic::KwongRedlichSoave::precompute(T, x);
    for (Scalar& amount : amounts_)
      amount = 0.0;
    sumOfAmounts_ = 0.0;
    for (std::size_t c = 0; c < positionOf_.size(); ++c) {
      amounts_[static_cast<std::size_t>(positionOf_[c])] += x[c].scalar();
      sumOfAmounts_ += x[c].value();
    }
    // The amounts' derivatives hold until the next precompute.
    moving_ = 0;
    Gerg2004Residual::Columns moving{};
    if (getNumdir() != 0)
      for (int k = 0; k < residual_.energy().count(); ++k) {
        const Scalar& amount = amounts_[static_cast<std::size_t>(k)];
        if (amount.sumDerivatives() == 0.0) continue;
        inputs_[static_cast<std::size_t>(2 + k)] = amount.derivativePart();
        movingAmounts_[static_cast<std::size_t>(moving_++)] = 2 + k;
        moving[static_cast<std::size_t>(k)] = true;
      }
    // ln phi carries its derivatives by the moving amounts alone: kept ones
    // by others are gone.
    if (moving != movingColumns_) {
      movingColumns_ = moving;
      for (Slot& slot : slots_)
        slot.results.fugacitiesFilled = false;
    }
  });
}

const Gerg2004::Results& Gerg2004::evaluated(const Value& T, const Value& rho) {
  // Without solver directions the values alone do. With them only the
  // inputs that move along some direction enter the chain rule.
  const bool gradients = getNumdir() != 0;
  carried_ = 0;
  if (gradients) {
    inputs_[0] = rho.scalar().derivativePart();
    inputs_[1] = T.scalar().derivativePart();
    const auto carry = [&](int e) {
      inputPointers_[static_cast<std::size_t>(carried_)] = &inputs_[static_cast<std::size_t>(e)];
      carriedInputs_[static_cast<std::size_t>(carried_++)] = e;
    };
    for (int e = 0; e < 2; ++e)
      if (inputs_[static_cast<std::size_t>(e)].sumDerivatives() != 0.0) carry(e);
    for (int m = 0; m < moving_; ++m)
      carry(movingAmounts_[static_cast<std::size_t>(m)]);
  }
  return slotAt(rho.value(), T.value(), gradients).results;
}

Gerg2004::Slot& Gerg2004::slotAt(double rho, double T, bool gradients) {
  std::array<double, Gerg2004Residual::maxSize> key{};
  key[0] = rho;
  key[1] = T;
  for (int k = 0; k < residual_.energy().count(); ++k)
    key[static_cast<std::size_t>(2 + k)] = amounts_[static_cast<std::size_t>(k)].value();
  for (int s = 0; s < 2; ++s) {
    Slot& slot = slots_[static_cast<std::size_t>(s)];
    if (slot.filled && slot.key == key && slot.results.gradients == gradients) {
      lastSlot_ = s;
      return slot;
    }
  }
  lastSlot_ = 1 - lastSlot_;
  Slot& slot = slots_[static_cast<std::size_t>(lastSlot_)];
  slot.key = key;
  slot.filled = true;
  slot.everyColumn = false;
  residual_.evaluate(key[0], key[1], key.data() + 2, slot.results, gradients);
  return slot;
}

Scalar Gerg2004::mapped(const Gradient& g) const {
  if (getNumdir() == 0) return Scalar(g.value());
  std::array<double, Gerg2004Residual::maxSize> partials;
  for (int i = 0; i < carried_; ++i)
    partials[static_cast<std::size_t>(i)] = g[carriedInputs_[static_cast<std::size_t>(i)]];
  return chainRule(g.value(), partials.data(), inputPointers_.data(), carried_);
}

Value Gerg2004::eos(const Value& T, const Value& beta, const Value& sumx) {
  return Value(mapped(evaluated(T, rho_(beta, sumx)).pressure), units::pressure);
}

// dP/dbeta = dP/drho drho/dbeta, rho = sumx beta / B.
Value Gerg2004::dpdbeta(const Value& T, const Value& beta, const Value& sumx) {
  // Pa per kmol/m3 has the units of J/kmol.
  const Value dPdrho(mapped(evaluated(T, rho_(beta, sumx)).dPdrho), units::molarEnthalpy);
  return dPdrho * (sumx / B_);
}

// As eos and dpdbeta for sumx 1, without the kept evaluations and the
// results no density root's search reads.
bool Gerg2004::plainPressure(double T, double beta, double& P, double& slope) {
  std::array<double, Gerg2004Residual::NC> amounts{};
  for (int k = 0; k < residual_.energy().count(); ++k)
    amounts[static_cast<std::size_t>(k)] = amounts_[static_cast<std::size_t>(k)].value();
  const double B = B_.value();
  double dPdrho = 0.0;
  residual_.pressureAlongDensity(beta / B, T, amounts.data(), P, dPdrho);
  slope = dPdrho * (1.0 / B);
  return true;
}

// V = sumx / rho: dP/dV = -dP/drho rho^2 / sumx.
Value Gerg2004::dpdv(const Value& T, const Value& beta, const Value& sumx) {
  const Value rho = rho_(beta, sumx);
  const Value dPdrho(mapped(evaluated(T, rho).dPdrho), units::molarEnthalpy);
  return -dPdrho * rho * rho / sumx;
}

Value Gerg2004::dpdT(const Value& T, const Value& beta, const Value& sumx) {
  return Value(mapped(evaluated(T, rho_(beta, sumx)).dPdT), pressurePerKelvin);
}

void Gerg2004::calculateResiduals(const Value& P, const Value& T, const Value& sumx) {
  constexpr const char* self = "Phase::Gerg2004::calculateResiduals";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    const Value rhoValue = rho_(beta_, sumx);
    const Results& r = evaluated(T, rhoValue);
    const Scalar& rho = rhoValue.scalar();
    const Scalar& t = T.scalar();
    const Scalar& p = P.scalar();
    const Scalar s = mapped(r.sVolume) + R * log(p / (rho * R * t));
    const Scalar h = mapped(r.hVolume) + p / rho - R * t;
    sResidual_ = sumx * Value(s, units::molarEntropy);
    hResidual_ = sumx * Value(h, units::molarEnthalpy);
    cpResidual_ = sumx * Value(mapped(r.cpResidual), units::molarEntropy);
    VUREX_TRACE(verbosity_, 4, self,
                "rho = " << rhoValue << " sResidual_ = " << sResidual_
                         << " hResidual_ = " << hResidual_);
  });
}

void Gerg2004::preparefugacity_eos(const Value& P, const Value& T, const Vector&, const Value& sumx,
                                   int, std::vector<Value>& lnphi) {
  constexpr const char* self = "Phase::Gerg2004::preparefugacity_eos";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    const Value rhoValue = rho_(beta_, sumx);
    evaluated(T, rhoValue);
    Slot& slot = slots_[static_cast<std::size_t>(lastSlot_)];
    if (!slot.results.fugacitiesFilled) {
      residual_.addFugacities(slot.key[0], slot.key[1], slot.key.data() + 2, slot.results,
                              &movingColumns_);
      slot.everyColumn = false;
    }
    const Results& r = slot.results;
    Scalar lnZ(0.0);
    if (r.lnZAtHeldPressure) lnZ = log(P.scalar() / (rhoValue.scalar() * R * T.scalar()));
    for (std::size_t c = 0; c < fluidOf_.size() && c < lnphi.size(); ++c) {
      const Scalar own = mapped(r.lnphi[static_cast<std::size_t>(positionOf_[c])]);
      lnphi[c] = Value(r.lnZAtHeldPressure ? own - lnZ : own, units::adimensional);
    }
  });
}

// ---- dense form -------------------------------------------------------------------------

bool Gerg2004::denseFormHolds() const {
  if (NCOMPONENTS > partialComponents) return false;
  for (int position : positionOf_)
    if (position < 0) return false;
  return true;
}

Gerg2004::DenseNumber Gerg2004::amountSum(double sumx) {
  DenseNumber s(sumx);
  for (int i = 0; i < NCOMPONENTS; ++i)
    s[2 + i] = 1.0;
  return s;
}

// The value as rho_ forms it, (s beta) / B: a dual number divides by
// multiplying with the inverse, and GERG-2004 is evaluated at this value.
Gerg2004::DenseNumber Gerg2004::denseDensity(double beta, double sumx) const {
  const StatePartials B = coVolumePartials();
  DenseNumber rho = amountSum(sumx);
  rho *= DenseNumber::variable(beta, 1);
  const double value = rho.value() / B.value();
  rho /= Vurex::widened<DenseNumber>(B);
  rho.value() = value;
  return rho;
}

// Direction 0 of g is rho, 1 T, 2 + k the amount at position k, which
// moves with each x_i of a component naming that fluid.
Gerg2004::DenseNumber Gerg2004::chained(const Gradient& g, const DenseNumber& rho) const {
  DenseNumber r(g.value());
  for (int k = 0; k < DenseNumber::directions; ++k)
    r[k] = g[0] * rho[k];
  r[0] += g[1];
  for (std::size_t c = 0; c < positionOf_.size(); ++c)
    r[2 + static_cast<int>(c)] += g[2 + positionOf_[c]];
  return r;
}

bool Gerg2004::pressurePartials(double T, double beta, StatePartials& P) {
  if (!denseFormHolds()) return false;
  const DenseNumber rho = denseDensity(beta, sumOfAmounts_);
  P = narrowed(chained(slotAt(rho.value(), T, true).results.pressure, rho), -1, -1).value;
  return true;
}

// As dpdbeta: dP/drho sumx / B.
bool Gerg2004::slopePartials(double T, double beta, StatePartials& slope) {
  if (!denseFormHolds()) return false;
  const double sumx = sumOfAmounts_;
  const DenseNumber rho = denseDensity(beta, sumx);
  const DenseNumber dPdrho = chained(slotAt(rho.value(), T, true).results.dPdrho, rho);
  const DenseNumber B = Vurex::widened<DenseNumber>(coVolumePartials());
  slope = narrowed(dPdrho * (amountSum(sumx) / B), -1, -1).value;
  return true;
}

bool Gerg2004::fugacityPartials(double P, double T, double beta, double sumx, int,
                                FugacityPartials& f) {
  if (!denseFormHolds()) return false;
  const DenseNumber rho = denseDensity(beta, sumx);
  Slot& slot = slotAt(rho.value(), T, true);
  if (!slot.results.fugacitiesFilled || !slot.everyColumn) {
    residual_.addFugacities(slot.key[0], slot.key[1], slot.key.data() + 2, slot.results);
    slot.everyColumn = true;
  }
  const bool held = slot.results.lnZAtHeldPressure;
  DenseNumber lnZ(0.0);
  if (held)
    lnZ = log(DenseNumber::variable(P, byPressure) / (rho * R * DenseNumber::variable(T, 0)));
  f.lnphi.resize(positionOf_.size());
  f.byPressure = 0.0;
  for (std::size_t c = 0; c < positionOf_.size(); ++c) {
    DenseNumber lnphi = chained(slot.results.lnphi[static_cast<std::size_t>(positionOf_[c])], rho);
    if (held) lnphi -= lnZ;
    const ResultPartials q = narrowed(lnphi, byPressure, -1);
    f.lnphi[c] = q.value;
    f.byPressure = q.byPressure;
  }
  f.bySum = 0.0;
  return true;
}

// The residual part as calculateResiduals forms it, then the ideal gas's.
bool Gerg2004::caloricPartials(Caloric which, double P, double T, double beta, double sumx,
                               const std::vector<double>& x, ResultPartials& q) {
  if (!denseFormHolds()) return false;
  const DenseNumber rho = denseDensity(beta, sumx);
  const Results& r = slotAt(rho.value(), T, true).results;
  const DenseNumber t = DenseNumber::variable(T, 0);
  const DenseNumber p = DenseNumber::variable(P, byPressure);
  const DenseNumber molar = which == Caloric::enthalpy
                                ? chained(r.hVolume, rho) + p / rho - R * t
                                : chained(r.sVolume, rho) + R * log(p / (rho * R * t));
  q = narrowed(amountSum(sumx) * molar, byPressure, -1);
  addIdealGasPartials(which, T, P, x, q);
  return true;
}

} // namespace Phase

template class PhaseGeneric<Phase::Gerg2004>;

/*
 * Turns a residual Helmholtz energy into the pressure, its slopes, the caloric residuals and the
 * ln phi a phase model reports. precompute has to run first: it gathers the component amounts by
 * fluid, and the evaluations read them from there. A state then goes one of three ways: evaluated
 * and mapped give results with solver directions, plainPressure gives bare numbers, and the dense
 * methods give partials by T, beta and the x_i. The first and third share two kept evaluations
 * through slotAt, while the plain pressure is kept apart. The density map has methods of its own,
 * so the rest works from rho.
 */
#pragma once
// Definitions of Phase::HelmholtzModel (HelmholtzModel.h), for the source
// that instantiates it for a model.

#include "HelmholtzDense.h"
#include "HelmholtzResidualImpl.h"
#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/HelmholtzModel.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

namespace Phase {

namespace helmholtz_detail {
constexpr UnitArray pressurePerKelvin(0, 0, 0, -1, 0, 1, -1, -2, 0); // Pa/K
} // namespace helmholtz_detail

// The qualified names are built once and kept as members, because the methods hand their c_str()
// to the caller trail and the errors, and that text has to stay alive while a call runs.
template <class Energy, class Base>
template <class... Arguments>
HelmholtzModel<Energy, Base>::HelmholtzModel(const char* className, const char* modelName,
                                             Arguments&&... energyArguments)
    : modelName_(modelName), precomputeName_(std::string(className) + "::precompute"),
      residualsName_(std::string(className) + "::calculateResiduals"),
      fugacitiesName_(std::string(className) + "::preparefugacity_eos"),
      pressureName_(std::string(className) + "::calculatePressureEos_"),
      residual_(std::forward<Arguments>(energyArguments)...) {}

template <class Energy, class Base>
HelmholtzModel<Energy, Base>::~HelmholtzModel() = default;

// Throws before changing any state if a component has no position, since a negative one would
// index the amount arrays out of range. Several components may name one fluid: with x = 0.2 and
// 0.1 both at position 3, values[3] and the sum of amounts both become 0.3, and the other
// positions stay 0.
template <class Energy, class Base>
void HelmholtzModel<Energy, Base>::precompute(const Vurex::Value& T, const Vector& x) {
  const char* self = precomputeName_.c_str();
  for (std::size_t c = 0; c < positionOf_.size(); ++c)
    if (positionOf_[c] < 0)
      throw ErrorRunTime(self, ("component " + components[static_cast<int>(c)]->name() +
                                " is not a " + modelName_ + " fluid")
                                   .c_str());
  Vurex::Utility::withCallerTrail(self, [&] {
    precomputeBase(T, x);
    // A fluid's amount is that of the first component naming it, plus the
    // others'; 0 where none names it. Its derivatives are read only under
    // solver directions.
    const int count = residual_.energy().count();
    // Without directions the Scalar sums are skipped: the keys and the plain evaluations read
    // amountValues_ alone.
    const bool directions = getNumdir() != 0;
    std::array<bool, NC> named{};
    std::array<double, NC> values{};
    sumOfAmounts_ = 0.0;
    for (std::size_t c = 0; c < positionOf_.size(); ++c) {
      const std::size_t k = static_cast<std::size_t>(positionOf_[c]);
      const Scalar& amount = x[c].scalar();
      values[k] = named[k] ? values[k] + amount.value() : amount.value();
      // The first component naming a fluid assigns instead of adding, which also replaces what an
      // earlier precompute left in amounts_.
      if (directions) {
        if (named[k])
          amounts_[k] += amount;
        else
          amounts_[k] = amount;
      }
      named[k] = true;
      sumOfAmounts_ += amount.value();
    }
    // The plain pressure kept holds while the amounts do (it knows its T).
    if (values != amountValues_) {
      // The slots need no such reset, because their keys contain the amounts; plain_ is compared
      // by rho and T only.
      amountValues_ = values;
      plain_.filled = false;
    }
    // The amounts' derivatives hold until the next precompute.
    moving_ = 0;
    typename Residual::Columns moving{};
    if (directions)
      for (int k = 0; k < count; ++k) {
        // An amount that no component names may still hold an earlier call's derivatives, so it is
        // set to 0 before it is tested for them.
        Scalar& amount = amounts_[static_cast<std::size_t>(k)];
        if (!named[static_cast<std::size_t>(k)]) amount = 0.0;
        if (!amount.hasDerivatives()) continue;
        // inputs_ follows the order of the result gradients: rho at 0, T at 1, the amount at
        // position k at 2 + k. A moving amount at position 3 is thus stored and listed as 5.
        inputs_[static_cast<std::size_t>(2 + k)] = amount;
        movingAmounts_[static_cast<std::size_t>(moving_++)] = 2 + k;
        moving[static_cast<std::size_t>(k)] = true;
      }
    // ln phi carries its derivatives by the moving amounts alone: kept ones
    // by others are gone.
    if (moving != movingColumns_) {
      // Only ln phi is dropped. The other results in a slot do not depend on which amounts move
      // and stay usable.
      movingColumns_ = moving;
      for (Slot& slot : slots_)
        slot.results.fugacitiesFilled = false;
    }
  });
}

// A slot's key knows only rho, T and the amounts. A change to anything else the energy depends on
// goes unnoticed by the lookups, so the kept results have to be dropped here.
template <class Energy, class Base>
void HelmholtzModel<Energy, Base>::forgetEvaluations() {
  for (Slot& slot : slots_)
    slot.filled = false;
  plain_.filled = false;
}

// Finds or computes the results at (rho, T) and records which inputs move, for mapped to use
// afterwards. mapped therefore has to be called for these results before another call of evaluated
// rebuilds the list. The reference returned points into a slot, which later evaluations at other
// states may overwrite.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::evaluated(const Vurex::Value& T, const Scalar& rho)
    -> const Results& {
  // Without solver directions the values alone do. With them only the
  // inputs that move along some direction enter the chain rule.
  const bool gradients = getNumdir() != 0;
  carried_ = 0;
  if (gradients) {
    const auto carry = [&](int e) {
      inputPointers_[static_cast<std::size_t>(carried_)] = &inputs_[static_cast<std::size_t>(e)];
      carriedInputs_[static_cast<std::size_t>(carried_++)] = e;
    };
    const Scalar* const state[2] = {&rho, &T.scalar()};
    for (int e = 0; e < 2; ++e)
      if (state[e]->hasDerivatives()) {
        // The state is copied because callers pass densities that are temporaries, while mapped
        // reads the inputs through pointers after this call has returned.
        inputs_[static_cast<std::size_t>(e)] = *state[e];
        carry(e);
      }
    // With rho, T and the amount at position 3 moving, carriedInputs_ ends as 0, 1, 5 and carried_
    // as 3.
    for (int m = 0; m < moving_; ++m)
      carry(movingAmounts_[static_cast<std::size_t>(m)]);
  }
  return slotAt(rho.value(), T.value(), gradients).results;
}

// Returns the slot holding this exact state, evaluating it if neither of the two does. Keys are
// compared without tolerance, so a density that differs in its last bit is a new state. Entries
// past the last amount stay 0 in every key and do not disturb the comparison.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::slotAt(double rho, double T, bool gradients) -> Slot& {
  std::array<double, Residual::maxSize> key{};
  key[0] = rho;
  key[1] = T;
  for (int k = 0; k < residual_.energy().count(); ++k)
    key[static_cast<std::size_t>(2 + k)] = amountValues_[static_cast<std::size_t>(k)];
  for (int s = 0; s < 2; ++s) {
    Slot& slot = slots_[static_cast<std::size_t>(s)];
    // The gradient flag has to match as well: results formed without gradients cannot feed the
    // chain rule or the dense form.
    if (slot.filled && slot.key == key && slot.results.gradients == gradients) {
      lastSlot_ = s;
      return slot;
    }
  }
  // A miss overwrites the slot not used last. With lastSlot_ 0 it writes slot 1, so the previous
  // state survives one change of state and a caller alternating between two states evaluates each
  // once.
  lastSlot_ = 1 - lastSlot_;
  Slot& slot = slots_[static_cast<std::size_t>(lastSlot_)];
  slot.key = key;
  slot.filled = true;
  slot.everyColumn = false;
  residual_.evaluate(key[0], key[1], key.data() + 2, slot.results, gradients);
  return slot;
}

// Chains a gradient by (rho, T, amounts) onto the solver directions, using the inputs that the
// last call of evaluated listed. Inputs that do not move are left out, as they would add only
// zeros.
template <class Energy, class Base>
GenericActive<double> HelmholtzModel<Energy, Base>::mapped(const Gradient& g) const {
  if (getNumdir() == 0) return Scalar(g.value());
  // Left uninitialised on purpose of the loop below: only the first carried_ entries are written,
  // and chainRule is given that count.
  std::array<double, Residual::maxSize> partials;
  for (int i = 0; i < carried_; ++i)
    partials[static_cast<std::size_t>(i)] = g[carriedInputs_[static_cast<std::size_t>(i)]];
  return chainRule(g.value(), partials.data(), inputPointers_.data(), carried_);
}

template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::eos(const Vurex::Value& T, const Vurex::Value& beta,
                                               const Vurex::Value& sumx) {
  return Vurex::Value(mapped(evaluated(T, densityOf(T, beta, sumx).scalar()).pressure),
                      units::pressure);
}

// dP/dbeta = dP/drho drho/dbeta.
template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                                                   const Vurex::Value& sumx) {
  // Pa per kmol/m3 has the units of J/kmol.
  const Vurex::Value dPdrho(mapped(evaluated(T, densityOf(T, beta, sumx).scalar()).dPdrho),
                            units::molarEnthalpy);
  return dPdrho * densityPerBeta(T, sumx);
}

// As eos and dpdbeta for sumx 1, without the kept evaluations and the
// results no density root's search reads.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::plainPressure(double T, double beta, double& P, double& slope) {
  // On false neither P nor slope is written, so the caller must not read them.
  if (!densityMapHoldsAt(T)) return false;
  double rho = 0.0, perBeta = 0.0;
  plainDensity(T, beta, rho, perBeta);
  P = plainPressureAt(rho, T);
  // plain_ now holds this state, whether plainPressureAt computed it or found it, so the slope
  // costs no second evaluation.
  slope = plain_.dPdrho * perBeta;
  return true;
}

// Keeps one state's pressure and dP/drho by exact rho and T. The amounts are not compared, which
// is why precompute clears plain_.filled when they change. plainPressure and plainFugacitiesAt
// share this state, so ln phi at a density just searched reuses its pressure.
template <class Energy, class Base>
double HelmholtzModel<Energy, Base>::plainPressureAt(double rho, double T) {
  if (!plain_.filled || plain_.rho != rho || plain_.T != T) {
    residual_.pressureAlongDensity(rho, T, amountValues_.data(), plain_.P, plain_.dPdrho);
    plain_.filled = true;
    plain_.rho = rho;
    plain_.T = T;
  }
  return plain_.P;
}

// Where the pressure may be corrected, Base does the whole job. Otherwise precompute has to come
// before eos here, because eos reads the amounts, and through the density map the co-volume, of
// the current T and x.
template <class Energy, class Base>
void HelmholtzModel<Energy, Base>::calculatePressureEos_(const Vurex::Value& T, const Vector& x,
                                                         const Vurex::Value& sumx, int phaseType,
                                                         Vurex::Value& P) {
  if (!pressureNeverCorrected_) {
    Base::calculatePressureEos_(T, x, sumx, phaseType, P);
    return;
  }
  const char* self = pressureName_.c_str();
  Vurex::Utility::withCallerTrail(self, [&] {
    VUREX_TRACE(this->verbosity_, 3, self, "Entered with beta_ = " << this->beta_);
    precompute(T, x);
    P = eos(T, this->beta_, sumx);
    // Never corrected, the model's pressure is also the uncorrected one.
    this->Pcalc_ = P;
    VUREX_TRACE(this->verbosity_, 4, self, "P = " << P);
  });
}

// V = sumx / rho: dP/dV = -dP/drho rho^2 / sumx.
template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                                                const Vurex::Value& sumx) {
  const Vurex::Value rho = densityOf(T, beta, sumx);
  const Vurex::Value dPdrho(mapped(evaluated(T, rho.scalar()).dPdrho), units::molarEnthalpy);
  // The volume is that of all the amounts, hence the division by sumx: with dP/drho = 2, rho = 3
  // and sumx = 1 the result is -18.
  return -dPdrho * rho * rho / sumx;
}

template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                                                const Vurex::Value& sumx) {
  return Vurex::Value(mapped(evaluated(T, densityOf(T, beta, sumx).scalar()).dPdT),
                      helmholtz_detail::pressurePerKelvin);
}

// Forms the residuals at the given pressure from the parts at constant volume. Entropy gains R ln
// Z and enthalpy R T (Z - 1), with Z = P / (rho R T) taken from the P passed in, not from the
// model's own pressure. The molar results are then scaled by sumx.
template <class Energy, class Base>
void HelmholtzModel<Energy, Base>::calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                                                      const Vurex::Value& sumx) {
  const char* self = residualsName_.c_str();
  Vurex::Utility::withCallerTrail(self, [&] {
    VUREX_TRACE(this->verbosity_, 3, self, "Entered");
    const Vurex::Value& temperature = stateTemperature(T);
    const Scalar rho = stateDensity(temperature, sumx);
    const Results& r = evaluated(temperature, rho);
    const Scalar& t = temperature.scalar();
    const Scalar& p = P.scalar();
    const Scalar s = mapped(r.sVolume) + R * log(p / (rho * R * t));
    // p / rho - R t is R T (Z - 1) without forming Z, so it also holds at pressures where the
    // logarithm for the entropy does not.
    const Scalar h = mapped(r.hVolume) + p / rho - R * t;
    this->sResidual_ = sumx * Vurex::Value(s, units::molarEntropy);
    this->hResidual_ = sumx * Vurex::Value(h, units::molarEnthalpy);
    this->cpResidual_ = sumx * Vurex::Value(mapped(r.cpResidual), units::molarEntropy);
    VUREX_TRACE(this->verbosity_, 4, self,
                "rho = " << Vurex::Value(rho, units::molarDensity) << " this->sResidual_ = "
                         << this->sResidual_ << " this->hResidual_ = " << this->hResidual_);
  });
}

// Writes ln phi for each component from the entry of its fluid, so components naming the same
// fluid get the same value. The cheaper path for values alone is tried first, and the full
// evaluation follows if it declines.
template <class Energy, class Base>
void HelmholtzModel<Energy, Base>::preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T,
                                                       const Vector&, const Vurex::Value& sumx, int,
                                                       std::vector<Vurex::Value>& lnphi) {
  const char* self = fugacitiesName_.c_str();
  Vurex::Utility::withCallerTrail(self, [&] {
    VUREX_TRACE(this->verbosity_, 3, self, "Entered");
    const Vurex::Value& temperature = stateTemperature(T);
    const Scalar rho = stateDensity(temperature, sumx);
    if (getNumdir() == 0 && plainFugacitiesAt(P, temperature, rho, lnphi)) {
      VUREX_TRACE(this->verbosity_, 4, self, "Done");
      return;
    }
    const Results& r = withFugacities(temperature, rho);
    Scalar lnZ(0.0);
    // Here the kept entries lack the ln Z term, so it is taken from the pressure the phase is held
    // to. Elsewhere the entries already contain it and lnZ stays 0.
    if (r.lnZAtHeldPressure) lnZ = log(P.scalar() / (rho * R * temperature.scalar()));
    // Both sizes bound the loop: a shorter lnphi is not overrun, and entries past the last
    // component keep their values.
    for (std::size_t c = 0; c < positionOf_.size() && c < lnphi.size(); ++c) {
      const Scalar own = mapped(r.lnphi[static_cast<std::size_t>(positionOf_[c])]);
      lnphi[c] = Vurex::Value(r.lnZAtHeldPressure ? own - lnZ : own, units::adimensional);
    }
    VUREX_TRACE(this->verbosity_, 4, self, "Done");
  });
}

// Values alone, where the model gives ln phi's without the whole evaluation.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::plainFugacitiesAt(const Vurex::Value& P, const Vurex::Value& T,
                                                     const Scalar& rho,
                                                     std::vector<Vurex::Value>& lnphi) {
  // Returning false leaves lnphi untouched, here and below, so the caller can go on to the full
  // evaluation.
  if constexpr (!Residual::givesPlainFugacities) return false;
  std::array<double, NC> values{};
  bool heldLnZ = false;
  const double modelP = plainPressureAt(rho.value(), T.value());
  if (!residual_.plainFugacities(rho.value(), T.value(), amountValues_.data(), modelP, values,
                                 heldLnZ))
    return false;
  // ln Z is subtracted only when the model reports that its values leave it out; subtracting it in
  // the other case would count it twice.
  const double lnZ = heldLnZ ? std::log(P.value() / (rho.value() * R * T.value())) : 0.0;
  for (std::size_t c = 0; c < positionOf_.size() && c < lnphi.size(); ++c)
    lnphi[c] =
        Vurex::Value(values[static_cast<std::size_t>(positionOf_[c])] - lnZ, units::adimensional);
  return true;
}

// Adds ln phi to the slot that evaluated has just selected. The evaluation has to come first,
// since ln phi is built on its results, and lastSlot_ gives the writable slot behind the const
// reference.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::withFugacities(const Vurex::Value& T, const Scalar& rho)
    -> const Results& {
  evaluated(T, rho);
  Slot& slot = slots_[static_cast<std::size_t>(lastSlot_)];
  if (!slot.results.fugacitiesFilled) {
    // Only the derivative columns of the moving amounts are filled, which is enough for mapped.
    // everyColumn is cleared so that fugacityPartials, which needs them all, fills them again.
    residual_.addFugacities(slot.key[0], slot.key[1], slot.key.data() + 2, slot.results,
                            &movingColumns_);
    slot.everyColumn = false;
  }
  return slot.results;
}

// The kept energy A is that of one mole, so the total is sumx A; helmholtzT and helmholtzT2 scale
// their derivatives the same way.
template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::helmholtz(const Vurex::Value& sumx,
                                                     const Vurex::Value& T,
                                                     const Vurex::Value& beta) {
  const Results& r = evaluated(T, densityOf(T, beta, sumx).scalar());
  return sumx * Vurex::Value(mapped(r.reduced), units::adimensional);
}

template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::helmholtzT(const Vurex::Value& sumx,
                                                      const Vurex::Value& T,
                                                      const Vurex::Value& beta) {
  const Results& r = evaluated(T, densityOf(T, beta, sumx).scalar());
  return sumx * Vurex::Value(mapped(r.byTemperature), units::perKelvin);
}

template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::helmholtzT2(const Vurex::Value& sumx,
                                                       const Vurex::Value& T,
                                                       const Vurex::Value& beta) {
  const Results& r = evaluated(T, densityOf(T, beta, sumx).scalar());
  const Slot& slot = slots_[static_cast<std::size_t>(lastSlot_)];
  // The second derivative by T is not part of the kept results and is computed on each call. It
  // takes its state from the slot's key, so it matches the results found there, and carries a
  // gradient only if they do.
  const Gradient aTT =
      residual_.curvature(slot.key[0], slot.key[1], slot.key.data() + 2, r.gradients);
  return sumx * Vurex::Value(mapped(aTT), units::perKelvin2);
}

// Gives d(n A)/dn_i at constant T and volume, which is ln phi_i + ln Z. It is read off the kept ln
// phi where its Z is the model's own, and asked of the residual directly where it is not.
template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::helmholtzi(const Vurex::Value& sumx,
                                                      const Vurex::Value& T,
                                                      const Vurex::Value& beta, int i) {
  const std::size_t position = static_cast<std::size_t>(positionOf_[static_cast<std::size_t>(i)]);
  if constexpr (helmholtz_detail::reportsItsOwnPressure<Energy>()) {
    // ln phi's Z is that of the reported pressure, which need not be the
    // model's 1 + rho A_rho: the terms without ln Z.
    const Results& r = evaluated(T, densityOf(T, beta, sumx).scalar());
    const Slot& slot = slots_[static_cast<std::size_t>(lastSlot_)];
    return Vurex::Value(mapped(residual_.amountDerivativesOfTotal(
                            slot.key[0], slot.key[1], slot.key.data() + 2, r)[position]),
                        units::adimensional);
  } else {
    const Results& r = withFugacities(T, densityOf(T, beta, sumx).scalar());
    Scalar own = mapped(r.lnphi[position]);
    // densityTerm is rho A_rho = Z - 1, so this puts back the ln Z that ln phi had subtracted: a
    // densityTerm of -0.2 adds ln 0.8, about -0.223. Entries held without ln Z need nothing added.
    if (!r.lnZAtHeldPressure) own += log(1.0 + mapped(r.densityTerm));
    return Vurex::Value(own, units::adimensional);
  }
}

// ---- dense form -------------------------------------------------------------------------

template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::denseFormHolds(double T) const {
  // The dense partials have a fixed number of component places, so a larger mixture cannot use
  // them. The dense methods return false in that case, before evaluating anything.
  if (NCOMPONENTS > Base::partialComponents || !densityMapHoldsAt(T)) return false;
  for (int position : positionOf_)
    if (position < 0) return false;
  return true;
}

// The sum of the x_i as a dense number: the value is the one passed in, and its partial by each
// x_i, from direction 2 on, is 1. T and beta do not move it.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::amountSum(double sumx) -> DenseNumber {
  DenseNumber s(sumx);
  for (int i = 0; i < NCOMPONENTS; ++i)
    s[2 + i] = 1.0;
  return s;
}

// ---- the density map: Base's co-volume, rho = sumx beta / B ------------------------------

template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::densityOf(const Vurex::Value&, const Vurex::Value& beta,
                                                     const Vurex::Value& sumx) {
  return this->rho_(beta, sumx);
}

// The density is linear in beta, so its slope does not depend on beta and the parameter list
// leaves it out. A model that overrides one method of the density map has to keep the others
// consistent with it.
template <class Energy, class Base>
Vurex::Value HelmholtzModel<Energy, Base>::densityPerBeta(const Vurex::Value&,
                                                          const Vurex::Value& sumx) {
  return sumx / this->B_;
}

// The same map for sumx 1, as bare numbers: beta = 0.5 and B = 0.05 give rho = 10 and perBeta =
// 20.
template <class Energy, class Base>
void HelmholtzModel<Energy, Base>::plainDensity(double, double beta, double& rho,
                                                double& perBeta) const {
  const double B = this->B_.value();
  rho = beta / B;
  perBeta = 1.0 / B;
}

// The division carries the co-volume's own partials, so the slope by beta also moves with T and
// the x_i through B.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::denseDensityPerBeta(double, double sumx) const -> DenseNumber {
  return amountSum(sumx) / Vurex::widened<DenseNumber>(this->coVolumePartials());
}

// The value as rho_ forms it, (s beta) / B: a dual number divides by
// multiplying with the inverse, and GERG-2004 is evaluated at this value.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::denseDensity(double, double beta, double sumx) const
    -> DenseNumber {
  const StatePartials B = this->coVolumePartials();
  DenseNumber rho = amountSum(sumx);
  rho *= DenseNumber::variable(beta, 1);
  // The plain quotient is taken before the dual division and put back after it, while the partials
  // stay those of the division. The value serves as a slot key, where a difference in the last bit
  // would cost a new evaluation.
  const double value = rho.value() / B.value();
  rho /= Vurex::widened<DenseNumber>(B);
  rho.value() = value;
  return rho;
}

// The dense form keeps references to r and rho, not copies, so both have to outlive it, and the
// slot behind r must not be refilled while it is in use.
template <class Energy, class Base>
auto HelmholtzModel<Energy, Base>::denseForm(const Results& r, const DenseNumber& rho) const
    -> Dense {
  return Dense(r, rho, positionOf_.data(), static_cast<int>(positionOf_.size()));
}

// Always asks for gradients, whatever the solver directions are, because the partials are made
// from them. The sum of the amounts is the one precompute stored.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::pressurePartials(double T, double beta, StatePartials& P) {
  if (!denseFormHolds(T)) return false;
  const DenseNumber rho = denseDensity(T, beta, sumOfAmounts_);
  P = this->narrowed(denseForm(slotAt(rho.value(), T, true).results, rho).pressure(), -1, -1).value;
  return true;
}

// As dpdbeta: dP/drho drho/dbeta.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::slopePartials(double T, double beta, StatePartials& slope) {
  // A pressure that is never corrected has no use for its slope or for critical partials, so both
  // are declined here and in criticalPartials.
  if (pressureNeverCorrected_ || !denseFormHolds(T)) return false;
  const double sumx = sumOfAmounts_;
  const DenseNumber rho = denseDensity(T, beta, sumx);
  const Dense dense = denseForm(slotAt(rho.value(), T, true).results, rho);
  slope = this->narrowed(dense.slope(denseDensityPerBeta(T, sumx)), -1, -1).value;
  return true;
}

template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::criticalPartials(double sumx, CriticalPartials& c) {
  return !pressureNeverCorrected_ && Base::criticalPartials(sumx, c);
}

// Without a correction the pressure follows from T, beta and the amounts alone, so its partials by
// a held pressure and by the sum are 0.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::correctedPressurePartials(double T, double beta, double sumx,
                                                             int phaseType, ResultPartials& P) {
  if (!pressureNeverCorrected_) return Base::correctedPressurePartials(T, beta, sumx, phaseType, P);
  StatePartials p;
  if (!pressurePartials(T, beta, p)) return false;
  P.value = p;
  P.byPressure = 0.0;
  P.bySum = 0.0;
  return true;
}

// Gives ln phi with partials for every component, sharing the slot with the solver's path. On
// false f is left unwritten.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::fugacityPartials(double P, double T, double beta, double sumx,
                                                    int, FugacityPartials& f) {
  if (!denseFormHolds(T)) return false;
  const DenseNumber rho = denseDensity(T, beta, sumx);
  Slot& slot = slotAt(rho.value(), T, true);
  // ln phi may be present with the moving amounts' columns only, as withFugacities leaves it. The
  // dense form reads every column, so it is then filled again without a column list.
  if (!slot.results.fugacitiesFilled || !slot.everyColumn) {
    residual_.addFugacities(slot.key[0], slot.key[1], slot.key.data() + 2, slot.results);
    slot.everyColumn = true;
  }
  const Dense dense = denseForm(slot.results, rho);
  const DenseNumber lnZ = dense.heldLnZ(P, T, byPressure);
  f.lnphi.resize(positionOf_.size());
  f.byPressure = 0.0;
  for (std::size_t c = 0; c < positionOf_.size(); ++c) {
    const ResultPartials q = this->narrowed(dense.lnphi(static_cast<int>(c), lnZ), byPressure, -1);
    f.lnphi[c] = q.value;
    // The held pressure enters only through ln Z, which is the same for all components, so each
    // pass stores the same number: -1/P where ln Z is held, such as -5e-6 at 2e5 Pa, and 0
    // elsewhere.
    f.byPressure = q.byPressure;
  }
  f.bySum = 0.0;
  return true;
}

// Delivers the energy and its derivatives together from a single slot. Only the second derivative
// by T needs a further evaluation, made at the slot's own key so that all five results belong to
// one state.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::denseEnergyPartials(double T, double beta, EnergyPartials& e) {
  if (!denseFormHolds(T)) return false;
  const double sumx = sumOfAmounts_;
  const DenseNumber rho = denseDensity(T, beta, sumx);
  const Slot& slot = slotAt(rho.value(), T, true);
  const Results& r = slot.results;
  const Gradient aTT = residual_.curvature(slot.key[0], slot.key[1], slot.key.data() + 2);
  const typename Dense::Helmholtz dense = denseForm(r, rho).helmholtz(aTT, amountSum(sumx));
  // None of these results depends on a held pressure, so no direction is named for it.
  const auto narrow = [&](const DenseNumber& y) { return this->narrowed(y, -1, -1).value; };
  e.a = narrow(dense.a);
  e.aT = narrow(dense.aT);
  e.aTT = narrow(dense.aTT);
  e.dPdT = narrow(dense.dPdT);
  e.dPdV = narrow(dense.dPdV);
  return true;
}

// The dense counterpart of helmholtzi, for all components at once. The derivatives are formed once
// per fluid, and each component then picks the entry at its position.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::denseAmountPartials(double T, double beta,
                                                       std::vector<StatePartials>& ai) {
  if (!denseFormHolds(T)) return false;
  const DenseNumber rho = denseDensity(T, beta, sumOfAmounts_);
  const Slot& slot = slotAt(rho.value(), T, true);
  const auto totals = residual_.amountDerivativesOfTotal(slot.key[0], slot.key[1],
                                                         slot.key.data() + 2, slot.results);
  const Dense dense = denseForm(slot.results, rho);
  // Sized to the full component count and zeroed first, so entries beyond the mapped components
  // are 0 instead of left over from an earlier call.
  ai.assign(static_cast<std::size_t>(NCOMPONENTS), StatePartials(0.0));
  for (std::size_t c = 0; c < positionOf_.size(); ++c)
    ai[c] = this->narrowed(dense.amount(static_cast<int>(c), totals), -1, -1).value;
  return true;
}

// The residual part as calculateResiduals forms it, then the ideal gas's
// where Base has one.
template <class Energy, class Base>
bool HelmholtzModel<Energy, Base>::caloricPartials(Caloric which, double P, double T, double beta,
                                                   double sumx, const std::vector<double>& x,
                                                   ResultPartials& q) {
  if (!denseFormHolds(T)) return false;
  const DenseNumber rho = denseDensity(T, beta, sumx);
  const Dense dense = denseForm(slotAt(rho.value(), T, true).results, rho);
  const DenseNumber t = DenseNumber::variable(T, 0);
  // P is an independent direction here, not a function of rho: the molar residual enthalpy, for
  // instance, has the partial 1 / rho by it through the term p / rho.
  const DenseNumber p = DenseNumber::variable(P, byPressure);
  const DenseNumber molar =
      which == Caloric::enthalpy ? dense.residualEnthalpy(p, t) : dense.residualEntropy(p, t);
  // Multiplying by the dense sum turns the molar value into the total and adds the molar value
  // itself to the partial by each x_i, as the product rule asks.
  q = this->narrowed(amountSum(sumx) * molar, byPressure, -1);
  // The test is made at compile time, so a Base without an ideal-gas part still compiles and q
  // keeps the residual part alone. The amounts x are used only here.
  if constexpr (requires { this->addIdealGasPartials(which, T, P, x, q); })
    this->addIdealGasPartials(which, T, P, x, q);
  return true;
}

} // namespace Phase

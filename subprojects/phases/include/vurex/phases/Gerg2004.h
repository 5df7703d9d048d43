#pragma once
// Phase::Gerg2004: the property model of the "PhaseGerg2004" phases, a
// GERG-2004 phase. Its equation-of-state interface answers from the GERG-2004
// residual Helmholtz energy (Gerg2004Residual) with GERG-2004's gas constant
// 8314.472 J/(kmol K): the pressure at a density and its derivatives by
// density and temperature, the residual enthalpy, entropy and heat capacity
// (added to the components' ideal-gas values, for a liquid as for a vapour,
// as in the cubic models) and ln phi. Transport stays that of the ideal model.
//
// The flash's density unknown is the reduced density beta of the
// Kwong-Redlich-Soave model the class derives from: the molar density is
// sumx beta / B with the cubic's co-volume B. The cubic supplies the start
// (estimate), the bounds, the critical reduced density and the
// pseudo-critical temperature that the pressure correction of the interface
// uses; every pressure and slope is GERG-2004's.
//
// Cost: one evaluation per state (T, rho and the fluid amounts), kept for the
// state of beta() and for one other (the interface also asks for the
// pressure at the critical reduced density); ln phi is added to it when
// asked, with its derivatives by the amounts that move along some direction
// since the last precompute alone. Each result is then handed to the
// solver's scalar by the chain rule over the derivatives its inputs carry;
// without solver directions only the values are formed. The dense form
// evaluates with the gradients by every amount (ln phi's too) in the same
// two kept states.
//
// Components are matched to GERG-2004 fluids by name when the model is built:
// the fluid's name ("methane" ... "argon") or its formula where that is
// unambiguous ("CH4", "N2", "CO2", "C2H6", "C3H8", "H2", "O2", "CO", "H2O",
// "He", "Ar"), exactly; two components naming one fluid add up. A component
// that names no fluid is refused by precompute (ErrorRunTime "component <name>
// is not a GERG-2004 fluid").
//
// The component list must not change while the model exists.

#include "vurex/phases/Eos.h"
#include "vurex/phases/Gerg2004Residual.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/value/Value.h"

#include <array>
#include <string>
#include <vector>

namespace Phase {

class Gerg2004 : public Eos<EosCubic::KwongRedlichSoave> {
 public:
  Gerg2004();
  ~Gerg2004() override;

  // The GERG-2004 fluid of component i of the list, or -1.
  int fluidOf(int component) const { return fluidOf_[static_cast<std::size_t>(component)]; }

  // --- the equation-of-state interface ------------------------------------------
  // The cubic's precompute, and the fluid amounts of x for GERG-2004.
  void precompute(const Vurex::Value& T, const Vector& x) override;
  // Pressure [Pa] at the molar density of beta.
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                   const Vurex::Value& sumx) override;
  // dP/dbeta [Pa], dP/dV of the amounts' volume [Pa kmol/m3], dP/dT [Pa/K].
  Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                       const Vurex::Value& sumx) override;
  // GERG-2004's pressure [Pa] and dP/dbeta [Pa] at T [K] and beta, values
  // only, for the amounts and co-volume of the last precompute (sumx 1).
  bool plainPressure(double T, double beta, double& P, double& slope) override;
  bool plainPressureRisesAbovePseudoCritical() const override { return false; }
  // Nor are the cubic's plain ln phi this model's, nor its plain preparation
  // (without the fluid amounts) this model's precompute.
  bool plainFugacities(double, double, double, double*) override { return false; }
  bool preparePlain(const Vurex::Value&, const std::vector<double>&) override { return false; }
  // The dense form of eos, dpdbeta, preparefugacity_eos and calculate_H_ /
  // calculate_S_ (after calculateResiduals): GERG-2004's gradients by rho, T
  // and the fluid amounts chained to T, beta and the x_i through
  // rho = sumx beta / B, sumx the sum of the x_i (so bySum is 0; without a
  // sumx argument, that of the amounts of the last precompute). ln phi does
  // not depend on P. The correction reads the cubic's betac, co-volume and
  // Tcm, whose partials are the cubic's (criticalPartials).
  bool pressurePartials(double T, double beta, StatePartials& P) override;
  bool slopePartials(double T, double beta, StatePartials& slope) override;
  bool fugacityPartials(double P, double T, double beta, double sumx, int phaseType,
                        FugacityPartials& f) override;
  bool caloricPartials(Caloric which, double P, double T, double beta, double sumx,
                       const std::vector<double>& x, ResultPartials& q) override;
  // The cubic's helmholtz and its derivatives are not this model's: no
  // dense form of them.
  bool energyPartials(double, double, EnergyPartials&) override { return false; }
  bool amountPartials(double, double, std::vector<StatePartials>&) override { return false; }
  Vurex::Value dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  Vurex::Value dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  // sResidual_, hResidual_, cpResidual_ at beta_ (sumx times the molar
  // values); P [Pa] enters through Z = P / (rho R T) as in the cubic models.
  void calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                          const Vurex::Value& sumx) override;
  // ln phi of every component at beta_, Z that of GERG-2004's own pressure.
  void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx, int phaseType,
                           std::vector<Vurex::Value>& lnphi) override;

 private:
  using Results = Gerg2004Residual::Results;
  using Gradient = Gerg2004Residual::Gradient;

  struct Slot;
  // The evaluation at (T, rho) and the amounts of the last precompute.
  const Results& evaluated(const Vurex::Value& T, const Vurex::Value& rho);
  // The kept (or a new) evaluation at (rho, T) for the amounts of the last
  // precompute, with or without gradients; it becomes the last slot.
  Slot& slotAt(double rho, double T, bool gradients);

  // The dense form's numbers: the partials' directions and P beside them.
  static constexpr int byPressure = StatePartials::directions;
  using DenseNumber = Vurex::Dual<double, byPressure + 1>;
  // Whether the dense form holds the component list.
  bool denseFormHolds() const;
  // sumx as the sum of the x_i, and rho = sumx beta / B.
  static DenseNumber amountSum(double sumx);
  DenseNumber denseDensity(double beta, double sumx) const;
  // A result's gradient by (rho, T, amounts) chained onto the dense
  // directions through rho.
  DenseNumber chained(const Gradient& g, const DenseNumber& rho) const;
  // A result as a value carrying the derivatives of rho, T and the amounts
  // along the solver's directions.
  GenericActive<double> mapped(const Gradient& g) const;

  struct Slot {
    std::array<double, Gerg2004Residual::maxSize> key{};
    bool filled = false;
    // ln phi's gradients by every amount, not only the moving ones.
    bool everyColumn = false;
    Results results;
  };

  std::vector<int> fluidOf_;    // per component: fluid index or -1
  std::vector<int> positionOf_; // per component: position in the mixture or -1
  Gerg2004Residual residual_;   // over the fluids the components name
  std::array<GenericActive<double>, Gerg2004Residual::NC> amounts_; // by position
  double sumOfAmounts_ = 0.0; // of the last precompute, in the list's order
  // Derivative parts of rho and T of the last evaluation and of the moving
  // amounts of the last precompute.
  std::array<GenericActive<double>, Gerg2004Residual::maxSize> inputs_;
  // The inputs that carry a derivative (carried_ of them): their positions
  // among rho, T and the amounts, and pointers to them; the amounts' since
  // the last precompute (moving_ of them).
  int carried_ = 0;
  int moving_ = 0;
  std::array<int, Gerg2004Residual::NC> movingAmounts_{};
  Gerg2004Residual::Columns movingColumns_{}; // by position: the amount moves
  std::array<int, Gerg2004Residual::maxSize> carriedInputs_{};
  std::array<const GenericActive<double>*, Gerg2004Residual::maxSize> inputPointers_{};
  std::array<Slot, 2> slots_;
  int lastSlot_ = 0;
};

} // namespace Phase

template <>
struct PhaseGenericNames<Phase::Gerg2004> {
  static constexpr const char* typeName = "PhaseGerg2004";
  static constexpr const char* className = "PhaseGeneric<class Phase::Gerg2004>";
};

extern template class PhaseGeneric<Phase::Gerg2004>;

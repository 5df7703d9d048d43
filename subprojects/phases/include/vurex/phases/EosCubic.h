#pragma once
// Cubic equations of state on the equation-of-state contract.
//
// Phase::EosCubic::Interface implements Phase::EosInterface once for every
// cubic from its residual Helmholtz energy (CubicHelmholtz.h), the one place
// where the model is written. A model supplies only its constants: Omega_a,
// Omega_b, the critical reduced density, the volume shifts d1, d2 of the
// attraction denominator (v + d1 b)(v + d2 b), and the slope m(omega) of its
// temperature function (0 where a does not depend on T). Per component
//   a_i = Omega_a R^2 Tc^2 / Pc (1 + m (1 - sqrt(T / Tc)))^2,  b_i = Omega_b R Tc / Pc.
//
// Variables. The amounts x_i of the composition vector enter the energy only
// through four mixing sums, linear in them (n = sum x, B = sum_i x_i b_i and
// the two sums of sqrt(a_i), CubicHelmholtz.h). The model's own variables are
// therefore T, the reduced density beta and these four sums, whatever the
// number of components; V = B / beta is the volume of the amounts. Every
// result is evaluated in plain doubles on dual numbers over these six
// variables, V built from beta and B inside the evaluation, and handed to the
// solver scalar by chainRule with the derivatives that T, beta and the sums
// carry along the solver's directions (the sums' own are those of the x_i,
// through chainRule at precompute). The energy is taken at constant V where
// the contract asks for it (helmholtz and its T and amount derivatives, P and
// its V and T slopes). d(A_res / R T)/dx_i is the energy's derivative by each
// sum times that sum's derivative by x_i (the sums of a unit amount of i).
// The residual properties and ln phi belong to the amounts in x: s times the
// molar values.
//
// Derivative orders: each evaluation carries the gradient by the six
// variables (none while no solver direction is in force) and, on top of it,
// only the levels its results need: one level over V for the pressure; a
// hyper-dual level over (T, V) for the energy with its first and second T
// and V derivatives (dP/dV, dP/dT, the residual properties), which keeps
// each of them once where two nested levels would compute the first
// derivatives and the mixed one twice; one level over the sums for ln phi. The last two states
// (beta_ and the critical reduced density of the pressure correction) are kept, each until the next
// precompute.
//
// A component whose fraction is exactly 0 enters the sums like any other, so
// the derivatives along it are exact; only one whose constants are not finite
// (a missing critical point or acentric factor) is left out at fraction 0.
//
// State: precompute (T, x) must run before the pressure, density, Helmholtz
// and fugacity operations for the same x; it keeps the sums of x with their
// derivatives. A precompute for the same T and x (values and derivatives
// alike), as the phase's pressure repeats its prepare, keeps everything in
// force, the evaluated states included.

#include "vurex/phases/CubicHelmholtz.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/value/Dual.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Phase::EosCubic {

class Interface : public virtual Diagnostic, public virtual EosInterface {
 public:
  // --- construction ---------------------------------------------------------------
  // The model constants Omega_a, Omega_b, the critical reduced density and the
  // volume shifts d1, d2; the bounds become 1.2 betac (vapour) and 0.8 betac
  // (liquid). The per-component vectors take the size of the component list
  // at the first precompute; the list must not change afterwards.
  Interface(double omegaA, double omegaB, double betaCritical, double d1, double d2);
  ~Interface() override;

  // --- model constants ------------------------------------------------------------
  // Slope m of the temperature function of a from the acentric factor omega.
  virtual Vurex::Value alphaSlope(const Vurex::Value& omega) = 0;
  // a_i [Pa*m6/kmol2] at T [K] and b_i [m3/kmol] of component i.
  Vurex::Value a(int i, const Vurex::Value& T);
  Vurex::Value b(int i);

  // --- the equation-of-state contract ---------------------------------------------
  const Vurex::Value& betac(const Vurex::Value& sumx) override;
  void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                int phaseType) override;
  void precompute(const Vurex::Value& T, const Vector& x) override;
  // precompute (T, x) for amounts x (one per component) as plain numbers,
  // the model left as precompute leaves it for amounts of those values
  // without derivatives; false, nothing done, while solver directions are
  // in force.
  bool precomputePlain(const Vurex::Value& T, const std::vector<double>& x);
  Vurex::Value rho_(const Vurex::Value& beta, const Vurex::Value& s) override;
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                   const Vurex::Value& sumx) override;
  Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                       const Vurex::Value& sumx) override;
  bool plainPressure(double T, double beta, double& P, double& slope) override;
  // The roots of the cubic in the compressibility factor, for a model whose
  // pressure is the cubic's (plainPressureRisesAbovePseudoCritical: one
  // built on it with a pressure of its own says false and gets none).
  bool plainPressureRoots(double T, double P, PressureRoots& roots) override;
  // Above Tcm, the critical temperature of the cubic with the mixture's a
  // and b, its isotherm has no loop. A model built on a cubic whose
  // pressure is its own (PC-SAFT, GERG-2004) says false.
  bool plainPressureRisesAbovePseudoCritical() const override { return true; }
  // A cubic of the same type made with the same constants: its pure
  // constants follow from the one component list. A model built on the
  // cubic with a pressure of its own has more constants and is only itself.
  bool sameEquationAs(const EosInterface& other) const override;
  const Interface* cubic() const override { return this; }
  bool pressurePartials(double T, double beta, StatePartials& P) override;
  bool slopePartials(double T, double beta, StatePartials& slope) override;
  bool criticalPartials(double sumx, CriticalPartials& c) override;
  bool energyPartials(double T, double beta, EnergyPartials& e) override;
  bool amountPartials(double T, double beta, std::vector<StatePartials>& ai) override;
  bool fugacityPartials(double P, double T, double beta, double sumx, int phaseType,
                        FugacityPartials& f) override;
  Vurex::Value dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  Vurex::Value dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  // a and b of the mixture read as the critical values of one component.
  Vurex::Value Tcm(const Vurex::Value& sumx) override;
  double pseudoCriticalTemperature() override;
  void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx, int phaseType,
                           std::vector<Vurex::Value>& lnphi) override;
  // ln phi of every component into lnphi as eos at beta_ and then
  // preparefugacity_eos give it without solver directions, on plain numbers
  // (the model's stored results untouched); false while directions are in
  // force.
  bool plainLnPhi(double P, double T, double sumx, int phaseType, double* lnphi);
  // The residual parts as the contract forms them, read from the last call
  // where P, T, sumx and beta_ (values, units and derivatives) and the
  // amounts of the precompute are the same: a phase's properties ask for
  // them again at the state of the flash's last evaluation.
  void calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                          const Vurex::Value& sumx) override;
  Vurex::Value helmholtz(const Vurex::Value& sumx, const Vurex::Value& T,
                         const Vurex::Value& beta) override;
  Vurex::Value helmholtzi(const Vurex::Value& sumx, const Vurex::Value& T, const Vurex::Value& beta,
                          int i) override;
  Vurex::Value helmholtzT(const Vurex::Value& sumx, const Vurex::Value& T,
                          const Vurex::Value& beta) override;
  Vurex::Value helmholtzT2(const Vurex::Value& sumx, const Vurex::Value& T,
                           const Vurex::Value& beta) override;

  // The residual enthalpy [J/kmol] or entropy [J/(kmol*K)] that
  // calculateResiduals (P, T, sumx) gives at beta, with its partials; false
  // where the list is too long.
  bool residualPartials(Caloric which, double P, double T, double beta, double sumx,
                        ResultPartials& q);

  // --- results of precompute ------------------------------------------------------
  // The co-volume of the amounts, sum_i x_i b_i [m3/kmol].
  const Vurex::Value& B() const { return B_; }

 protected:
  double Omega_a_;
  double Omega_b_;
  Vurex::Value B_; // m3/kmol
  // The co-volume B of the amounts of the last precompute, with its partials.
  StatePartials coVolumePartials() const;
  // The pseudo-critical temperature [K] at T [K] of the amounts of the
  // first `count` components (the others' 0), on plain numbers; the
  // precompute's sums stay as they are (a precompute after a change of the
  // component list forms them again).
  double plainPseudoCriticalTemperature(double T, const double* amounts, int count);

 private:
  // The model's variables: T, beta and the four mixing sums of the amounts.
  static constexpr int variables = 6;
  // A result of the model: its value and its partial derivatives by the
  // model's variables.
  struct Partials {
    double value = 0.0;
    std::array<double, variables> gradient{};
  };
  // The results a state holds: the pressure; the energy with its T and V
  // derivatives (and the pressure); its derivatives by the mixing sums; the
  // pressure and those derivatives, formed together.
  enum class Depth { pressure, volume, sums, pressureAndSums };
  // The results at one (T, beta) for the amounts of the last precompute.
  struct State {
    bool filled = false;
    bool withGradient = false; // evaluated while solver directions were in force
    bool pressure = false, volume = false, sums = false;
    double T = 0.0;
    double beta = 0.0;
    Partials P;
    Partials helmholtz, helmholtzT, helmholtzT2; // A_res / (R T) and its T derivatives
    Partials dPdT, dPdV, dPdbeta;
    std::array<Partials, 4> bySum; // d(A_res / R T) / d(n, B, constantPart, rootPart)
  };

  // The state at (T, beta) with the results of `depth`, evaluated on first use.
  const State& stateAt(const Vurex::Value& T, const Vurex::Value& beta, Depth depth);
  const State& stateAt(double T, double beta, Depth depth);
  template <int K>
  void evaluatePressure(State& state);
  template <int K>
  void evaluateVolumeDerivatives(State& state);
  template <int K, bool withPressure = false>
  void evaluateSumDerivatives(State& state);
  template <int K>
  void evaluatePseudoCritical(Partials& Tcm);
  // d(A_res / R T)/dx_i at a state with the sum derivatives.
  const Partials& amountDerivative(const State& state, int i);
  // Its value alone, as amountDerivative forms it.
  double amountDerivativeValue(const State& state, int i) const;
  // The model's variables at a state, and the volume they give.
  template <int K>
  struct Variables {
    Vurex::Dual<double, K> T;
    Vurex::Dual<double, K> beta;
    CubicAmountSums<Vurex::Dual<double, K>> sums;
    Vurex::Dual<double, K> V;
  };
  template <int K>
  Variables<K> variablesAt(const State& state) const;
  template <int K>
  CubicAmountSums<Vurex::Dual<double, K>> sumVariables() const;
  // A result's partials by T, beta and the x_i (through the sums).
  StatePartials toStatePartials(const Partials& p) const;
  // The state at (T, beta) with the gradient of every model variable and the
  // results of `depth`, for the dense partials; nullptr where the list is
  // too long. Kept apart from the solver's states until the next
  // precompute: the pressure and the sums in one, the volume derivatives
  // (whose pressure is formed another way) in the other, so that each
  // result is the one its own evaluation gives.
  const State* denseStateAt(double T, double beta, Depth depth);
  // A result as a solver value with the derivatives of T, beta and the x_i.
  Vurex::Value toValue(const Partials& p, const Vurex::Value& T, const Vurex::Value& beta,
                       InternedUnits units);

  CubicConstants constants_;
  // The revision of the component list the pure constants were computed
  // for: they are recomputed, with whether each is usable (finite, Tc > 0),
  // only when the list changes, so that a state reads no component.
  std::uint64_t revisionOfPure_ = std::numeric_limits<std::uint64_t>::max();
  std::vector<char> pureUsable_;
  bool everyPureUsable_ = false;
  // Whether constants_.inUse lists every component for the present pure
  // constants (formed while every one is usable).
  bool inUseIsEveryComponent_ = false;
  // The mixing sums of the last precompute: values, and as solver values
  // with the derivatives of the x_i.
  std::array<double, 4> sums_{};
  std::array<GenericActive<double>, 4> sumScalars_;
  // Per component, the mixing sums of a unit amount: d(sums) / dx_i.
  std::vector<std::array<double, 4>> sumsPerAmount_;
  std::vector<int> inUseOfSumsPerAmount_; // the components in use they were formed for
  Vurex::Value T_;                        // of the last precompute
  // The inputs of the last precompute, which a repeated one with the same
  // values and derivatives leaves in force.
  bool precomputed_ = false;
  int directionsOfPrecompute_ = 0;
  std::vector<GenericActive<double>> xOfPrecompute_;
  // Those of a precompute on plain numbers, in place of xOfPrecompute_
  // while precomputeInputsPlain_.
  std::vector<double> plainXOfPrecompute_;
  bool precomputeInputsPlain_ = false;
  bool samePrecomputeInputs(const Vurex::Value& T, const Vector& x) const;
  bool samePlainPrecomputeInputs(const Vurex::Value& T, const std::vector<double>& x) const;
  void keepPrecomputeInputs(const Vector& x);
  // The pure constants where the component list changed, the components in
  // use and the mixing sums of the amounts (one per component).
  void formSums(bool constantsChanged, const double* amounts);
  // Each component's constants, for the component list's revision: those
  // the thread formed for it and this model where it did.
  void formPureConstants();
  void formPureConstantsOfComponents();
  // The components whose amount enters the sums: those with usable
  // constants and any with an amount (those past `count` have none).
  void componentsInUse(const double* amounts, int count, std::vector<int>& inUse) const;
  std::vector<int> inUseOfPseudoCritical_; // scratch of plainPseudoCriticalTemperature
  // Tcm = Omega_b A / (Omega_a R B) [K] of the mixing sums at T [K], over
  // any number type.
  template <class Number>
  Number pseudoCriticalOfSums(const CubicAmountSums<Number>& sums, const Number& T) const {
    return cubicAttraction(sums, T) / sums.B * (Omega_b_ / (constants_.R * Omega_a_));
  }
  // The evaluated states, which a new precompute makes stale.
  void forgetStates();
  std::vector<double> amountValues_; // the amounts' values at precompute
  // The last two states the solver's evaluations asked for, and the two of
  // the dense partials. Each pair is made on its first use (the first
  // taken with the storage of a model that ended, if any): a model that
  // has not evaluated yet (a stream not flashed) holds no dense pair, and
  // one whose stream never takes the dense partials holds only the first.
  struct SolverStates {
    std::array<State, 2> states;
    int last = 0;
  };
  struct DenseStates {
    State pressureAndSums, volume;
  };
  std::unique_ptr<SolverStates> solverStates_;
  // The inputs of the residual parts last formed, which a new precompute
  // makes stale.
  struct ResidualInputs {
    bool kept = false;
    int directions = 0;
    Vurex::Value P, T, sumx, beta;
  };
  ResidualInputs residualInputs_;
  bool sameResidualInputs(const Vurex::Value& P, const Vurex::Value& T,
                          const Vurex::Value& sumx) const;
  std::unique_ptr<DenseStates> denseStates_;
  Partials pseudoCritical_; // of the last Tcm
  Partials lnphiPartials_;
  std::vector<const GenericActive<double>*> inputs_; // the x_i of precompute
  std::vector<double> sumPartials_;
  // The storage of the lists above and of the solver's states, taken at
  // construction from a model of this thread that ended (emptied: only its
  // capacity) and handed on at the end, so that the models of a fresh
  // stream allocate none of it.
  struct Storage;
  std::unique_ptr<Storage> storage_;
  void exchangeStorage();
  Vurex::Value lnphiCommon_;
  // Both residual parts of calculateResiduals on the partials' directions,
  // P (last but one) and sumx (last).
  template <class Number>
  bool residualProperties(double P, double T, double beta, double sumx, Number& h, Number& s);
};

class KwongPengRedlichRobinsonSoave : public Interface {
 public:
  using Interface::Interface;
  ~KwongPengRedlichRobinsonSoave() override;
};

} // namespace Phase::EosCubic

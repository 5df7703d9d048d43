#pragma once
// Shared pieces of the flash tests and the flash benchmark:
//   - FlashDouble<F>: a flash class F over a stand-in for the stream half of
//     FlashBase: an ideal gas of constant heat capacity, optionally with one
//     density unknown closed by a linear residual, and a record of the calls
//     the flash makes on its stream;
//   - the phase and stream types the single-phase stream tests create.

#include "StreamTestSupport.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/PengRobinson.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/streams/Flash.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/StreamOne.h"
#include "vurex/test/KernelComponents.h"

#include "vurex/test/UnitValues.h"
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace flashtest {

using Vurex::Value;
using FlashMode = Vurex::Utility::FlashMode;
using PhaseIndex = Vurex::Utility::PhaseIndex;
using PrModel = Phase::Eos<Phase::EosCubic::PengRobinson>;

inline Value perKmol(double h) {
  return Value(h, "J/kmol");
}
inline Value perKmolKelvin(double s) {
  return Value(s, "J/(kmol*K)");
}
inline Value kmolPerM3(double rho) {
  return Value(rho, "kmol/m3");
}

// ---- the stream double ----------------------------------------------------------------

// The stream half of FlashBase as an ideal gas with Cp = 30000 J/(kmol*K):
//   H = Cp (T - 298.15 K),  S = Cp ln(T / 298.15 K) - R ln(P / 101325 Pa),
//   rho = P / (R T),        P(rho) = rho R T.
// With `densityUnknown` it hands one reduced density to addUnknowns
// (bounds 0..1) and closes it with beta - P / (10 * 101325 Pa).
template <class F>
class FlashDouble : public F {
 public:
  explicit FlashDouble(bool densityUnknown = false) {
    typename F::Unknowns unknowns;
    typename F::Bounds lower;
    typename F::Bounds upper;
    if (densityUnknown) {
      unknowns.emplace_back(beta);
      lower.emplace_back(betaMin);
      upper.emplace_back(betaMax);
    }
    F::addUnknowns(std::move(unknowns), std::move(lower), std::move(upper));
  }

  // --- the stream half ----------------------------------------------------------------
  const Value& calculateTotalP(const Value& rho) override {
    askedRho.push_back(rho.value());
    totalP = rho * gasConstant * this->T_;
    return totalP;
  }
  const Value& calculateTotalRho() override {
    totalRho = this->P_ / (gasConstant * this->T_);
    return totalRho;
  }
  const Value& calculateTotalH() override {
    totalH = cp * (this->T_ - referenceTemperature);
    return totalH;
  }
  const Value& calculateTotalS() override {
    totalS =
        cp * log(this->T_ / referenceTemperature) - gasConstant * log(this->P_ / referencePressure);
    return totalS;
  }
  Value formationEnthalpy() override { return Value(formationH, "J/kmol"); }
  Value formationEntropy() override { return Value(formationS, "J/(kmol*K)"); }
  void prepare_residuals() override {
    ++prepares;
    this->prepare_Flash_residuals();
  }
  int calculateResidualsEos(std::vector<Value>& residuals, int offset) override {
    eosOffsets.push_back(offset);
    if (this->size() < 3 || this->unknownName(2) != "beta[0]") return 0;
    residuals[static_cast<std::size_t>(offset)] = beta - this->P_ / (10.0 * referencePressure);
    return 1;
  }
  void estimateEos(const Value& P, const Value& T) override {
    eosEstimates.emplace_back(P.value(), T.value());
  }
  int calculateResidualsEquilibrium(std::vector<Value>&, int offset) override {
    equilibriumOffsets.push_back(offset);
    return 0;
  }
  void estimateEquilibrium(const Value& P, const Value& T) override {
    equilibriumEstimates.emplace_back(P.value(), T.value());
    F::estimateEquilibrium(P, T);
  }

  // --- the flash's state, for the tests -----------------------------------------------
  Value& T() { return this->T_; }
  Value& Pflash() { return this->P_; }
  Value& Tset() { return this->Tset_; }
  Value& Pset() { return this->Pset_; }
  Value& Hset() { return this->Hset_; }
  Value& Sset() { return this->Sset_; }
  Value& rhoset() { return this->rhoset_; }
  int& mode() { return this->flashMode_; }
  bool zeroResiduals() const { return this->zero_residuals_; }
  Value& xSum() { return this->xSum_; }
  void pointAt(std::vector<Quantity>& x) { this->x_ = &x; }
  Value pressureResidual() { return this->calculateResidualsPressure(); }
  // FlashVl and below.
  Value& alfa() { return this->alfa_; }
  Value& alfaClipped() { return this->alfaClipped_; }
  std::vector<Value>& kVL() { return this->kVL_; }
  std::vector<Value>& xL() { return this->xL_; }
  std::vector<Value>& yV() { return this->yV_; }
  double alfamin() const { return this->alfamin_; }
  double alfamax() const { return this->alfamax_; }
  Value& den() { return this->den_; }
  Value& ySum() { return this->ySum_; }
  // FlashVlT and below.
  Value& alfaset() { return this->alfaset_; }

  // The residuals of the objective at the unknowns' present values.
  std::vector<Value> residualsNow() {
    std::vector<Value> residuals(this->size());
    this->calculateResiduals(residuals, 0);
    return residuals;
  }

  static constexpr double cpValue = 30000.0;
  const Value cp = Value(cpValue, "J/(kmol*K)");
  Value beta = Value(0.1);
  double betaMin = 0.0;
  double betaMax = 1.0;
  double formationH = 0.0; // J/kmol
  double formationS = 0.0; // J/(kmol*K)
  Value totalP;
  Value totalRho;
  Value totalH;
  Value totalS;

  // --- record -------------------------------------------------------------------------
  int prepares = 0;
  std::vector<double> askedRho;
  std::vector<int> eosOffsets;
  std::vector<int> equilibriumOffsets;
  std::vector<std::pair<double, double>> eosEstimates;         // (P, T)
  std::vector<std::pair<double, double>> equilibriumEstimates; // (P, T)
};

// ---- phase and stream types -----------------------------------------------------------

// The phase and stream types of the single-phase stream tests: those of the
// libraries' registrations ("StreamOne" among them, so that a stream can be
// cloned from its current defaults) and the test-only ones.
inline void registerFlashTestTypes() {
  streamtest::registerTestTypes();
}

// A StreamOne over the phase type an alias would preset.
inline std::unique_ptr<StreamOne>
makeStreamOne(const std::string& phaseType, const std::string& tag = "S1", Node* root = nullptr) {
  Defaults defaults(tag, "single-phase stream");
  defaults.setString("embeddedTypePhase", phaseType);
  return std::make_unique<StreamOne>(defaults, 0, nullptr, root, root);
}

} // namespace flashtest

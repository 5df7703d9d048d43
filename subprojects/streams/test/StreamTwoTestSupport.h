#pragma once
// Shared pieces of the two-phase stream tests and benchmark:
//   - OpenStreamTwo<F>: a StreamTwo<F> whose flash members the tests read
//     and write;
//   - the stream types the tests create, entered in the node factory with
//     test-only creators (their options as the real registration lists them),
//     so that a stream can be cloned from its current defaults;
//   - the phase options that the stream aliases preset, and builders.

#include "FlashTestSupport.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/StreamTabularLiquidLiquid.h"
#include "vurex/streams/StreamTabularLiquidVapor.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/test/UnitValues.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace flashtest {

// ---- the open stream -----------------------------------------------------------------------

template <class F>
class OpenStreamTwo : public StreamTwo<F> {
 public:
  OpenStreamTwo(const Defaults& defaults, Persistency* store = nullptr, int id = 0,
                Node* root = nullptr)
      : Model(defaults, id, store, root, root), StreamTwo<F>(defaults, id, store, root, root) {}

  Value& alfa() { return this->alfa_; }
  Value& alfaClipped() { return this->alfaClipped_; }
  Value& fractionL() { return this->fractionL_; }
  std::vector<Value>& kVL() { return this->kVL_; }
  std::vector<Value>& xL() { return this->xL_; }
  std::vector<Value>& yV() { return this->yV_; }
  Value& xSum() { return this->xSum_; }
  Value& ySum() { return this->ySum_; }
  Value& zkRef() { return this->zk_; }
  Value& kzRef() { return this->kz_; }
  double alfamin() const { return this->alfamin_; }
  double alfamax() const { return this->alfamax_; }
  int& mode() { return this->flashMode_; }
  Value& T() { return this->T_; }
  void polish(FlashVerdict& verdict) { this->polishFlash_(verdict); }
  Value& Pflash() { return this->P_; }
  Value& Pset() { return this->Pset_; }
  Value& alfaset() { return this->alfaset_; }
  PhaseIndex indexV() const { return this->phaseIndexV_; }
  PhaseIndex indexL() const { return this->phaseIndexL_; }
  using StreamTwo<F>::phaseOffItsPressureRow_;
  bool& caloricPartsDeferred() { return this->caloricPartsDeferred_; }

  // The residuals of the flash objective at the unknowns' present values.
  std::vector<Value> residualsNow() {
    std::vector<Value> residuals(this->size());
    this->calculateResiduals(residuals, 0);
    return residuals;
  }
};

// ---- types -------------------------------------------------------------------------------

// The four two-phase stream types and the two tabular ones come from the
// streams library's registration; the test-only types beside them.
inline void registerStreamTwoTypes() {
  registerFlashTestTypes();
}

// ---- the phase options of the aliases -------------------------------------------------------

struct PhaseTypes {
  const char* phase0;
  const char* phase1;
};
// "StreamIdealLiquidVapor" (a StreamVlT) and the ideal phases of the other
// instances.
constexpr PhaseTypes idealVapourLiquid{"PhaseIdeal<vapor>", "PhaseIdeal<liquid>"};
// "StreamPengRobinsonLiquidVapor" (a StreamVlTx).
constexpr PhaseTypes pengRobinson{"PhasePengRobinson<vapor>", "PhasePengRobinson<liquid>"};
// Two ideal liquids (a StreamLlTx).
constexpr PhaseTypes idealLiquids{"PhaseIdeal<liquid>", "PhaseIdeal<liquid>"};
// "StreamNrtl1LiquidLiquid" and "StreamNrtl2LiquidLiquid" (StreamLlTx).
constexpr PhaseTypes nrtl1Liquids{"PhaseNrtl1", "PhaseNrtl1"};
constexpr PhaseTypes nrtl2Liquids{"PhaseNrtl2", "PhaseNrtl2"};
// "StreamNrtl1LiquidVapor" (a StreamVlTx).
constexpr PhaseTypes nrtl1VapourLiquid{"PhaseIdeal<vapor>", "PhaseNrtl1"};

inline Defaults twoPhaseDefaults(PhaseTypes types, const std::string& tag = "S1") {
  Defaults defaults(tag, "two-phase stream");
  defaults.setString("embeddedTypePhase[0]", types.phase0);
  defaults.setString("embeddedTypePhase[1]", types.phase1);
  return defaults;
}

template <class F>
std::unique_ptr<OpenStreamTwo<F>> makeStreamTwo(PhaseTypes types, const std::string& tag = "S1",
                                                Node* root = nullptr) {
  return std::make_unique<OpenStreamTwo<F>>(twoPhaseDefaults(types, tag), nullptr, 0, root);
}

// ---- state -----------------------------------------------------------------------------------

// Feed of 1 kmol/s of composition z at P [Pa] and T [K] in mode `mode`.
inline void feed(Stream& stream, const std::vector<double>& z, double P, double T,
                 const char* mode = "PT") {
  Phase::Mass& total = *stream.totalPhase();
  for (std::size_t i = 0; i < z.size(); ++i)
    total.fracs()[i] = Value(z[i]);
  total.totalFlow() = Value(1.0, "kmol/s");
  stream.pressure = pascal(P);
  stream.temperature = kelvin(T);
  stream.flashoption = std::string(mode);
}

// A natural-gas-like feed of the kernel's five components (CO2, CH4, H2O,
// N2, O2) that splits into vapour and a water-rich liquid at 5 bar, 330 K.
inline const std::vector<double>& wetGas() {
  static const std::vector<double> z{0.1, 0.4, 0.4, 0.08, 0.02};
  return z;
}

} // namespace flashtest

#pragma once
// Shared pieces of the tests of the streams with solids, the mass-balance-
// only streams and the water-steam stream, and of their benchmark:
//   - open subclasses whose flash members the tests read and write;
//   - the stream types the tests create, entered in the node factory with
//     test-only creators (their options as the real registration lists
//     them), so that a stream can be cloned from its current defaults;
//   - the test-only components: an inert solid and a component whose
//     critical temperature is exactly 298.15 K;
//   - builders with the options the stream aliases preset.

#include "StreamTwoTestSupport.h"

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/streams/StreamOneSolid.h"
#include "vurex/streams/StreamSimple.h"
#include "vurex/streams/StreamTwoSolid.h"

#include <memory>
#include <string>
#include <vector>

namespace solidtest {

using Vurex::Value;
using FlashMode = Vurex::Utility::FlashMode;
using PhaseIndex = Vurex::Utility::PhaseIndex;
using PhaseType = Vurex::Utility::PhaseType;

// ---- components -------------------------------------------------------------------------

// An inert solid (water's correlations with the solid flag set).
using InertSolid = streamtest::SolidWater;

// Water's correlations with the critical temperature at exactly 298.15 K,
// the bound between the simple streams' vapour and liquid.
class AmbientCritical : public purecomps::water {
 public:
  using purecomps::water::water;
  Value Tc() const override { return Value(298.15, "K"); }
};

// ---- open streams ------------------------------------------------------------------------

class OpenStreamOneSolid : public StreamOneSolid {
 public:
  OpenStreamOneSolid(const Defaults& defaults, Node* root = nullptr)
      : Model(defaults, 0, nullptr, root, root), StreamOneSolid(defaults, 0, nullptr, root, root) {}
  Value& xSum() { return xSum_; }
  Value& T() { return T_; }
  Value& Pflash() { return P_; }
};

template <class F>
class OpenStreamTwoSolid : public StreamTwoSolid<F> {
 public:
  OpenStreamTwoSolid(const Defaults& defaults, Persistency* store = nullptr, int id = 0,
                     Node* root = nullptr)
      : Model(defaults, id, store, root, root), StreamTwoSolid<F>(defaults, id, store, root, root) {
  }
  Value& alfa() { return this->alfa_; }
  Value& alfaClipped() { return this->alfaClipped_; }
  std::vector<Value>& kVL() { return this->kVL_; }
  std::vector<Value>& xL() { return this->xL_; }
  std::vector<Value>& yV() { return this->yV_; }
  int& mode() { return this->flashMode_; }
  Value& T() { return this->T_; }
  Value& Pflash() { return this->P_; }
};

// ---- types -------------------------------------------------------------------------------

// The streams with solids and the mass-balance-only streams come from the
// streams library's registration, beside the test-only types.
inline void registerSolidTestTypes() {
  flashtest::registerStreamTwoTypes();
}

// ---- builders ----------------------------------------------------------------------------

// A StreamOneSolid over the fluid type an alias presets: "PhaseIdeal<vapor>"
// for "StreamIdealSolidVapor", "PhaseIdeal<liquid>" for
// "StreamIdealLiquidSolid", "PhaseKwongRedlichSoave<vapor>" for
// "StreamKwongRedlichSoaveSolidVapor".
inline std::unique_ptr<OpenStreamOneSolid> makeStreamOneSolid(const std::string& fluidType,
                                                              const std::string& tag = "S1",
                                                              Node* root = nullptr) {
  Defaults defaults(tag, "fluid-plus-solid stream");
  defaults.setString("embeddedTypePhase", fluidType);
  return std::make_unique<OpenStreamOneSolid>(defaults, root);
}

// A StreamTwoSolid<F> over the fluid types an alias presets:
// "StreamIdealLiquidSolidVapor" (a StreamSolidVlT) flashtest::idealVapourLiquid,
// "StreamKwongRedlichSoaveLiquidSolidVapor" (a StreamSolidVlTx) krsFluids.
constexpr flashtest::PhaseTypes krsFluids{"PhaseKwongRedlichSoave<vapor>",
                                          "PhaseKwongRedlichSoave<liquid>"};

template <class F>
std::unique_ptr<OpenStreamTwoSolid<F>> makeStreamTwoSolid(flashtest::PhaseTypes types,
                                                          const std::string& tag = "S1",
                                                          Node* root = nullptr) {
  return std::make_unique<OpenStreamTwoSolid<F>>(flashtest::twoPhaseDefaults(types, tag), nullptr,
                                                 0, root);
}

// CH4, H2O, N2 and the inert solids "Ash" and "Salt", in this order.
inline void fillSolidComponents() {
  components.clear();
  components.add(new purecomps::methane("CH4"));
  components.add(new purecomps::water("H2O"));
  components.add(new purecomps::N2("N2", false));
  components.add(new InertSolid("Ash"));
  components.add(new InertSolid("Salt"));
}

} // namespace solidtest

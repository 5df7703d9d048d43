// The mass-balance-only streams: the table of the components' phases, the
// distribution of the component flows over the phases, and the five
// instances over their simple phases.

#include "vurex/streams/StreamSimple.h"

#include "StreamClone.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <cstddef>
#include <string>

using Vurex::Value;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

// Components whose critical temperature lies below this are gases.
constexpr double ambientTemperature = 298.15; // K

// The phase type of a phase index: vapor; liquid1..liquid3; solid1..solid9.
int phaseTypeOf(int index) {
  // Maps the table's index to a kind of phase, for streams that lack the exact index: liquid2, for
  // example, gives liquid.
  if (index == PhaseIndex::vapor) return PhaseType::vapor;
  if (index >= PhaseIndex::liquid1 && index <= PhaseIndex::liquid3) return PhaseType::liquid;
  if (index >= PhaseIndex::solid1 && index <= PhaseIndex::solid9) return PhaseType::solid;
  return 0; // no phase type
}

} // namespace

// ---- StreamBaseSimple ----------------------------------------------------------------------

std::vector<std::int32_t> StreamBaseSimple::componentPhase_;

StreamBaseSimple::StreamBaseSimple(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root) {
  flowoption = std::string("Mw");
  // The table is static and so shared by all simple streams; each construction rebuilds it from
  // the current component list.
  componentPhase_.assign(static_cast<std::size_t>(NCOMPONENTS), 0);
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const ComponentGeneric& component = *components[i];
    std::int32_t phase = PhaseIndex::liquid1;
    // Tested before the critical temperature, so a solid component goes to solid1 whatever its Tc.
    if (component.isSolid()) {
      // The comparison is strict. Methane, with Tc near 191 K, goes to vapor; carbon dioxide, near
      // 304 K, stays in liquid1.
      phase = PhaseIndex::solid1;
    } else if (component.Tc().value() < ambientTemperature) {
      phase = PhaseIndex::vapor;
    }
    componentPhase_[static_cast<std::size_t>(i)] = phase;
  }
}

StreamBaseSimple::~StreamBaseSimple() = default;

// Splits the total phase's component flows over the phases without any equilibrium: by exact phase
// index first, then by phase type, and finally into the first phase. Compositions and fractions
// follow from the flows placed, and the base class update runs last, on the finished phases.
void StreamBaseSimple::updateFlash() {
  static constexpr const char* self = "StreamBaseSimple::updateFlash";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    Value distributed = Tphase->totalFlow();
    distributed.clear();
    // Each flow handed out is also added to distributed, which later divides the phase flows into
    // fractions.
    const auto give = [&](Phase::Mass* phase, int i) {
      phase->flow(i) = Tphase->flow(i);
      distributed += Tphase->flow(i);
    };
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const int target = componentPhase_[static_cast<std::size_t>(i)];
      bool placed = false;
      for (Phase::Mass* phase : phases_) {
        if (phase->phaseIndex() == target) {
          give(phase, i);
          placed = true;
        } else {
          // Clears what an earlier update left in this phase, so a component whose target has
          // changed is not counted twice.
          phase->flow(i).clear();
        }
      }
      if (!placed) {
        // No phase has the exact index, so one of the same kind takes the flow. The loop does not
        // stop at the first match; it places the flow once because the instances below have at
        // most one phase of each kind.
        const int type = phaseTypeOf(target);
        for (Phase::Mass* phase : phases_) {
          if (phase->phaseType() != type) continue;
          give(phase, i);
          placed = true;
        }
      }
      // Keeps the balance closed when no phase of the right kind exists: in StreamSimple<0,1,1> a
      // gas ends up in the liquid, which holds slot 0.
      if (!placed) give(phases_.front(), i);
    }
    const Value share = adimensionalOne / static_cast<double>(phases_.size());
    for (Phase::Mass* phase : phases_) {
      phase->calculateX(Phase::flowonly(Tphase->representation()));
      // Without flow each phase gets an equal share, as the balance gives
      // a stream of several phases.
      if (distributed.value() == 0.0) {
        phase->fraction = share;
      } else {
        // With 6 units in this phase out of 8 distributed, the fraction is 0.75.
        phase->fraction = phase->totalFlow() / distributed;
      }
    }
    Stream::updateFlash();
  });
}

// ---- StreamSimple<V,L,S> ---------------------------------------------------------------------

template <int NV, int NL, int NS>
const std::string& StreamSimple<NV, NL, NS>::className() {
  static const std::string name = "StreamSimple<" + std::to_string(NV) + "," + std::to_string(NL) +
                                  "," + std::to_string(NS) + ">";
  return name;
}

template <int NV, int NL, int NS>
StreamSimple<NV, NL, NS>::StreamSimple(Defaults defaults, int id, Persistency* store, Node* parent,
                                       Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root),
      StreamBaseSimple(defaults, id, store, parent, root) {
  static const std::string self = className() + "::StreamSimple";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered");
  Object::readOptions(store);
  phases_.assign(static_cast<std::size_t>(NV + NL + NS), nullptr);
  Tphase = addPhase("PhaseSimpleTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self.c_str())->setStream(this);
  // Phases take consecutive slots in the order vapor, liquid, solid, so the solid sits in slot 2
  // of StreamSimple<1,1,1> but in slot 1 of StreamSimple<0,1,1>. Each count must be 0 or 1: a
  // larger one would size phases_ for slots that nothing fills.
  if (NV == 1) addPhase("PhaseSimple<vapor>", "Vphase[0]", "Vapor phase", 0, store);
  if (NL == 1) addPhase("PhaseSimple<liquid>", "Lphase[0]", "Liquid phase", NV, store);
  if (NS == 1) addPhase("PhaseSimple<solid>", "Sphase[0]", "Solid phase", NV + NL, store);
  // No phase supplies the flash's composition.
  x_ = nullptr;
  postconstruct_(id);
  appendName(className() + ":" + fullTag());
  VUREX_TRACE(verbosity_, 4, self.c_str(), "Done with objective " << name());
}

template <int NV, int NL, int NS>
StreamSimple<NV, NL, NS>::~StreamSimple() = default;

template <int NV, int NL, int NS>
const std::string& StreamSimple<NV, NL, NS>::type() const {
  return typeNameOf<StreamSimple>();
}

template <int NV, int NL, int NS>
std::unique_ptr<Node> StreamSimple<NV, NL, NS>::clone() const {
  return cloneStream(*this);
}

template <int NV, int NL, int NS>
Stream::MassBalanceMode StreamSimple<NV, NL, NS>::representation() const {
  // Agrees with the flowoption set in the base constructor.
  return MassBalanceMode::Mw;
}

template <int NV, int NL, int NS>
void StreamSimple<NV, NL, NS>::setFlash(FlashMode fm) {
  static const std::string self = className() + "::setFlash";
  withCallerTrail(self.c_str(), [&] {
    // A mode of 0 means the caller left the choice open, so the flashoption string decides.
    const FlashMode mode = fm == 0 ? FlashMode::fromString(flashoption.value()) : fm;
    switch (mode) {
    case FlashMode::PH:
    case FlashMode::RH:
    case FlashMode::RT:
    case FlashMode::PS:
      // The set-points of these modes are zero without properties: the
      // state stays where "T" and "P" put it.
      setFlash_(FlashMode::PT, pressure, temperature, true);
      // Records the mode the caller asked for, although the state was set as PT. When the mode
      // came from flashoption itself there is nothing to write back.
      if (fm != 0) flashoption = FlashMode::entry(mode).first;
      break;
    default:
      // Hands on fm and not the resolved mode, so the base class still sees 0 when the caller gave
      // no mode.
      Stream::setFlash(fm);
      break;
    }
  });
}

template <int NV, int NL, int NS>
int StreamSimple<NV, NL, NS>::calculateResidualsEquilibrium(std::vector<Value>&, int) {
  return 0;
}

// Members are defined in this source file, so only the combinations listed here can be linked from
// elsewhere.
template class StreamSimple<0, 1, 0>;
template class StreamSimple<0, 0, 1>;
template class StreamSimple<1, 0, 0>;
template class StreamSimple<0, 1, 1>;
template class StreamSimple<1, 1, 1>;

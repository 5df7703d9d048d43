// The mixer: gathers the inlets and flashes the outlet at PH.

#include "vurex/units/Mixer.h"

#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::FlashMode;
using Vurex::Utility::withCallerTrail;

namespace {
// The temperature of every new stream; an outlet that still has it has not
// been calculated.
constexpr double newStreamTemperature = 298.15;
} // namespace

Mixer::Mixer(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  VUREX_TRACE(verbosity_, 3, "Mixer::Mixer", "Entered with id = " << id);
  // The single outlet is why every other method here addresses outlet(0) alone.
  maxNIn = -1;
  maxNOut = 1;
  inletRequired(0);
}

Mixer::~Mixer() = default;

void Mixer::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

// The mixer has no equations of its own and hands out its outlet's; callers must expect null while
// no outlet is connected.
ObjectiveNleAd* Mixer::objective() {
  if (!outletConnected(0)) return nullptr;
  return my_cast<Stream*>(outlet(0), "Mixer::objective")->objective();
}

// Errors are cleared first, so those left afterwards belong to this run. Without an outlet it
// stops before the flash and the calculation count.
void Mixer::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "Mixer::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!outletConnected(0)) {
      addError("no outlet connected, nothing to do");
      return;
    }
    Value P;
    gather(verbosity_, outlet(0), connectedInlets(), P, Tavg);
    auto* out = my_cast<Stream*>(outlet(0), self);
    VUREX_TRACE(verbosity_, 4, self, "setting Flash");
    out->pressure = P;
    // Only an untouched outlet starts from the inlets' mean: with Tavg = 350 K, one at 298.15 K
    // starts at 350 K, while one at 340 K keeps its 340 K.
    if (out->temperature.value() == newStreamTemperature) out->temperature = Tavg;
    // PH needs a total enthalpy to hold; without total properties the outlet is flashed at the
    // temperature set above.
    const bool hasEnthalpy = out->totalProperties() != nullptr;
    out->setFlash(hasEnthalpy ? FlashMode::PH : FlashMode::PT);
    VUREX_TRACE(verbosity_, 4, self, "Solving Flash");
    out->go(solutionMode, static_cast<int>(level) + 1);
    // Modes from 2 up leave NITER at the count of the last solve.
    if (solutionMode < 2) NITER = out->niterFlash.value();
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

void Mixer::checkSecondLaw() {
  // An outlet whose flash failed holds no state to account for.
  if (!outletConnected(0) || !outlet(0)->errors().empty()) return;
  // A fresh account for each call keeps earlier sums out of the report.
  Vurex::Units::EntropyAccount account;
  account.streamsOf(*this);
  account.report(*this, verbosity_, "Mixer::go", "");
}

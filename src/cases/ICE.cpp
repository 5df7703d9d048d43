// The internal combustion engine: a reactive flash drum whose duty is the
// engine's thermal power input.

#include "cases/ICE.h"

#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <sstream>

using Vurex::Utility::withCallerTrail;

namespace {

// The creation settings of the flash drum part: one methane combustion,
// unless the caller named its own reactions.
Defaults withMethaneCombustion(Defaults defaults) {
  defaults.setInteger("nReactions", 1);
  defaults.setString("embeddedTypeReactions[0]", "ReactionOxidationCH4");
  return defaults;
}
} // namespace

// Model and VertexBase are virtual bases, so this constructor has to initialize them itself. They
// get the caller's settings as they came; the reaction presets go into a copy that only FlashDrum
// receives.
ICE::ICE(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlashDrum(withMethaneCombustion(defaults), id, store, parent, root) {}

ICE::~ICE() = default;

void ICE::setup() {
  S("option") = "PT";
  Q("P").set(1.0, "atm");
  Q("T").set(353.15, "K");
  at("reactions", 0).Q("z").set(1.0, "");
  // Runs last, so that the drum's own setup finds the option, P, T and conversion in place.
  FlashDrum::setup();
}

void ICE::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "ICE::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The drum goes first because its duty is the input of the two lines below: a duty of 1000000
    // W at eta = 0.35 gives We = 350000 W.
    FlashDrum::evaluate(solutionMode, level);
    Wt = Q("duty");
    We = eta * Wt;
    VUREX_TRACE(verbosity_, 4, self, "Done");
    incrementCalculations();
  });
}

void ICE::checkAnswer() {
  FlashDrum::checkAnswer();
  // The power is judged only when the drum's checks found nothing, so a failed flash does not also
  // raise a message about We.
  if (errors().empty()) checkPower_();
}

void ICE::checkPower_() {
  if (!(We.value() < 0.0)) return;
  std::ostringstream text;
  text.precision(6);
  text << "net electric power We = " << We.value()
       << " W is negative: bringing the feed to the flue gas's T = " << T.value()
       << " K takes up heat (thermal power input Wt = " << Wt.value() << " W)";
  addError(text.str());
}

void ICE::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  // Without an outlet there is no temperature to book the heat at, so nothing is added. With a
  // duty of 1000000 W and eta = 0.35, 650000 W are booked.
  if (myout() != nullptr)
    account.heatRejected((1.0 - eta.value()) * duty.value(), myout()->temperature.value());
}

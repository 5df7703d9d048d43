// The reboiler zone: its two units, four streams and setup.

#include "vurex/flowsheet/Zone.h"

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>
#include <sstream>

using Vurex::Utility::withCallerTrail;

Zone::Zone(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "Zone::Zone";
  maxNIn = 2;
  maxNOut = 2;
  inletRequired(0);
  inletRequired(1);
  // The liquid source is added before the steam source and the boilup sink before the water sink,
  // matching in1, in2, out1 and out2 in the synonyms below.
  if (store == nullptr) {
    VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
    addUnit("FlashDrum", defaults.forChild("COLD", "Cold side"));
    // The hot side's process unit is COLD whatever the zone's own settings say.
    addUnit("HeatTransfer",
            defaults.forChild("HOT", "Hot side").replaceString("processSide", "COLD"));
    VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
    VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
    addStream("StreamNrtl2LiquidSolidVapor",
              defaults.forChild("SL", "Liquid from Stripping Section"), "source", "out", "COLD",
              "in");
    addStream("StreamIapwsVapor", defaults.forChild("STMIN", "Steam"), "source", "out", "HOT",
              "in");
    VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
    addStream("StreamNrtl2LiquidSolidVapor", defaults.forChild("B", "Boilup Vapor and liquids"),
              "COLD", "out", "sink", "in");
    addStream("StreamIapwsLiquid", defaults.forChild("WATOU", "Condenses"), "HOT", "out", "sink",
              "in");
  }
  registerSynonym("liquid", "in1");
  registerSynonym("mixture", "out1");
  registerSynonym("steam", "in2");
  registerSynonym("water", "out2");
}

Zone::~Zone() = default;

const std::string& Zone::type() const {
  return FlowsheetTypeNames::zone;
}

// The cold side is specified by the pressure and vapour fraction that the reboiler writes into
// COLD.P and COLD.alfa. The option is set before the base setup runs, so it is in place when the
// units are initialised.
void Zone::setup() {
  constexpr const char* self = "Zone::setup";
  VUREX_TRACE(verbosity_, 3, self, " entered for " << tag());
  withCallerTrail(self, [&] {
    S("COLD.option") = "PA";
    VUREX_TRACE(verbosity_, 4, self, "Calling flowsheet::setup to initialize any subflowsheet");
    FlowSheet::setup();
  });
}

// Accepts a converged zone only if its cold side really takes up heat, in addition to the base
// checks.
void Zone::checkAnswer() {
  FlowSheet::checkAnswer();
  // Duty is the cold side's enthalpy flow in less out: heat it gives off.
  const double given = Q("COLD.duty").value();
  // The duty is a small difference of large enthalpy flows, so what counts as zero is scaled with
  // the feed's mass flow times its enthalpy.
  const double roundOff = Vurex::Units::UnitSolverTolerances::worklessShare *
                          std::fabs(Q("SL.Tphase.mdot").value() * Q("SL.Tphase.h").value());
  // Only a clearly negative duty passes. One within round-off of zero goes on to the error, and so
  // does NaN, because its comparison is false; both are reported as taking no heat.
  if (given < -roundOff) return;
  std::ostringstream message;
  if (given > roundOff)
    message << "the cold side must give off " << given << " W";
  else
    message << "the cold side takes no heat";
  // The closing reason uses the same test as the opening words, so the two halves of the message
  // agree.
  message << " to leave at vapour fraction " << Q("COLD.alfa").value() << " and "
          << Q("COLD.P").value() << " Pa: "
          << (given > roundOff ? "condensing steam can only heat it"
                               : "the zone has no duty for its steam and rating");
  addError(message.str());
}

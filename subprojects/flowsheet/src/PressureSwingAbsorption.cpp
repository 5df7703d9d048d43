// The pressure-swing unit: its separator, off-gas flash and streams, the
// splits derived from recovery and purity before every pass and the range
// warnings after it.

#include "vurex/flowsheet/PressureSwingAbsorption.h"

#include <array>
#include <cmath>

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {
const std::string streamType = "StreamIdealLiquidVapor";
// The components that follow hydrogen into the product by one common split.
constexpr std::array<const char*, 6> impurities{"H2O", "N2", "O2", "CH4", "CO", "CO2"};
} // namespace

PressureSwingAbsorption::PressureSwingAbsorption(Defaults defaults, int id, Persistency* store,
                                                 Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "PressureSwingAbsorption::PressureSwingAbsorption";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    maxNIn = 1;
    maxNOut = 2;
    inletRequired(0);
    // Units and streams are created here only when no store is passed in; with a store this
    // constructor adds none itself.
    if (store == nullptr) {
      VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
      addUnit("Separator<2>",
              defaults.forChild("SEPARATOR", "PressureSwingAbsorption fixed yield separation"));
      addUnit("FlashDrum", defaults.forChild("F2", "Flash offgas outlet"));
      VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
      // The offgas passes from the separator's second outlet through F2 before it leaves the unit,
      // so the sink receives S04 and not S03.
      addStream(streamType, defaults.forChild("S03", "Offgas"), "SEPARATOR", "out2", "F2", "in");
      VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
      addStream(streamType, defaults.forChild("S01", "Syngas or fluegas"), "source", "out",
                "SEPARATOR", "in");
      VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
      addStream(streamType, defaults.forChild("S02", "H2"), "SEPARATOR", "out1", "sink", "in");
      addStream(streamType, defaults.forChild("S04", "Flashed Offgas"), "F2", "out", "sink", "in");
    }
    registerSynonym("h2", "out1");
    registerSynonym("offgas", "out2");
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

PressureSwingAbsorption::~PressureSwingAbsorption() = default;

const std::string& PressureSwingAbsorption::type() const {
  return FlowsheetTypeNames::pressureSwingAbsorption;
}

// Hydrogen leaves at the top and offgas at the bottom; the inlet, like a port name not listed
// here, falls through to the west side.
VertexBase::Location PressureSwingAbsorption::locationFromPort(const std::string& port) const {
  if (port == "out1") return north;
  if (port == "out2") return south;
  return west;
}

// Writes no set-points: pre writes those of the separator and the flash, because they depend on
// the feed S01.
void PressureSwingAbsorption::setup() {
  constexpr const char* self = "PressureSwingAbsorption::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
}

// Turns the feed state, recovery and purity into set-points for SEPARATOR and F2. The recovery has
// to be settled first, since both the hydrogen split and the common impurity split are computed
// from it.
void PressureSwingAbsorption::pre(int /*solutionMode*/, unsigned /*level*/) {
  constexpr const char* self = "PressureSwingAbsorption::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Setting input values");
  withCallerTrail(self, [&] {
    S("SEPARATOR.option") = "D";
    Q("SEPARATOR.deltaP") = Value(0.4, "bar");
    Q("SEPARATOR.T") = Q("S01.T");
    if (option.value() == "calculated") {
      // The recovery of the unit grows with the feed pressure.
      const Value exponent = -0.07 - 0.7 * Q("S01.P") / Value(1500000.0, "Pa");
      // The loss falls tenfold for about 21.4 bar of extra feed pressure. At 15 bar the exponent
      // is -0.77 and the recovery about 0.83; at 30 bar they are -1.47 and about 0.97. This
      // overwrites the recovery, whereas "fixed" keeps the value it has.
      recovery = 1.0 - pow(Value(10.0), exponent);
    } else if (option.value() != "fixed") {
      // An unknown option stops the pass before the splits and the flash conditions are written.
      throw ErrorBrowsing(self, tag().c_str(), option.description().c_str(),
                          option.value().c_str());
    }
    const Value& x = Q("S01:Tphase.x", "H2");
    // The share of every impurity that leaves the product at the purity;
    // a feed of hydrogen alone has no impurity to share.
    Value split(0.0);
    // Follows from a hydrogen balance on the product. With x = 0.75, recovery 0.8 and purity 0.99
    // the split is 0.006 / 0.2475 = 0.0242: the product then holds 0.6 hydrogen and 0.25 * 0.0242
    // = 0.00606 impurities, which is 99 % hydrogen. The guard on x avoids dividing by 1 - x = 0.
    if (x.value() < 1.0) split = x * recovery * (1.0 - purity) / (purity * (1.0 - x));
    for (const char* component : impurities)
      Q("SEPARATOR.outSplit", 0, component) = split;
    Q("SEPARATOR.outSplit", 0, "H2") = recovery;
    S("F2.option") = "PT";
    // The flash runs slightly above atmospheric pressure, at about 1.151 bar, and at 40 degrees
    // Celsius.
    Q("F2.P") = Value(1.0, "atm") + Value(2.0, "psi");
    Q("F2.T") = Value(313.15, "K");
  });
}

void PressureSwingAbsorption::post(int /*solutionMode*/, unsigned /*level*/) {
  constexpr const char* self = "PressureSwingAbsorption::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    const Value& P = Q("S01.P");
    const Value& T = Q("S01.T");
    // The psi limits are gauge pressures, so one atmosphere is added to compare them with the
    // absolute feed pressure: the window is about 4.46 to 21.7 bar. A value exactly on a limit
    // gives no warning.
    if (P > Value(300.0, "psi") + Value(1.0, "atm")) addWarning("Warning: inlet pressure too high");
    if (P < Value(50.0, "psi") + Value(1.0, "atm")) addWarning("Warning: inlet pressure too low");
    if (T > Value(323.15, "K")) addWarning("Warning: inlet temperature too high");
    if (T < Value(277.15, "K")) addWarning("Warning: inlet temperature too low");
    const double x = Q("S01:Tphase.x", "H2").value();
    if (x > 0.99999) addWarning("Warning: inlet hydrogen concentration too high");
    if (x < 0.25) addWarning("Warning: inlet hydrogen concentration too low");
    VUREX_TRACE(verbosity_, 4, self, "Calculating output values");
    // The pass is counted even when warnings were added, because they do not interrupt post.
    incrementCalculations();
  });
}

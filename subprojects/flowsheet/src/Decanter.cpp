// The decanter: its drum, separator and streams, the settings of its setup
// and the assignment that holds the water content of the light liquid.

#include "vurex/flowsheet/Decanter.h"

#include <array>

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

namespace {
// Trace levels of setup and makeUserEquations: a hundred below the usual,
// so they print at every ordinary verbosity.
constexpr int quietOffset = -100;
// The separator's split to the light liquid of the first nine components,
// in list order.
constexpr std::array<double, 9> lightSplits{0.2, 0.5, 0.5, 1.0, 0.8, 0.5, 1.0, 1.0, 1.0};
const std::string streamType = "StreamIdealLiquidVapor";
} // namespace

// F enters DRUM, which sends vapour out as V and liquid on as L12. SEP then divides L12 into the
// light liquid L1 and the heavy liquid L2.
Decanter::Decanter(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "Decanter::Decanter";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    maxNIn = 1;
    maxNOut = 3;
    inletRequired(0);
    // Units and streams are defined only for a new object; one read from a store has them from the
    // rebuild in the FlowSheet constructor.
    if (store == nullptr) {
      VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
      addUnit("FlashDegasser<StreamIdealLiquidVapor>", defaults.forChild("DRUM", "VL Flash"));
      addUnit("Separator<2>", defaults.forChild("SEP", "Split organics"));
      VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
      addStream(streamType, defaults.forChild("L12", "Liquid"), "DRUM", "out2", "SEP", "in");
      VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
      addStream(streamType, defaults.forChild("F", "Feed stream"), "source", "out", "DRUM", "in");
      VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
      // The order of the three outlets matters: V, L1 and L2 take the outer ports out1, out2 and
      // out3 in turn, and locationFromPort() places them by those numbers.
      addStream("StreamVapor", defaults.forChild("V", "Vapor Phase"), "DRUM", "out1", "sink", "in");
      addStream(streamType, defaults.forChild("L1", "Light Liquid Phase"), "SEP", "out1", "sink",
                "in");
      addStream(streamType, defaults.forChild("L2", "Heavy Liquid Phase"), "SEP", "out2", "sink",
                "in");
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Decanter::~Decanter() = default;

const std::string& Decanter::type() const {
  return FlowsheetTypeNames::decanter;
}

// Vapour leaves at the top, light liquid at the side and heavy liquid at the bottom. Any other
// name, the inlet's included, falls through to the west.
VertexBase::Location Decanter::locationFromPort(const std::string& port) const {
  if (port == "out1") return north;
  if (port == "out2") return east;
  if (port == "out3") return south;
  return west;
}

// The settings are written before FlowSheet::setup() calls the setup() of each unit, so the units
// find them in place.
void Decanter::setup() {
  constexpr const char* self = "Decanter::setup";
  VUREX_TRACE(verbosity_, 3 + quietOffset, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Zero pressure change and zero duty make the drum an adiabatic flash at the feed's pressure.
    S("DRUM.option") = "DH";
    Q("DRUM.deltaP").set(0.0, "Pa");
    Q("DRUM.duty").set(0.0, "W");
    S("SEP.option") = "D";
    Q("SEP.deltaP").set(0.0, "Pa");
    // The index j is a position in the component list, so a change in the order of components
    // would silently move the fractions to other substances. The first entry, 0.2, sends a fifth
    // of component 0 to the light liquid. The water split set here is only a start value, which
    // makeUserEquations() then adjusts.
    for (std::size_t j = 0; j < lightSplits.size(); ++j)
      Q("SEP.outSplit", 0, static_cast<int>(j)).set(lightSplits[j], "");
    FlowSheet::setup();
  });
  VUREX_TRACE(verbosity_, 4 + quietOffset, self, "Done");
}

// Adjusts the water split until the light liquid holds the mole fraction xH2O. The factor 1 +
// (xH2O - x) / x equals xH2O / x, so with a split of 0.5, x = 0.02 and xH2O = 0.01 the target is
// 0.25. Once x equals xH2O the target equals the split and the assignment is closed.
void Decanter::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Decanter::makeUserEquations";
  VUREX_TRACE(verbosity_, 3 + quietOffset, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The split is held by a reference that can be changed, since it is the variable of the
    // assignment; the mole fraction is only read.
    Value& split = Q("SEP.outSplit", 0, "H2O");
    const Value& x = Q("L1:Tphase.x", "H2O");
    VUREX_TRACE(verbosity_, 4 + quietOffset, self, "SEP.outSplit[0][H2O] = " << split);
    VUREX_TRACE(verbosity_, 4 + quietOffset, self, "L1.Tphase.x[H2O] = " << x);
    // Without water in the light liquid the ratio is undefined: the split
    // stays as it is until water appears there.
    Value target = split;
    if (x.value() > 0.0)
      target = split * (1.0 + (xH2O - x) / x);
    else
      addWarning("no water in light liquid phase");
    // The text repeats the formula computed above, so the two have to be changed together.
    makeAssignment(position, split, target, "water content of organic phase",
                   "Q(\"SEP.outSplit\", 0, \"H2O\") * (One + (xH2O - (Q(\"L1:Tphase.x\", "
                   "\"H2O\"))) / (Q(\"L1:Tphase.x\", \"H2O\")))",
                   0, ScalingMode::arctangent, 0.0, 1.0, Value(1.0));
  });
  VUREX_TRACE(verbosity_, 4 + quietOffset, self, "Done");
}

// Replaces the answer false that FlowSheet gives by default, so the water assignment is closed on
// a relative measure.
bool Decanter::closesAssignmentsRelatively() const {
  return true;
}

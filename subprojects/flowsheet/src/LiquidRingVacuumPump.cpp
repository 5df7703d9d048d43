// The liquid-ring vacuum pump: its units and streams, the torn ring liquid
// and the set-points passed down before and the results collected after
// every pass.

#include "vurex/flowsheet/LiquidRingVacuumPump.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/EdgeBase.h"
#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/persistency/Cast.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Compressor.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {
// Type name given to each stream added below. The template argument in flashType spells the same
// name out again, so the two strings have to be changed together.
const std::string streamType = "StreamIdealLiquidVapor";
const std::string flashType = "FlashDegasser<StreamIdealLiquidVapor>";
// The recycle is torn here: the cool ring liquid.
const std::string ringLiquid = "S08";
} // namespace

// Builds the flow path of the pump. Suction S01 and ring liquid S08 meet in MIX1, and DRUM1 parts
// the mixture so that vapour goes through COMPRV and liquid through COMPRL. Both rejoin in MIX2
// with the makeup S00. DRUM2 then releases the vapour S04, and TEE divides the liquid into the
// discharge S06 and the stream S07, which returns through HX as S08.
LiquidRingVacuumPump::LiquidRingVacuumPump(Defaults defaults, int id, Persistency* store,
                                           Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "LiquidRingVacuumPump::LiquidRingVacuumPump";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The two inlets are the source streams S01 and S00, the two outlets the sink streams S04 and
    // S06. Both inlets are required, and post() reads the suction pressure from inlet 0.
    maxNIn = 2;
    maxNOut = 2;
    inletRequired(0);
    inletRequired(1);
    // The topology is defined only when there is no store to read from. With a store, no unit or
    // stream is added here.
    if (store == nullptr) {
      VUREX_TRACE(verbosity_, 3, self, "Define unit operations");
      // Units come before streams because addStream() names the units it joins, and COMPRL must
      // exist before its icon can be set.
      addUnit("Compressor", defaults.forChild("COMPRV", "Liquid Ring Vacuum Pump"));
      addUnit(flashType, defaults.forChild("DRUM2", "Separation drum"));
      addUnit("Divider", defaults.forChild("TEE", "Stream Divider"));
      addUnit("FlashDrum", defaults.forChild("HX", "Liquid ring cooler"));
      addUnit("Mixer", defaults.forChild("MIX1", "Liquid ring Mixer"));
      addUnit(flashType, defaults.forChild("DRUM1", "Separation drum"));
      addUnit("Pump", defaults.forChild("COMPRL", "Liquid Ring Vacuum Pump"));
      // The liquid pump is drawn as a compressor.
      at("COMPRL").setIcon(Compressor::icon.name, Compressor::icon.width, Compressor::icon.height);
      addUnit("Mixer", defaults.forChild("MIX2", "Post Mixer"));
      VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
      // clang-format off
      addStream(streamType, defaults.forChild("S02", "Vacuum vapor liquid mixture"), "MIX1", "out", "DRUM1", "in");
      // On both drums out1 carries the vapour and out2 the liquid. Swapping them would send liquid
      // to COMPRV and vapour to COMPRL.
      addStream(streamType, defaults.forChild("S02V", "Vacuum vapor"), "DRUM1", "out1", "COMPRV", "in");
      addStream(streamType, defaults.forChild("S02L", "Vacuum liquid"), "DRUM1", "out2", "COMPRL", "in");
      addStream(streamType, defaults.forChild("S03V", "Recompressed vapor"), "COMPRV", "out", "MIX2", "in");
      addStream(streamType, defaults.forChild("S03L", "Recompressed liquid"), "COMPRL", "out", "MIX2", "in");
      addStream(streamType, defaults.forChild("S03", "Recompressed vapor liquid mixture"), "MIX2", "out", "DRUM2", "in");
      addStream(streamType, defaults.forChild("S05", "Recompressed liquids"), "DRUM2", "out2", "TEE", "in");
      addStream(streamType, defaults.forChild("S07", "Warm liquid ring"), "TEE", "out2", "HX", "in");
      addStream(streamType, defaults.forChild(ringLiquid, "Cool liquid ring"), "HX", "out", "MIX1", "in2");
      VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
      addStream(streamType, defaults.forChild("S01", "Vacuum vapors"), "source", "out", "MIX1", "in1");
      // The makeup enters behind the two machines, as the third stream on the shared "in" port of
      // MIX2, so it is not part of the flow they compress.
      addStream(streamType, defaults.forChild("S00", "Makeup liquid"), "source", "out", "MIX2", "in");
      VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
      addStream(streamType, defaults.forChild("S04", "Recompressed vapors"), "DRUM2", "out1", "sink", "in");
      addStream(streamType, defaults.forChild("S06", "Liquid discharge"), "TEE", "out1", "sink", "in");
      // clang-format on
    }
    VUREX_TRACE(verbosity_, 4, self, "Making selected inputs/outputs visible in GUI");
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

LiquidRingVacuumPump::~LiquidRingVacuumPump() = default;

const std::string& LiquidRingVacuumPump::type() const {
  return FlowsheetTypeNames::liquidRingVacuumPump;
}

// Upper limit for the passes, tied to the recycled share: 0.9 to the power 197 is about 1e-9, so
// 300 leaves a margin. A smaller purge recycles more and converges more slowly; at 95 % the same
// closure takes about 404 passes.
int LiquidRingVacuumPump::sequential() const {
  // The ring recirculates 90 % per pass: closing it to 1e-9 of the feed
  // takes some 200 passes.
  return 300;
}

bool LiquidRingVacuumPump::supportsSimultaneous() const {
  return false;
}

void LiquidRingVacuumPump::pre(int solutionMode, unsigned /*level*/) {
  constexpr const char* self = "LiquidRingVacuumPump::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Setting input values");
  withCallerTrail(self, [&] {
    // The re-entering ring liquid starts each sequential pass at the ring's
    // temperature and the discharge pressure. In the residuals of a
    // simultaneous solve its state is the solver's unknown, closed by the
    // tear's equations: overwriting it would cut its derivatives.
    if (solutionMode != 3) {
      // The suffix "bis" names the re-entering half of the torn stream, so the cut made in setup()
      // has to exist before this runs.
      Q(ringLiquid + "bis.T") = T;
      Q(ringLiquid + "bis.P") = P;
    }
    // Both machines discharge into MIX2, so they get the same pressure P. The drums and HX are set
    // up without pressure drop and HX cools to T, hence S08 comes back at the T and P given to its
    // torn half above.
    Q("COMPRL.P") = P;
    Q("COMPRV.P") = P;
    Q("HX.T") = T;
    Q("TEE.outSplit", 0) = purge;
  });
}

void LiquidRingVacuumPump::post(int /*solutionMode*/, unsigned /*level*/) {
  constexpr const char* self = "LiquidRingVacuumPump::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The ratio uses the actual inlet pressure and the set-point P: a suction of 10 kPa and a P of
    // 100 kPa give cr = 10. The suction pressure is a divisor and must not be zero.
    const Value& suction = inlet(0)->Q("P");
    cr = P / suction;
    We = Q("COMPRL.We") + Q("COMPRV.We");
    incrementCalculations();
  });
}

// Gives the ring a starting state, fixes the unit specifications that do not change between
// passes, and tears the loop last. The values that follow P, T and purge are left to pre().
void LiquidRingVacuumPump::setup() {
  constexpr const char* self = "LiquidRingVacuumPump::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Setting input variables");
  VUREX_TRACE(verbosity_, 4, self, "Initializing cut streams");
  withCallerTrail(self, [&] {
    // The ring starts as 5000 kg/h of the first component.
    S(ringLiquid + ".flowoption") = "Mx";
    Q(ringLiquid + ":Tphase.mdot").set(5000.0, "kg/h");
    Q(ringLiquid + ":Tphase.x", 0).set(1.0, "");
    // Zeroes the remaining fractions so that they sum to 1 with the first one. With a single
    // component the loop does not run.
    for (int i = 1; i < NCOMPONENTS; ++i)
      Q(ringLiquid + ":Tphase.x", i).set(0.0, "");
    // Evaluates the stream from the flow and composition just set, so it has to follow them.
    my_cast<Stream*>(&at(ringLiquid), self)->go(1, 0);
    S("COMPRV.option") = "P";
    Q("COMPRV.deltas").set(0.0, "W/K");
    // Both drums flash with no pressure change and no heat exchanged, which leaves HX as the place
    // where the ring is cooled.
    for (const char* drum : {"DRUM1", "DRUM2"}) {
      const std::string tag(drum);
      S(tag + ".option") = "DH";
      Q(tag + ".deltaP").set(0.0, "Pa");
      Q(tag + ".duty").set(0.0, "W");
    }
    // HX is specified by pressure drop and outlet temperature; pre() supplies the temperature
    // before each pass.
    S("HX.option") = "DT";
    Q("HX.deltaP").set(0.0, "Pa");
    VUREX_TRACE(verbosity_, 4, self, "Defining cut streams");
    // The recycle closes through S08 alone, so this single cut leaves the units in an order that
    // can be calculated one after the other.
    addCut(ringLiquid);
  });
  VUREX_TRACE(verbosity_, 4, self, "Making selected outputs visible in GUI");
}

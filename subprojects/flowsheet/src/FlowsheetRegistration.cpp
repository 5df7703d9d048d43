// The registration of the flowsheet library's types, in the order of the
// type listing.

// First, so that this unit's node factory storage guard precedes its
// registration guard below.
#include "vurex/persistency/NodeFactory.h"

#include "vurex/flowsheet/FlowsheetRegistration.h"

#include "vurex/core/Enumerator.h"
#include "vurex/flowsheet/Decanter.h"
#include "vurex/flowsheet/LiquidRingVacuumPump.h"
#include "vurex/flowsheet/PressureSwingAbsorption.h"
#include "vurex/flowsheet/ReboilerCrossFlow.h"
#include "vurex/flowsheet/Terminator.h"
#include "vurex/flowsheet/Zone.h"
// The multi-stage units and the intercooled compressors.
#include "vurex/flowsheet/CompressionStage.h"
#include "vurex/flowsheet/MultiCompressorIntercooled.h"
#include "vurex/flowsheet/MultiStage.h"
// The distillation column, its sections and the sieve-tray rating.
#include "vurex/flowsheet/Column.h"
#include "vurex/flowsheet/ColumnSection.h"
#include "vurex/flowsheet/RatingColumnTraySieve.h"

namespace FlowsheetRegistration {

namespace {

// The value lists that the column's stream-type options name. They are
// composed while the body runs and published nowhere: the option records
// carry their names only.
Vurex::Core::Enumerator vapourCondensateStreams() {
  Vurex::Core::Enumerator streams("streamVCEnum", "Vapor+condensate stream type enumerator");
  // clang-format off
  streams.add({"StreamIdealLiquidVapor", "Ideal Liquid Vapor stream"});
  streams.add({"StreamNrtl1LiquidVapor", "Nrtl1 liquid and ideal vapor stream"});
  streams.add({"StreamNrtl2LiquidVapor", "Nrtl2 liquid and ideal vapor stream"});
  streams.add({"StreamIdealLiquidSolidVapor", "Ideal Liquid Solid Vapor stream"});
  streams.add({"StreamNrtl1LiquidSolidVapor", "Nrtl1 liquid and ideal vapor and solid stream"});
  streams.add({"StreamNrtl2LiquidSolidVapor", "Nrtl2 liquid and ideal vapor and solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquidSolidVapor", "Equation of state liquid and vapor and ideal solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquidVapor", "Equation of state liquid and vapor stream"});
  // clang-format on
  return streams;
}

Vurex::Core::Enumerator condensateStreams() {
  Vurex::Core::Enumerator streams("streamCEnum", "Condensate stream type enumerator");
  streams.add({"StreamLiquid", "Ideal Liquid stream"});
  streams.add({"StreamLiquidSolid", "Ideal Liquid Solid stream"});
  streams.add({"StreamNrtl1LiquidSolid", "Nrtl1 liquid and and solid stream"});
  streams.add({"StreamNrtl2LiquidSolid", "Nrtl2 liquid and solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquid", "Equation of state liquid stream"});
  return streams;
}

// A type without options or quantity options, not instantiable.
template <class T>
void registerPlain(const std::string& name, const std::string& description,
                   const std::string& category, const std::string& icon, double width,
                   double height) {
  NodeFactory::registerType<T>(name, description, category, false, {}, {}, {}, icon, width, height);
}

void registerTypes() {
  const Vurex::Core::Enumerator vapourCondensate = vapourCondensateStreams();
  const Vurex::Core::Enumerator condensate = condensateStreams();

  // clang-format off
  registerPlain<Terminator>(FlowsheetTypeNames::terminator, "Source or sink of all streams entering a flowsheet", "unit", "", 100.0, 100.0);
  // clang-format on

  // The composite unit operations take their places here, in this order,
  // as their classes arrive (each with makeNode of its class):
  //  2. "ReboilerCrossFlow"
  // clang-format off
  registerPlain<ReboilerCrossFlow>(FlowsheetTypeNames::reboilerCrossFlow, "Vertical shell and tube water steam heated reboiler", "unit", "", 100.0, 100.0);
  // clang-format on
  //  3. "Decanter"
  // clang-format off
  registerPlain<Decanter>(FlowsheetTypeNames::decanter, "Vapor-Liquid-Liquid decanter", "flowsheet", "Decanter", 99.986, 59.999771);
  // clang-format on
  //  4. "LiquidRingVacuumPump"
  // clang-format off
  registerPlain<LiquidRingVacuumPump>(FlowsheetTypeNames::liquidRingVacuumPump, "Liquid ring vacuum pump", "flowsheet", "LiquidRingVacuumPump", 200.0, 232.5);
  // clang-format on
  //  5. "PressureSwingAbsorption"
  // clang-format off
  registerPlain<PressureSwingAbsorption>(FlowsheetTypeNames::pressureSwingAbsorption, "Pressure Swing Absorbtion", "flowsheet", "Column", 60.0, 199.875);
  // clang-format on
  //  6. to 8.: the distillation column, its sections and the sieve-tray rating.
  // clang-format off
  NodeFactory::registerType<Column>(FlowsheetTypeNames::column, "Distillation column", "flowsheet", false,
      {IntegerOption("stages", "total number of stages", 2, 2, 2147483646),
       IntegerOption("feedStage", "position of the feed stage", 1, 1, 2147483645)},
      {StringOption("typeU", "the type of the vapor+condensate stream", "StreamIdealLiquidVapor", vapourCondensate.name()),
       StringOption("typeW", "the type of the condensate stream", "StreamLiquid", condensate.name())},
      {}, "Column", 60.0, 199.875);
  registerPlain<ColumnSection>(FlowsheetTypeNames::columnSection, "Section of a distillation column", "flowsheet", "MultiStage", 80.0, 20.0);
  registerPlain<RatingColumnTraySieve>(FlowsheetTypeNames::ratingColumnTraySieve, "Rating model for sieve trays", "option", "", 100.0, 100.0);
  // clang-format on
  //  9. "Zone"
  // clang-format off
  registerPlain<Zone>(FlowsheetTypeNames::zone, "Zone of a vertical shell and tube water steam fed thermosiphon", "unit", "", 100.0, 100.0);
  // clang-format on
  // 10. to 14.: the multi-stage units and the intercooled compressors.
  // clang-format off
  registerPlain<MultiStage>(FlowsheetTypeNames::multiStage, "Generic multi-stage countercurrent unit", "unit", "MultiStage", 80.0, 20.0);
  registerPlain<CompressionStage>(FlowsheetTypeNames::compressionStage, "Single compression stage", "flowsheet", "", 100.0, 100.0);
  registerPlain<MultiCompressorIntercooled<1>>(FlowsheetTypeNames::multiCompressorIntercooled1, "Single stage compressor with cooler", "unit", "MultiStage", 80.0, 20.0);
  registerPlain<MultiCompressorIntercooled<2>>(FlowsheetTypeNames::multiCompressorIntercooled2, "2-stage intercooled compressor", "unit", "MultiStage", 80.0, 20.0);
  registerPlain<MultiCompressorIntercooled<3>>(FlowsheetTypeNames::multiCompressorIntercooled3, "3-stage intercooled compressor", "unit", "MultiStage", 80.0, 20.0);
  // clang-format on
}

constinit CountedRegistration registration(registerTypes);

} // namespace

void registerFlowsheetTypes() {
  registration.enter();
}

void unregisterFlowsheetTypes() {
  registration.leave();
}

int registrations() {
  return registration.count();
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace FlowsheetRegistration

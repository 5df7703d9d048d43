// The table of the flowsheet library's types, in the order of the type
// listing.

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
#include "vurex/persistency/TypeTable.h"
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
  // The first argument is the name by which the column's typeU option refers to this list;
  // flowsheetTable passes it on through name(). StreamIdealLiquidVapor is also written out in that
  // option, so renaming the entry here means changing the Column row as well.
  Vurex::Core::Enumerator streams("streamVCEnum", "Vapor+condensate stream type enumerator");
  // clang-format off
  streams.add({"StreamIdealLiquidVapor", "Ideal Liquid Vapor stream"});
  streams.add({"StreamNrtl1LiquidVapor", "Nrtl1 liquid and ideal vapor stream"});
  streams.add({"StreamNrtl2LiquidVapor", "Nrtl2 liquid and ideal vapor stream"});
  // This entry and the next two repeat the three above with a solid phase added. Both groups are
  // needed because one key stands for a complete combination of phases and liquid model.
  streams.add({"StreamIdealLiquidSolidVapor", "Ideal Liquid Solid Vapor stream"});
  streams.add({"StreamNrtl1LiquidSolidVapor", "Nrtl1 liquid and ideal vapor and solid stream"});
  streams.add({"StreamNrtl2LiquidSolidVapor", "Nrtl2 liquid and ideal vapor and solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquidSolidVapor", "Equation of state liquid and vapor and ideal solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquidVapor", "Equation of state liquid and vapor stream"});
  // clang-format on
  return streams;
}

// The counterpart for the typeW option, whose entries have no vapour phase. The list is built
// afresh on each call and returned by value, so the caller decides how long it lives.
Vurex::Core::Enumerator condensateStreams() {
  Vurex::Core::Enumerator streams("streamCEnum", "Condensate stream type enumerator");
  // StreamLiquid is spelled out again in the typeW option of the Column row, so the two strings
  // have to stay equal.
  streams.add({"StreamLiquid", "Ideal Liquid stream"});
  streams.add({"StreamLiquidSolid", "Ideal Liquid Solid stream"});
  streams.add({"StreamNrtl1LiquidSolid", "Nrtl1 liquid and and solid stream"});
  streams.add({"StreamNrtl2LiquidSolid", "Nrtl2 liquid and solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquid", "Equation of state liquid stream"});
  return streams;
}

// clang-format off
std::vector<TypeRow> flowsheetTable(const Vurex::Core::Enumerator& vapourCondensate, const Vurex::Core::Enumerator& condensate) {
  namespace Names = FlowsheetTypeNames;
  // Designated initializers must follow the order in which the members are declared, so a new
  // field goes at its declared place in the row and not at the end. The rows that use
  // MultiStage::icon pass through withIcon, while the others with an icon spell out its name,
  // width and height. The upper limits of Column's integer options differ by one: 2147483646 for
  // stages and 2147483645 for feedStage.
  return {
      {.creator = creatorFor<Terminator>, .name = Names::terminator, .description = "Source or sink of all streams entering a flowsheet", .category = "unit"},
      {.creator = creatorFor<ReboilerCrossFlow>, .name = Names::reboilerCrossFlow, .description = "Vertical shell and tube water steam heated reboiler", .category = "unit"},
      {.creator = creatorFor<Decanter>, .name = Names::decanter, .description = "Vapor-Liquid-Liquid decanter", .category = "flowsheet", .icon = "Decanter", .width = 99.986, .height = 59.999771},
      {.creator = creatorFor<LiquidRingVacuumPump>, .name = Names::liquidRingVacuumPump, .description = "Liquid ring vacuum pump", .category = "flowsheet", .icon = "LiquidRingVacuumPump", .width = 200.0, .height = 232.5},
      {.creator = creatorFor<PressureSwingAbsorption>, .name = Names::pressureSwingAbsorption, .description = "Pressure Swing Absorbtion", .category = "flowsheet", .icon = "Column", .width = 60.0, .height = 199.875},
      {.creator = creatorFor<Column>, .name = Names::column, .description = "Distillation column", .category = "flowsheet", .icon = "Column", .width = 60.0, .height = 199.875,
       .integerOptions = {IntegerOption("stages", "total number of stages", 2, 2, 2147483646),
                          IntegerOption("feedStage", "position of the feed stage", 1, 1, 2147483645)},
       .stringOptions = {StringOption("typeU", "the type of the vapor+condensate stream", "StreamIdealLiquidVapor", vapourCondensate.name()),
                         StringOption("typeW", "the type of the condensate stream", "StreamLiquid", condensate.name())}},
      withIcon({.creator = creatorFor<ColumnSection>, .name = Names::columnSection, .description = "Section of a distillation column", .category = "flowsheet"}, MultiStage::icon),
      {.creator = creatorFor<RatingColumnTraySieve>, .name = Names::ratingColumnTraySieve, .description = "Rating model for sieve trays", .category = "option"},
      {.creator = creatorFor<Zone>, .name = Names::zone, .description = "Zone of a vertical shell and tube water steam fed thermosiphon", .category = "unit"},
      withIcon({.creator = creatorFor<MultiStage>, .name = Names::multiStage, .description = "Generic multi-stage countercurrent unit", .category = "unit"}, MultiStage::icon),
      {.creator = creatorFor<CompressionStage>, .name = Names::compressionStage, .description = "Single compression stage", .category = "flowsheet"},
      withIcon({.creator = creatorFor<MultiCompressorIntercooled<1>>, .name = Names::multiCompressorIntercooled1, .description = "Single stage compressor with cooler", .category = "unit"}, MultiStage::icon),
      withIcon({.creator = creatorFor<MultiCompressorIntercooled<2>>, .name = Names::multiCompressorIntercooled2, .description = "2-stage intercooled compressor", .category = "unit"}, MultiStage::icon),
      withIcon({.creator = creatorFor<MultiCompressorIntercooled<3>>, .name = Names::multiCompressorIntercooled3, .description = "3-stage intercooled compressor", .category = "unit"}, MultiStage::icon),
  };
}
// clang-format on

void registerTypes() {
  // Both lists are temporaries that live until the end of this full expression, so they outlast
  // the building of the table and the registerTypeTable call. A reference to a list or to its name
  // that was kept beyond this statement would dangle. The order in which the two arguments are
  // evaluated does not matter, since neither list depends on the other.
  registerTypeTable(flowsheetTable(vapourCondensateStreams(), condensateStreams()));
}

} // namespace

// constinit demands constant initialization, so this object is ready before the dynamic
// initialization of this or another unit begins. For the same reason registerTypes cannot run
// here: the object receives the function itself, and the table is built when that function is
// called.
constinit CountedRegistration types(registerTypes);

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace FlowsheetRegistration

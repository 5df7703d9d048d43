// The table of the unit types: the unit operations and rating models in the
// order of the type listing, each with its aliases.

// First, so that this unit's node factory storage guard precedes its
// registration guard below.
#include "vurex/persistency/NodeFactory.h"

#include "vurex/units/UnitRegistration.h"

#include "vurex/core/Enumerator.h"
#include "vurex/persistency/TypeTable.h"
#include "vurex/units/Compressor.h"
#include "vurex/units/Degasser.h"
#include "vurex/units/Divider.h"
#include "vurex/units/Exchanger.h"
#include "vurex/units/FlashDegasser.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/FlashSplitter.h"
#include "vurex/units/HeatTransfer.h"
#include "vurex/units/HtuNtu.h"
#include "vurex/units/Mixer.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/Multiplier.h"
#include "vurex/units/Pipe.h"
#include "vurex/units/Pump.h"
#include "vurex/units/RatingHeatShellAndTubeFallingFilmReboiler.h"
#include "vurex/units/RatingHeatShellAndTubeHeater.h"
#include "vurex/units/RatingHeatShellAndTubeRecovery.h"
#include "vurex/units/RatingHeatShellAndTubeThermosiphon.h"
#include "vurex/units/Selector.h"
#include "vurex/units/Separator.h"
#include "vurex/units/Splitter.h"

#include <climits>
#include <string>
#include <vector>

namespace UnitRegistration {

namespace {

// The value list that the flash units' `embeddedTypeStream` names. It is
// composed while the body runs and published nowhere: the option records
// carry its name only, and no option value is checked against it.
constexpr const char* streamEnum = "streamEnum";

// Builds the list afresh on each call and returns it by value. It is kept by hand apart from the
// flash aliases in unitTable: an entry added here creates no alias, and an alias added there does
// not extend this list.
Vurex::Core::Enumerator streamEnumerator() {
  Vurex::Core::Enumerator streams(streamEnum, "Stream type enumerator");
  // clang-format off
  streams.add({"StreamIdealLiquidVapor", "Ideal Liquid Vapor stream"});
  // The one entry without a liquid phase.
  streams.add({"StreamIdealSolidVapor", "Ideal Vapor Solid stream"});
  streams.add({"StreamNrtl1LiquidVapor", "Nrtl1 liquid and ideal vapor stream"});
  // Going by the alias descriptions below, Nrtl1 has temperature-independent bij, while Nrtl2 lets
  // bij and alfaij vary with temperature. The vapour is ideal in both.
  streams.add({"StreamNrtl2LiquidVapor", "Nrtl2 liquid and ideal vapor stream"});
  streams.add({"StreamIdealLiquidSolidVapor", "Ideal Liquid Solid Vapor stream"});
  // The solid variants keep the liquid model of their liquid-vapour twins and add an ideal solid.
  streams.add({"StreamNrtl1LiquidSolidVapor", "Nrtl1 liquid and ideal vapor and solid stream"});
  streams.add({"StreamNrtl2LiquidSolidVapor", "Nrtl2 liquid and ideal vapor and solid stream"});
  // Unlike the Nrtl entries, the equation of state covers the vapour as well as the liquid; only
  // the solid is ideal.
  streams.add({"StreamKwongRedlichSoaveLiquidSolidVapor", "Equation of state liquid and vapor and ideal solid stream"});
  streams.add({"StreamKwongRedlichSoaveLiquidVapor", "Equation of state liquid and vapor stream"});
  // clang-format on
  return streams;
}

// FlashSplitter and FlashDegasser share this option and differ only in the value passed. The
// option name has to stay equal to the one that flash() presets below, or an alias would set an
// option its unit does not have.
StringOption internalFlashType(const std::string& value) {
  return StringOption("embeddedTypeStream", "internal flash type", value, streamEnum);
}

// The alias "Separator<n>" with `nOutlets` preset.
AliasRow separator(int nOutlets, const char* description) {
  // separator(3, ...) yields the name "Separator<3>" with nOutlets preset to 3. The number in the
  // name and the preset come from the same argument, so they cannot drift apart.
  return {.name = std::string(Separator::typeName) + "<" + std::to_string(nOutlets) + ">",
          .description = description,
          .presets = presetInteger("nOutlets", nOutlets)};
}

// The alias "<base><<streamType>>" with `embeddedTypeStream` preset.
AliasRow flash(const std::string& base, const std::string& streamType, const char* description) {
  // The stream type goes unchanged into both the alias name and the preset, so
  // "StreamIdealSolidVapor" on a base gives "<base><StreamIdealSolidVapor>". Nothing here checks
  // that such a type exists: a misspelt string would compile and be registered under that
  // spelling.
  return {.name = base + "<" + streamType + ">",
          .description = description,
          .presets = presetString("embeddedTypeStream", streamType)};
}

// A rating model: an "option", icon "option" at 100 by 100.
template <class T>
TypeRow rating(const char* description) {
  // Only the description and the category are passed on; the other fields of the row keep their
  // defaults. The template argument cannot be deduced from the description, so each call has to
  // name its rating class.
  return rowFor<T>({.description = description, .category = "option"});
}

// The icon sizes of the flowsheet pictures, as drawn.
constexpr double drumWidth = FlashDrum::icon.width;
// Read from the flash drum's icon, so that the Separator's picture follows any change to it.
// HtuNtu shares just the width and states its own height.
constexpr double drumHeight = FlashDrum::icon.height;
constexpr double routerWidth = 73.0;
// Divider, Splitter, Multiplier and Selector use both router sizes. Mixer takes the width only:
// its height is 83.4375, smaller by 0.03125, so it must not be folded into this constant if the
// drawn size is to stay.
constexpr double routerHeight = 83.46875;

// The descriptions that two flash aliases share: the liquid-solid-vapour
// aliases take those of their liquid-vapour twins.
constexpr const char* idealLiquidVapor =
    "Optionally reactive ideal flash drum with many inlets and 2 outlets, one vapor and one liquid";
// Used by the StreamNrtl1LiquidVapor and StreamNrtl1LiquidSolidVapor aliases of FlashDegasser, so
// an edit to the wording shows up in both.
constexpr const char* nrtl1LiquidVapor =
    "Optionally reactive flash drum based on the Non Random Two Liquids activity coefficient model "
    "in the original formulation with temperature-independent bij, with many inlets and 2 outlets, "
    "one vapor and one liquid";
// Adjacent literals are joined without a separator, so each piece but the last must keep its
// trailing space, or words would run together in the listing.
constexpr const char* nrtl2LiquidVapor =
    "Optionally reactive flash drum based on the Non Random Two Liquids activity coefficient model "
    "with temperature-dependent bij and alfaij, with many inlets and 2 outlets, one vapor and one "
    "liquid";

// clang-format off
std::vector<TypeRow> unitTable() {
  // One row per unit class, with the class as template argument. A row gives its icon in one of
  // two ways: name and size within the braces, or the class's icon constant as a second argument,
  // as the flash units, Degasser, Compressor and Pump do. Aliases sit inside the row of their base
  // unit and differ from it by a preset. Moving a row changes the type listing, whose order this
  // is. The first alias of each flash unit presets the very value its option is created with, so
  // change the two together.
  return {
      rowFor<Divider>({.description = "Multi-stream divider", .category = "unit", .icon = "Divider", .width = routerWidth, .height = routerHeight,
       .integerOptions = {IntegerOption("nOutlets", "The number of outlets", 2, 1, maxOutletCount)}}),
      rowFor<Mixer>({.description = "Multi-stream mixer", .category = "unit", .icon = "Mixer", .width = routerWidth, .height = 83.4375}),
      rowFor<Separator>({.description = "Parameterized separator with many inlets and X outlets", .category = "unit", .icon = "Separator", .width = drumWidth, .height = drumHeight,
       .integerOptions = {IntegerOption("nOutlets", "The number of outlets", 2, 2, maxOutletCount)},
       .aliases = {separator(2, "Separator with many inlets and 2 outlets"),
                   separator(3, "Separator with many inlets and 3 outlets")}}),
      rowFor<FlashDrum>({.description = "Optionally reactive flash drum with many inlets and one outlet", .category = "unit"}, FlashDrum::icon),
      rowFor<Degasser>({.description = "Degasser with one vapor phase outlet and a fluid / condensate / solid phase outlet", .category = "unit"}, FlashDrum::icon),
      rowFor<Splitter>({.description = "Stream phase separator", .category = "unit", .icon = "Divider", .width = routerWidth, .height = routerHeight}),
      rowFor<FlashSplitter>({.description = "Parameterized vertex model to represent an (optionally) reactive Flash drum with many inlets and X outlets", .category = "unit",
       .stringOptions = {internalFlashType("StreamIdealLiquidSolid")},
       .aliases = {flash(FlashSplitter::typeName, "StreamIdealLiquidSolid", "Optionally reactive ideal flash drum with many inlets and 2 outlets, one liquid and one solid"),
                   flash(FlashSplitter::typeName, "StreamIdealLiquidSolidVapor", "Optionally reactive ideal flash drum with many inlets and 3 outlets, one liquid, one solid and one vapor")}}, FlashDrum::icon),
      rowFor<HtuNtu>({.description = "Absorber or stripper with countercurrent multicomponent mass transfer of dilute components", .category = "unit", .icon = "Column", .width = drumWidth, .height = 199.875}),
      rowFor<Multiplier>({.description = "Stream multiplier", .category = "unit", .icon = "Multiplier", .width = routerWidth, .height = routerHeight}),
      rowFor<Exchanger>({.description = "Rating heat exchanger", .category = "unit", .icon = "Exchanger", .width = 80.0, .height = 80.0}),
      rowFor<Compressor>({.description = "Isentropic compressor", .category = "unit"}, Compressor::icon),
      rowFor<MultiExchanger>({.description = "Rating multi-stream heat exchanger", .category = "unit", .icon = "Exchanger", .width = 80.0, .height = 80.0}),
      rowFor<FlashDegasser>({.description = "Optionally reactive flash drum with many inlets and 2 outlets, one vapor and one liquid", .category = "unit",
       .stringOptions = {internalFlashType("StreamIdealLiquidVapor")},
       .aliases = {flash(FlashDegasser::typeName, "StreamIdealLiquidVapor", idealLiquidVapor),
                   flash(FlashDegasser::typeName, "StreamIdealSolidVapor", "Optionally reactive ideal flash drum with many inlets and 2 outlets, one vapor and one solid"),
                   flash(FlashDegasser::typeName, "StreamNrtl1LiquidVapor", nrtl1LiquidVapor),
                   flash(FlashDegasser::typeName, "StreamNrtl2LiquidVapor", nrtl2LiquidVapor),
                   flash(FlashDegasser::typeName, "StreamUnifacLiquidVapor", "Optionally reactive flash drum based on the UNIFAC activity coefficient model, with many inlets and 2 outlets, one vapor and one liquid"),
                   flash(FlashDegasser::typeName, "StreamIdealLiquidSolidVapor", idealLiquidVapor),
                   flash(FlashDegasser::typeName, "StreamNrtl1LiquidSolidVapor", nrtl1LiquidVapor),
                   flash(FlashDegasser::typeName, "StreamNrtl2LiquidSolidVapor", nrtl2LiquidVapor),
                   flash(FlashDegasser::typeName, "StreamKwongRedlichSoaveLiquidSolidVapor", "Optionally reactive flash drum based on the Kwong-Redlich-Soave equation of state, with many inlets and 3 outlets, one vapor, one liquid and one solid"),
                   flash(FlashDegasser::typeName, "StreamKwongRedlichSoaveLiquidVapor", "Optionally reactive flash drum based on the Kwong-Redlich-Soave equation of state, with many inlets and 2 outlets, one vapor and one liquid")}}, FlashDrum::icon),
      rowFor<HeatTransfer>({.description = "Heat transfer unit operation rating", .category = "unit", .icon = "Exchanger", .width = 80.0, .height = 80.0}),
      rating<RatingHeatShellAndTubeThermosiphon>("Shell and Tube heat Vertical Thermosiphon"),
      rating<RatingHeatShellAndTubeHeater>("Shell and Tube heat heater"),
      rating<RatingHeatShellAndTubeFallingFilmReboiler>("Shell and tube falling film reboiler"),
      rating<RatingHeatShellAndTubeRecovery>("Shell and tube heat recovery"),
      rowFor<Pipe>({.description = "Pipe model with liquid flow", .category = "unit", .icon = "Pipe", .width = 99.995331, .height = 30.000134}),
      rowFor<Pump>({.description = "Pump model for liquid flow", .category = "unit"}, Pump::icon),
      rowFor<Selector>({.description = "Stream selector", .category = "unit", .icon = "Selector", .width = routerWidth, .height = routerHeight}),
  };
}
// clang-format on

void registerTypes() {
  // Named only so that the enumerator lives until the body ends; the attribute keeps the compiler
  // from warning about the unused local.
  [[maybe_unused]] const Vurex::Core::Enumerator streams = streamEnumerator();
  // The table is built anew for this call and passed as a temporary, so the rows exist only while
  // registration runs unless the callee keeps them.
  registerTypeTable(unitTable());
  // "MultiReaction<2>" and "MultiReactionTransfer" follow from their own
  // guard; `streams` is discarded here.
}

} // namespace

// constinit makes the compiler reject any initialiser that would have to run at start-up, so this
// object is ready before the dynamic initialisation of any source file. The function is only
// handed over here, not run. The guard below is a separate object: within one source file such
// objects are initialised in order of definition and destroyed in reverse, so it is set up after
// the node factory's guard and torn down before it. Moving the first include would upset both.
constinit CountedRegistration types(registerTypes);

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace UnitRegistration

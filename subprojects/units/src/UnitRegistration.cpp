// The registration of the unit types: the unit operations and rating models
// in the order of the type listing, each alias right after its base.

// First, so that this unit's node factory storage guard precedes its
// registration guard below.
#include "vurex/persistency/NodeFactory.h"

#include "vurex/units/UnitRegistration.h"

#include "vurex/core/Enumerator.h"
#include "vurex/persistency/Defaults.h"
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

// A unit operation or rating model: not instantiable, no quantity options.
template <class T>
void registerUnit(const std::string& name, const std::string& description,
                  const std::string& category, const std::string& icon, double width, double height,
                  const std::vector<IntegerOption>& integerOptions = {},
                  const std::vector<StringOption>& stringOptions = {}) {
  NodeFactory::registerType<T>(name, description, category, false, integerOptions, stringOptions,
                               {}, icon, width, height);
}

template <class T>
void registerRating(const std::string& name, const std::string& description) {
  registerUnit<T>(name, description, "option", "", 100.0, 100.0);
}

// An alias of `base` with one preset; it shows its base's icon at 100 by 100.
void registerAlias(const std::string& base, const std::string& alias,
                   const std::string& description, const Defaults& presets) {
  NodeFactory::registerAlias(base, alias, description, presets, "", 100.0, 100.0);
}

void registerSeparatorAlias(int nOutlets, const std::string& description) {
  Defaults presets("", "");
  presets.setInteger("nOutlets", nOutlets);
  registerAlias("Separator", "Separator<" + std::to_string(nOutlets) + ">", description, presets);
}

// The alias "<base><<streamType>>" with `embeddedTypeStream` preset.
void registerFlashAlias(const std::string& base, const std::string& streamType,
                        const std::string& description) {
  Defaults presets("", "");
  presets.setString("embeddedTypeStream", streamType);
  registerAlias(base, base + "<" + streamType + ">", description, presets);
}

// The value list that the flash units' `embeddedTypeStream` names. It is
// composed while the body runs and published nowhere: the option records
// carry its name only, and no option value is checked against it.
constexpr const char* streamEnum = "streamEnum";

Vurex::Core::Enumerator streamEnumerator() {
  Vurex::Core::Enumerator streams(streamEnum, "Stream type enumerator");
  // clang-format off
  streams.add({"StreamIdealLiquidVapor", "Ideal Liquid Vapor stream"});
  streams.add({"StreamIdealSolidVapor", "Ideal Vapor Solid stream"});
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

StringOption internalFlashType(const std::string& value) {
  return StringOption("embeddedTypeStream", "internal flash type", value, streamEnum);
}

// The icon sizes of the flowsheet pictures, as drawn.
constexpr double drumWidth = 60.0;
constexpr double drumHeight = 99.985695;
constexpr double routerWidth = 73.0;
constexpr double routerHeight = 83.46875;

void registerTypes() {
  // clang-format off
  registerUnit<Divider>("Divider", "Multi-stream divider", "unit", "Divider", routerWidth, routerHeight,
                        {IntegerOption("nOutlets", "The number of outlets", 2, 1, INT_MAX - 1)});
  registerUnit<Mixer>("Mixer", "Multi-stream mixer", "unit", "Mixer", routerWidth, 83.4375);

  registerUnit<Separator>("Separator", "Parameterized separator with many inlets and X outlets", "unit", "Separator", drumWidth, drumHeight,
                          {IntegerOption("nOutlets", "The number of outlets", 2, 2, INT_MAX - 1)});
  registerSeparatorAlias(2, "Separator with many inlets and 2 outlets");
  registerSeparatorAlias(3, "Separator with many inlets and 3 outlets");

  registerUnit<FlashDrum>("FlashDrum", "Optionally reactive flash drum with many inlets and one outlet", "unit", "FlashDrum", drumWidth, drumHeight);
  registerUnit<Degasser>("Degasser", "Degasser with one vapor phase outlet and a fluid / condensate / solid phase outlet", "unit", "FlashDrum", drumWidth, drumHeight);
  registerUnit<Splitter>("Splitter", "Stream phase separator", "unit", "Divider", routerWidth, routerHeight);
  registerUnit<FlashSplitter>("FlashSplitter", "Parameterized vertex model to represent an (optionally) reactive Flash drum with many inlets and X outlets", "unit", "FlashDrum", drumWidth, drumHeight,
                              {}, {internalFlashType("StreamIdealLiquidSolid")});
  registerFlashAlias("FlashSplitter", "StreamIdealLiquidSolid", "Optionally reactive ideal flash drum with many inlets and 2 outlets, one liquid and one solid");
  registerFlashAlias("FlashSplitter", "StreamIdealLiquidSolidVapor", "Optionally reactive ideal flash drum with many inlets and 3 outlets, one liquid, one solid and one vapor");

  registerUnit<HtuNtu>("HtuNtu", "Absorber or stripper with countercurrent multicomponent mass transfer of dilute components", "unit", "Column", drumWidth, 199.875);
  registerUnit<Multiplier>("Multiplier", "Stream multiplier", "unit", "Multiplier", routerWidth, routerHeight);
  registerUnit<Exchanger>("Exchanger", "Rating heat exchanger", "unit", "Exchanger", 80.0, 80.0);
  registerUnit<Compressor>("Compressor", "Isentropic compressor", "unit", "Compressor", 62.0, 81.499969);
  registerUnit<MultiExchanger>("MultiExchanger", "Rating multi-stream heat exchanger", "unit", "Exchanger", 80.0, 80.0);

  [[maybe_unused]] const Vurex::Core::Enumerator streams = streamEnumerator();
  registerUnit<FlashDegasser>("FlashDegasser", "Optionally reactive flash drum with many inlets and 2 outlets, one vapor and one liquid", "unit", "FlashDrum", drumWidth, drumHeight,
                              {}, {internalFlashType("StreamIdealLiquidVapor")});
  const std::string nrtl1 = "Optionally reactive flash drum based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with many inlets and 2 outlets, one vapor and one liquid";
  const std::string nrtl2 = "Optionally reactive flash drum based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with many inlets and 2 outlets, one vapor and one liquid";
  const std::string idealLiquidVapor = "Optionally reactive ideal flash drum with many inlets and 2 outlets, one vapor and one liquid";
  registerFlashAlias("FlashDegasser", "StreamIdealLiquidVapor", idealLiquidVapor);
  registerFlashAlias("FlashDegasser", "StreamIdealSolidVapor", "Optionally reactive ideal flash drum with many inlets and 2 outlets, one vapor and one solid");
  registerFlashAlias("FlashDegasser", "StreamNrtl1LiquidVapor", nrtl1);
  registerFlashAlias("FlashDegasser", "StreamNrtl2LiquidVapor", nrtl2);
  registerFlashAlias("FlashDegasser", "StreamUnifacLiquidVapor", "Optionally reactive flash drum based on the UNIFAC activity coefficient model, with many inlets and 2 outlets, one vapor and one liquid");
  // The liquid-solid-vapour aliases share the descriptions of their liquid-vapour twins.
  registerFlashAlias("FlashDegasser", "StreamIdealLiquidSolidVapor", idealLiquidVapor);
  registerFlashAlias("FlashDegasser", "StreamNrtl1LiquidSolidVapor", nrtl1);
  registerFlashAlias("FlashDegasser", "StreamNrtl2LiquidSolidVapor", nrtl2);
  registerFlashAlias("FlashDegasser", "StreamKwongRedlichSoaveLiquidSolidVapor", "Optionally reactive flash drum based on the Kwong-Redlich-Soave equation of state, with many inlets and 3 outlets, one vapor, one liquid and one solid");
  registerFlashAlias("FlashDegasser", "StreamKwongRedlichSoaveLiquidVapor", "Optionally reactive flash drum based on the Kwong-Redlich-Soave equation of state, with many inlets and 2 outlets, one vapor and one liquid");

  registerUnit<HeatTransfer>("HeatTransfer", "Heat transfer unit operation rating", "unit", "Exchanger", 80.0, 80.0);
  registerRating<RatingHeatShellAndTubeThermosiphon>("RatingHeatShellAndTubeThermosiphon", "Shell and Tube heat Vertical Thermosiphon");
  registerRating<RatingHeatShellAndTubeHeater>("RatingHeatShellAndTubeHeater", "Shell and Tube heat heater");
  registerRating<RatingHeatShellAndTubeFallingFilmReboiler>("RatingHeatShellAndTubeFallingFilmReboiler", "Shell and tube falling film reboiler");
  registerRating<RatingHeatShellAndTubeRecovery>("RatingHeatShellAndTubeRecovery", "Shell and tube heat recovery");
  registerUnit<Pipe>("Pipe", "Pipe model with liquid flow", "unit", "Pipe", 99.995331, 30.000134);
  registerUnit<Pump>("Pump", "Pump model for liquid flow", "unit", "Pump", 80.0, 85.0);
  registerUnit<Selector>("Selector", "Stream selector", "unit", "Selector", routerWidth, routerHeight);
  // clang-format on
  // "MultiReaction<2>" and "MultiReactionTransfer" follow from their own
  // guard; `streams` is discarded here.
}

constinit CountedRegistration registration(registerTypes);

} // namespace

void registerUnitTypes() {
  registration.enter();
}

void unregisterUnitTypes() {
  registration.leave();
}

int registrations() {
  return registration.count();
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace UnitRegistration

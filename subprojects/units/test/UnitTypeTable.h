#pragma once
// The unit types and their aliases as the unit registration lists them, in
// the order of the factory's descriptors: name, description, category, icon
// and icon size. The two multi-phase reactions close the list.

#include <string>

namespace unittypes {

struct Entry {
  const char* name;
  const char* description;
  const char* category;
  const char* icon;
  double width;
  double height;
  const char* base; // the type an alias stands for; empty for a type
};

inline const std::string nrtl1Degasser =
    "Optionally reactive flash drum based on the Non Random Two Liquids activity coefficient model "
    "in the original formulation with temperature-independent bij, with many inlets and 2 outlets, "
    "one vapor and one liquid";
inline const std::string nrtl2Degasser =
    "Optionally reactive flash drum based on the Non Random Two Liquids activity coefficient model "
    "with temperature-dependent bij and alfaij, with many inlets and 2 outlets, one vapor and one "
    "liquid";
inline const std::string idealDegasser =
    "Optionally reactive ideal flash drum with many inlets and 2 outlets, one vapor and one liquid";

// clang-format off
inline const Entry entries[] = {
    {"Divider", "Multi-stream divider", "unit", "Divider", 73, 83.46875, ""},
    {"Mixer", "Multi-stream mixer", "unit", "Mixer", 73, 83.4375, ""},
    {"Separator", "Parameterized separator with many inlets and X outlets", "unit", "Separator", 60, 99.985695, ""},
    {"Separator<2>", "Separator with many inlets and 2 outlets", "unit", "Separator", 100, 100, "Separator"},
    {"Separator<3>", "Separator with many inlets and 3 outlets", "unit", "Separator", 100, 100, "Separator"},
    {"FlashDrum", "Optionally reactive flash drum with many inlets and one outlet", "unit", "FlashDrum", 60, 99.985695, ""},
    {"Degasser", "Degasser with one vapor phase outlet and a fluid / condensate / solid phase outlet", "unit", "FlashDrum", 60, 99.985695, ""},
    {"Splitter", "Stream phase separator", "unit", "Divider", 73, 83.46875, ""},
    {"FlashSplitter", "Parameterized vertex model to represent an (optionally) reactive Flash drum with many inlets and X outlets", "unit", "FlashDrum", 60, 99.985695, ""},
    {"FlashSplitter<StreamIdealLiquidSolid>", "Optionally reactive ideal flash drum with many inlets and 2 outlets, one liquid and one solid", "unit", "FlashDrum", 100, 100, "FlashSplitter"},
    {"FlashSplitter<StreamIdealLiquidSolidVapor>", "Optionally reactive ideal flash drum with many inlets and 3 outlets, one liquid, one solid and one vapor", "unit", "FlashDrum", 100, 100, "FlashSplitter"},
    {"HtuNtu", "Absorber or stripper with countercurrent multicomponent mass transfer of dilute components", "unit", "Column", 60, 199.875, ""},
    {"Multiplier", "Stream multiplier", "unit", "Multiplier", 73, 83.46875, ""},
    {"Exchanger", "Rating heat exchanger", "unit", "Exchanger", 80, 80, ""},
    {"Compressor", "Isentropic compressor", "unit", "Compressor", 62, 81.499969, ""},
    {"MultiExchanger", "Rating multi-stream heat exchanger", "unit", "Exchanger", 80, 80, ""},
    {"FlashDegasser", "Optionally reactive flash drum with many inlets and 2 outlets, one vapor and one liquid", "unit", "FlashDrum", 60, 99.985695, ""},
    {"FlashDegasser<StreamIdealLiquidVapor>", idealDegasser.c_str(), "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamIdealSolidVapor>", "Optionally reactive ideal flash drum with many inlets and 2 outlets, one vapor and one solid", "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamNrtl1LiquidVapor>", nrtl1Degasser.c_str(), "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamNrtl2LiquidVapor>", nrtl2Degasser.c_str(), "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamUnifacLiquidVapor>", "Optionally reactive flash drum based on the UNIFAC activity coefficient model, with many inlets and 2 outlets, one vapor and one liquid", "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamIdealLiquidSolidVapor>", idealDegasser.c_str(), "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamNrtl1LiquidSolidVapor>", nrtl1Degasser.c_str(), "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamNrtl2LiquidSolidVapor>", nrtl2Degasser.c_str(), "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamKwongRedlichSoaveLiquidSolidVapor>", "Optionally reactive flash drum based on the Kwong-Redlich-Soave equation of state, with many inlets and 3 outlets, one vapor, one liquid and one solid", "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"FlashDegasser<StreamKwongRedlichSoaveLiquidVapor>", "Optionally reactive flash drum based on the Kwong-Redlich-Soave equation of state, with many inlets and 2 outlets, one vapor and one liquid", "unit", "FlashDrum", 100, 100, "FlashDegasser"},
    {"HeatTransfer", "Heat transfer unit operation rating", "unit", "Exchanger", 80, 80, ""},
    {"RatingHeatShellAndTubeThermosiphon", "Shell and Tube heat Vertical Thermosiphon", "option", "option", 100, 100, ""},
    {"RatingHeatShellAndTubeHeater", "Shell and Tube heat heater", "option", "option", 100, 100, ""},
    {"RatingHeatShellAndTubeFallingFilmReboiler", "Shell and tube falling film reboiler", "option", "option", 100, 100, ""},
    {"RatingHeatShellAndTubeRecovery", "Shell and tube heat recovery", "option", "option", 100, 100, ""},
    {"Pipe", "Pipe model with liquid flow", "unit", "Pipe", 99.995331, 30.000134, ""},
    {"Pump", "Pump model for liquid flow", "unit", "Pump", 80, 85, ""},
    {"Selector", "Stream selector", "unit", "Selector", 73, 83.46875, ""},
    {"MultiReaction<2>", "2-phase reaction", "option", "option", 100, 100, ""},
    {"MultiReactionTransfer", "2-phase reaction with phase transfer", "option", "option", 100, 100, ""},
};
// clang-format on

} // namespace unittypes

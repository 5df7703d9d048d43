// The registration of the stream types: each group of types followed by
// the aliases built on them.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/streams/StreamTypesGuard.h"

#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/StreamOne.h"
#include "vurex/streams/StreamOneSolid.h"
#include "vurex/streams/StreamSimple.h"
#include "vurex/streams/StreamTabularLiquidLiquid.h"
#include "vurex/streams/StreamTabularLiquidVapor.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/streams/StreamTwoSolid.h"

#include <string>
#include <vector>

namespace {

// Plain: start-up and exit run on one thread.
int counter = 0;

StringOption phaseOption(const char* name, const char* description, const char* value) {
  return StringOption(name, description, value, "phaseEnum");
}

// The option of the single-phase stream.
const std::vector<StringOption>& onePhase() {
  static const std::vector<StringOption> options = {
      phaseOption("embeddedTypePhase", "type of the embedded phase", "PhaseIdeal<vapor>")};
  return options;
}

// The option of the stream with one fluid phase beside its solid.
const std::vector<StringOption>& oneFluidPhase() {
  static const std::vector<StringOption> options = {
      phaseOption("embeddedTypePhase", "type of the embedded fluid phase", "PhaseIdeal<vapor>")};
  return options;
}

// The options of the vapour-liquid streams.
const std::vector<StringOption>& vapourLiquid() {
  static const std::vector<StringOption> options = {
      phaseOption("embeddedTypePhase[0]", "phase type for phase 1", "PhaseIdeal<vapor>"),
      phaseOption("embeddedTypePhase[1]", "phase type for phase 2", "PhaseIdeal<liquid>")};
  return options;
}

// The options of the liquid-liquid stream.
const std::vector<StringOption>& liquidLiquid() {
  static const std::vector<StringOption> options = {
      phaseOption("embeddedTypePhase[0]", "phase type for phase 1", "PhaseIdeal<liquid>"),
      phaseOption("embeddedTypePhase[1]", "phase type for phase 2", "PhaseIdeal<liquid>")};
  return options;
}

template <class S>
void registerStream(const std::string& name, const std::string& description,
                    const std::vector<StringOption>& options = {}) {
  NodeFactory::registerType<S>(name, description, "stream", false, {}, options, {}, "", 100.0,
                               100.0);
}

void registerAlias(const std::string& base, const std::string& alias,
                   const std::string& description, const Defaults& presets) {
  NodeFactory::registerAlias(base, alias, description, presets, "", 100.0, 100.0);
}

// An alias of a stream with one fluid phase ("StreamOne", and "StreamOneSolid" beside its solid).
void registerOnePhase(const std::string& base, const std::string& alias, const std::string& phase,
                      const std::string& description) {
  Defaults presets("", "");
  presets.setString("embeddedTypePhase", phase);
  registerAlias(base, alias, description, presets);
}

// An alias of a stream with two fluid phases.
void registerTwoPhases(const std::string& base, const std::string& alias, const std::string& phase0,
                       const std::string& phase1, const std::string& description) {
  Defaults presets("", "");
  presets.setString("embeddedTypePhase[0]", phase0).setString("embeddedTypePhase[1]", phase1);
  registerAlias(base, alias, description, presets);
}

void registerTypes() {
  // clang-format off
  registerStream<StreamSimple<0, 1, 0>>("StreamSimpleLiquid", "Simple, mass-balance only stream with one liquid phase");
  registerStream<StreamSimple<0, 0, 1>>("StreamSimpleSolid", "Simple, mass-balance only stream with one solid phase");
  registerStream<StreamSimple<1, 0, 0>>("StreamSimpleVapor", "Simple, mass-balance only stream with one vapor phase");
  registerStream<StreamSimple<0, 1, 1>>("StreamSimpleLiquidSolid", "Simple, mass-balance only stream with one liquid and one solid phase");
  registerStream<StreamSimple<1, 1, 1>>("StreamSimpleLiquidSolidVapor", "Simple, mass-balance only stream with one liquid, one solid and one vapor phase");
  registerStream<StreamOne>("StreamOne", "Parameterized single-phase stream", onePhase());

  registerOnePhase("StreamOne", "StreamVapor", "PhaseIdeal<vapor>", "Ideal stream with one vapor phase");
  registerOnePhase("StreamOne", "StreamLiquid", "PhaseIdeal<liquid>", "Ideal stream with one liquid phase");
  registerOnePhase("StreamOne", "StreamSolid", "PhaseIdeal<solid>", "Ideal stream with one solid phase");
  registerOnePhase("StreamOne", "StreamKwongRedlichSoaveVapor", "PhaseKwongRedlichSoave<vapor>", "Stream based on the Kwong-Redlich-Soave equation of state with one vapor phase");
  registerOnePhase("StreamOne", "StreamKwongRedlichSoaveLiquid", "PhaseKwongRedlichSoave<liquid>", "Stream based on the Kwong-Redlich-Soave equation of state with one liquid phase");
  registerOnePhase("StreamOne", "StreamPengRobinsonVapor", "PhasePengRobinson<vapor>", "Stream based on the Peng-Robinson equation of state with one vapor phase");
  registerOnePhase("StreamOne", "StreamPengRobinsonLiquid", "PhasePengRobinson<liquid>", "Stream based on the Peng-Robinson equation of state with one liquid phase");
  registerOnePhase("StreamOne", "StreamNrtl1Liquid", "PhaseNrtl1", "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid phase");
  registerOnePhase("StreamOne", "StreamNrtl2Liquid", "PhaseNrtl2", "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid phase");
  registerOnePhase("StreamOne", "StreamUnifacLiquid", "PhaseUnifac", "Stream based on the UNIFAC activity coefficient model, with one liquid phase");
  registerOnePhase("StreamOne", "StreamPcsaftVapor", "PhasePcsaft<vapor>", "Stream based on the PC-SAFT equation of state with one vapor phase");
  registerOnePhase("StreamOne", "StreamPcsaftLiquid", "PhasePcsaft<liquid>", "Stream based on the PC-SAFT equation of state with one liquid phase");
  registerOnePhase("StreamOne", "StreamGerg2004Vapor", "PhaseGerg2004<vapor>", "Stream based on the GERG-2004 equation of state with one vapor phase see PhaseGerg2004 for limitations");
  registerOnePhase("StreamOne", "StreamGerg2004Liquid", "PhaseGerg2004<liquid>", "Stream based on the GERG-2004 equation of state with one liquid phase see PhaseGerg2004 for limitations");
  registerOnePhase("StreamOne", "StreamIapwsVapor", "PhaseIapws<vapor>", "Stream based on the IAPWS-95 equation of state with one vapor phase");
  registerOnePhase("StreamOne", "StreamIapwsLiquid", "PhaseIapws<liquid>", "Stream based on the IAPWS-95 equation of state with one liquid phase");

  registerStream<StreamTwo<FlashVl>>("StreamVl", "Parameterized two-phase stream with kvli independent from temperature and composition", vapourLiquid());
  registerStream<StreamTwo<FlashVlT>>("StreamVlT", "Parameterized two-phase stream with kvli dependent from temperature but not from composition", vapourLiquid());
  registerStream<StreamTwo<FlashVlTx>>("StreamVlTx", "Parameterized vapor-liquid stream with with kvli dependent from temperature and composition", vapourLiquid());
  registerStream<StreamTwo<FlashLlTx>>("StreamLlTx", "Parametrized liquid-liquid stream with with kvli dependent from temperature and composition", liquidLiquid());
  registerStream<StreamTabularLiquidLiquid>("StreamTabularLiquidLiquid", "aaaaaaaaaaaaaaa");
  registerStream<StreamTabularLiquidVapor>("StreamTabularLiquidVapor", "aaaaaaaaaaaaaaa");

  registerTwoPhases("StreamLlTx", "StreamNrtl1LiquidLiquid", "PhaseNrtl1", "PhaseNrtl1", "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with two liquids");
  registerTwoPhases("StreamLlTx", "StreamNrtl2LiquidLiquid", "PhaseNrtl2", "PhaseNrtl2", "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-dependent bij and alfaij, with two liquids");
  registerTwoPhases("StreamVlT", "StreamIdealLiquidVapor", "PhaseIdeal<vapor>", "PhaseIdeal<liquid>", "Ideal stream with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamNrtl1LiquidVapor", "PhaseIdeal<vapor>", "PhaseNrtl1", "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamNrtl2LiquidVapor", "PhaseIdeal<vapor>", "PhaseNrtl2", "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamUnifacLiquidVapor", "PhaseIdeal<vapor>", "PhaseUnifac", "Stream based on the UNIFAC activity coefficient model, with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamKwongRedlichSoaveLiquidVapor", "PhaseKwongRedlichSoave<vapor>", "PhaseKwongRedlichSoave<liquid>", "Stream based on the Kwong-Redlich-Soave equation of state with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamPengRobinsonLiquidVapor", "PhasePengRobinson<vapor>", "PhasePengRobinson<liquid>", "Stream based on the Peng-Robinson equation of state with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamPcsaftLiquidVapor", "PhasePcsaft<vapor>", "PhasePcsaft<liquid>", "Stream based on the PC-SAFT equation of state with one liquid and one vapor phase");
  registerTwoPhases("StreamVlTx", "StreamGerg2004LiquidVapor", "PhaseGerg2004<vapor>", "PhaseGerg2004<liquid>", "Stream based on the GERG-2004 equation of state with one liquid and one vapor phase");

  registerStream<StreamOneSolid>("StreamOneSolid", "Parameterized stream with a single fluid phase and one solid phase", oneFluidPhase());

  registerOnePhase("StreamOneSolid", "StreamIdealSolidVapor", "PhaseIdeal<vapor>", "Ideal stream with one solid and one vapor phase");
  registerOnePhase("StreamOneSolid", "StreamIdealLiquidSolid", "PhaseIdeal<liquid>", "Ideal stream with one liquid and one solid phase");
  registerOnePhase("StreamOneSolid", "StreamKwongRedlichSoaveSolidVapor", "PhaseKwongRedlichSoave<vapor>", "Stream based on the Kwong-Redlich-Soave equation of state with one solid and one vapor phase");
  registerOnePhase("StreamOneSolid", "StreamNrtl1LiquidSolid", "PhaseNrtl1", "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid and one solid phase");
  registerOnePhase("StreamOneSolid", "StreamNrtl2LiquidSolid", "PhaseNrtl2", "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid and one solid phase");

  registerStream<StreamTwoSolid<FlashVlT>>("StreamSolidVlT", "Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature but not from composition", vapourLiquid());
  registerStream<StreamTwoSolid<FlashVlTx>>("StreamSolidVlTx", "Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature and from composition", vapourLiquid());

  registerTwoPhases("StreamSolidVlT", "StreamIdealLiquidSolidVapor", "PhaseIdeal<vapor>", "PhaseIdeal<liquid>", "Ideal stream with one liquid, one solid and one vapor phase");
  registerTwoPhases("StreamSolidVlTx", "StreamKwongRedlichSoaveLiquidSolidVapor", "PhaseKwongRedlichSoave<vapor>", "PhaseKwongRedlichSoave<liquid>", "Stream based on the Kwong-Redlich-Soave equation of state with one liquid, one solid and one vapor phase");
  registerTwoPhases("StreamSolidVlTx", "StreamNrtl1LiquidSolidVapor", "PhaseIdeal<vapor>", "PhaseNrtl1", "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij, with one liquid, one solid and one vapor phase");
  registerTwoPhases("StreamSolidVlTx", "StreamNrtl2LiquidSolidVapor", "PhaseIdeal<vapor>", "PhaseNrtl2", "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij, with one liquid, one solid and one vapor phase");

  // TODO: the water-steam stream goes last, here, once its class exists:
  //   "StreamIapwsLiquidVapor" StreamIapwsLiquidVapor, no option,
  //   "Stream based on the IAPWS-95 equation of state with one liquid and one vapor phase".
  // clang-format on
}

} // namespace

void registerStreamTypes() {
  if (counter++ == 0) registerTypes();
}

void unregisterStreamTypes() {
  --counter;
}

int streamTypeRegistrations() {
  return counter;
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const StreamTypesGuard guard;
} // namespace

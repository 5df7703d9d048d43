// The registration of the phase types: each type followed by its aliases.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/phases/PhaseTypesGuard.h"

#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityUnifac.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Plain: start-up and exit run on one thread.
int counter = 0;

using PhaseTypeOption = Vurex::Core::Enumerator::Option;

Vurex::Core::Enumerator makeEnumerator(const char* name, const char* description,
                                       std::initializer_list<PhaseTypeOption> options) {
  Vurex::Core::Enumerator enumerator(name, description);
  for (const PhaseTypeOption& option : options)
    enumerator.add(option);
  return enumerator;
}

// The option record of a type that lets the caller choose its phase type
// among the names of `phaseTypes`.
std::vector<StringOption> typeP(const Vurex::Core::Enumerator& phaseTypes) {
  return {StringOption("typeP", "phase type", "vapor", phaseTypes.name())};
}

template <class P>
void registerPhase(const std::string& name, const std::string& description,
                   const std::vector<StringOption>& options = {}) {
  NodeFactory::registerType<P>(name, description, "phase", false, {}, options, {}, "", 100.0,
                               100.0);
}

// The alias "<base><<phaseType>>", which presets "typeP".
void registerAlias(const std::string& base, const std::string& phaseType,
                   const std::string& description) {
  Defaults presets("", "");
  presets.setString("typeP", phaseType);
  NodeFactory::registerAlias(base, base + "<" + phaseType + ">", description, presets, "", 100.0,
                             100.0);
}

template <class M>
using Cubic = PhaseGeneric<Phase::Eos<M>>;

void registerTypes() {
  // clang-format off
  registerPhase<PhaseSimpleTotal>("PhaseSimpleTotal", "Total phase model for simple mass-balance only");

  const std::vector<StringOption> anyPhase = typeP(phaseTypeEnum());
  const std::vector<StringOption> fluidPhase = typeP(phaseTypeEnum1());

  registerPhase<PhaseSimple>("PhaseSimple", "Simple, mass-balance only phase", anyPhase);
  registerAlias("PhaseSimple", "vapor", "Simple, mass-balance only, vapor phase");
  registerAlias("PhaseSimple", "liquid", "Simple, mass-balance only, liquid phase");
  registerAlias("PhaseSimple", "solid", "Simple, mass-balance only, solid phase");

  registerPhase<PhaseTotal>("PhaseTotal", "Total phase model for mass and molar-balance");

  registerPhase<PhaseGeneric<Phase::Ideal>>("PhaseIdeal", "ideal phase", anyPhase);
  registerAlias("PhaseIdeal", "vapor", "Vapor ideal phase");
  registerAlias("PhaseIdeal", "liquid", "Liquid ideal phase");
  registerAlias("PhaseIdeal", "solid", "Solid ideal phase");

  registerPhase<PhaseGeneric<Phase::Iapws>>("PhaseIapws", "phase based on the IAPWS-95 equation of state for pure water", fluidPhase);
  registerAlias("PhaseIapws", "vapor", "Vapor phase based on the IAPWS-95 equation of state for pure water");
  registerAlias("PhaseIapws", "liquid", "Liquid phase based on the IAPWS-95 equation of state for pure water");

  registerPhase<PhaseActivity<Phase::Activity::Nrtl1>>("PhaseNrtl1", "Liquid phase based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij");
  registerPhase<PhaseActivity<Phase::Activity::Nrtl2>>("PhaseNrtl2", "Liquid phase based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij");
  registerPhase<PhaseActivity<Phase::Activity::Unifac>>("PhaseUnifac", "Liquid phase based on the UNIFAC activity coefficient model");

  registerPhase<PhaseGeneric<Phase::Pcsaft>>("PhasePcsaft", "phase based on the PC-SAFT equation of state", fluidPhase);
  registerAlias("PhasePcsaft", "vapor", "Vapor phase based on the PC-SAFT equation of state");
  registerAlias("PhasePcsaft", "liquid", "Liquid phase based on the PC-SAFT equation of state");

  registerPhase<PhaseGeneric<Phase::Gerg2004>>("PhaseGerg2004", "phase based on the GERG2004 equation of state", fluidPhase);
  registerAlias("PhaseGerg2004", "vapor", "Vapor phase based on the GERG2004 equation of state");
  registerAlias("PhaseGerg2004", "liquid", "Liquid phase based on the GERG2004 equation of state");

  registerPhase<Cubic<Phase::EosCubic::VanDerWaals>>("PhaseVanDerWaals", "phase based on the Van der Waals equation of state", fluidPhase);
  registerAlias("PhaseVanDerWaals", "vapor", "Vapor phase based on the Van der Waals equation of state");
  registerAlias("PhaseVanDerWaals", "liquid", "Liquid phase based on the Van der Waals equation of state");

  registerPhase<Cubic<Phase::EosCubic::PengRobinson>>("PhasePengRobinson", "phase based on the Peng-Robinson equation of state", fluidPhase);
  registerAlias("PhasePengRobinson", "vapor", "Vapor phase based on the Peng-Robinson equation of state");
  registerAlias("PhasePengRobinson", "liquid", "Liquid phase based on the Peng-Robinson equation of state");

  registerPhase<Cubic<Phase::EosCubic::KwongRedlichSoave>>("PhaseKwongRedlichSoave", "phase based on the Kwong-Redlich-Soave equation of state", fluidPhase);
  registerAlias("PhaseKwongRedlichSoave", "vapor", "Vapor phase based on the Kwong-Redlich-Soave equation of state");
  registerAlias("PhaseKwongRedlichSoave", "liquid", "Liquid phase based on the Kwong-Redlich-Soave equation of state");
  // clang-format on
}

} // namespace

const Vurex::Core::Enumerator& phaseTypeEnum() {
  static const Vurex::Core::Enumerator enumerator =
      makeEnumerator("phaseTypeEnum", "phase types",
                     {{"vapor", "Vapor"}, {"liquid", "Liquid"}, {"solid", "Solid"}});
  return enumerator;
}

const Vurex::Core::Enumerator& phaseTypeEnum1() {
  static const Vurex::Core::Enumerator enumerator = makeEnumerator(
      "phaseTypeEnum1", "vapor or liquid phase types", {{"vapor", "Vapor"}, {"liquid", "Liquid"}});
  return enumerator;
}

void registerPhaseTypes() {
  if (counter++ == 0) registerTypes();
}

void unregisterPhaseTypes() {
  --counter;
}

int phaseTypeRegistrations() {
  return counter;
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const PhaseTypesGuard guard;
} // namespace

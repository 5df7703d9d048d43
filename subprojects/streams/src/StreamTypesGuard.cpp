// The table of the stream classes and the registration of the stream types:
// the classes of the table and, among them, the stream aliases that the
// phase models' rows offer, each after its base.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/streams/StreamTypesGuard.h"

#include "vurex/persistency/TypeTable.h"
#include "vurex/phases/PhaseModelTable.h"
#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/StreamIapwsLiquidVapor.h"
#include "vurex/streams/StreamOne.h"
#include "vurex/streams/StreamOneSolid.h"
#include "vurex/streams/StreamSimple.h"
#include "vurex/streams/StreamTabularLiquidLiquid.h"
#include "vurex/streams/StreamTabularLiquidVapor.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/streams/StreamTwoSolid.h"

#include <algorithm>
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

// A stream class of the listing, after the first `aliasesBefore` stream
// aliases.
struct StreamTypeRow {
  TypeRow type;
  int aliasesBefore;
};

template <class S>
StreamTypeRow stream(const char* name, const char* description, int aliasesBefore,
                     const std::vector<StringOption>& options = {}) {
  return {{.creator = creatorFor<S>,
           .name = name,
           .description = description,
           .category = "stream",
           .stringOptions = options},
          aliasesBefore};
}

// clang-format off
const std::vector<StreamTypeRow>& streamTypeTable() {
  static const std::vector<StreamTypeRow> table = {
      stream<StreamSimple<0, 1, 0>>("StreamSimpleLiquid", "Simple, mass-balance only stream with one liquid phase", 0),
      stream<StreamSimple<0, 0, 1>>("StreamSimpleSolid", "Simple, mass-balance only stream with one solid phase", 0),
      stream<StreamSimple<1, 0, 0>>("StreamSimpleVapor", "Simple, mass-balance only stream with one vapor phase", 0),
      stream<StreamSimple<0, 1, 1>>("StreamSimpleLiquidSolid", "Simple, mass-balance only stream with one liquid and one solid phase", 0),
      stream<StreamSimple<1, 1, 1>>("StreamSimpleLiquidSolidVapor", "Simple, mass-balance only stream with one liquid, one solid and one vapor phase", 0),
      stream<StreamOne>("StreamOne", "Parameterized single-phase stream", 0, onePhase()),
      stream<StreamTwo<FlashVl>>("StreamVl", "Parameterized two-phase stream with kvli independent from temperature and composition", 16, vapourLiquid()),
      stream<StreamTwo<FlashVlT>>("StreamVlT", "Parameterized two-phase stream with kvli dependent from temperature but not from composition", 16, vapourLiquid()),
      stream<StreamTwo<FlashVlTx>>("StreamVlTx", "Parameterized vapor-liquid stream with with kvli dependent from temperature and composition", 16, vapourLiquid()),
      stream<StreamTwo<FlashLlTx>>("StreamLlTx", "Parametrized liquid-liquid stream with with kvli dependent from temperature and composition", 16, liquidLiquid()),
      stream<StreamTabularLiquidLiquid>("StreamTabularLiquidLiquid", "aaaaaaaaaaaaaaa", 16),
      stream<StreamTabularLiquidVapor>("StreamTabularLiquidVapor", "aaaaaaaaaaaaaaa", 16),
      stream<StreamOneSolid>("StreamOneSolid", "Parameterized stream with a single fluid phase and one solid phase", 26, oneFluidPhase()),
      stream<StreamTwoSolid<FlashVlT>>("StreamSolidVlT", "Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature but not from composition", 31, vapourLiquid()),
      stream<StreamTwoSolid<FlashVlTx>>("StreamSolidVlTx", "Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature and from composition", 31, vapourLiquid()),
      stream<StreamIapwsLiquidVapor>("StreamIapwsLiquidVapor", "Stream based on the IAPWS-95 equation of state with one liquid and one vapor phase", 35),
  };
  return table;
}
// clang-format on

// What a shape of stream adds to the model's word and to the stream stem.
struct ShapeWords {
  const char* name;
  const char* phrase;
};

ShapeWords wordsOf(StreamShape shape) {
  switch (shape) {
  case StreamShape::vapor:
    return {"Vapor", " with one vapor phase"};
  case StreamShape::liquid:
    return {"Liquid", " with one liquid phase"};
  case StreamShape::solid:
    return {"Solid", " with one solid phase"};
  case StreamShape::liquidLiquid:
    return {"LiquidLiquid", " with two liquids"};
  case StreamShape::liquidVapor:
    return {"LiquidVapor", " with one liquid and one vapor phase"};
  case StreamShape::solidVapor:
    return {"SolidVapor", " with one solid and one vapor phase"};
  case StreamShape::liquidSolid:
    return {"LiquidSolid", " with one liquid and one solid phase"};
  case StreamShape::liquidSolidVapor:
    return {"LiquidSolidVapor", " with one liquid, one solid and one vapor phase"};
  }
  return {"", ""};
}

// A stream alias over a phase model: its base stream and the phases it presets.
struct StreamAlias {
  std::string name;
  std::string description;
  std::string base;
  std::vector<std::string> phases;
  int listed;
};

// The vapour beside a model without phase types (a liquid-only activity
// model) is ideal.
std::string vapourOf(const PhaseModelRow& model) {
  return model.phaseTypes == PhaseTypeChoice::none ? std::string("PhaseIdeal<vapor>")
                                                   : phaseOfType(model, "vapor");
}

StreamAlias aliasOf(const PhaseModelRow& model, const StreamVariant& variant) {
  const ShapeWords words = wordsOf(variant.shape);
  StreamAlias alias;
  alias.name =
      variant.name != nullptr
          ? variant.name
          : "Stream" + std::string(model.name).substr(std::string("Phase").size()) + words.name;
  alias.description = variant.description != nullptr ? variant.description
                                                     : std::string(model.streamStem) + words.phrase;
  alias.listed = variant.listed;
  const std::string liquid = phaseOfType(model, "liquid");
  const bool byComposition = model.compositionDependentK;
  switch (variant.shape) {
  case StreamShape::vapor:
    alias.base = "StreamOne";
    alias.phases = {vapourOf(model)};
    break;
  case StreamShape::liquid:
    alias.base = "StreamOne";
    alias.phases = {liquid};
    break;
  case StreamShape::solid:
    alias.base = "StreamOne";
    alias.phases = {phaseOfType(model, "solid")};
    break;
  case StreamShape::liquidLiquid:
    alias.base = "StreamLlTx";
    alias.phases = {liquid, liquid};
    break;
  case StreamShape::liquidVapor:
    alias.base = byComposition ? "StreamVlTx" : "StreamVlT";
    alias.phases = {vapourOf(model), liquid};
    break;
  case StreamShape::solidVapor:
    alias.base = "StreamOneSolid";
    alias.phases = {vapourOf(model)};
    break;
  case StreamShape::liquidSolid:
    alias.base = "StreamOneSolid";
    alias.phases = {liquid};
    break;
  case StreamShape::liquidSolidVapor:
    alias.base = byComposition ? "StreamSolidVlTx" : "StreamSolidVlT";
    alias.phases = {vapourOf(model), liquid};
    break;
  }
  return alias;
}

// Every stream alias over the phase models, in the order of the listing:
// those with a place by it, then the others in the order of the table.
std::vector<StreamAlias> streamAliases() {
  std::vector<StreamAlias> aliases;
  for (const PhaseModelRow& model : phaseModelTable()) {
    for (const StreamVariant& variant : model.streams)
      aliases.push_back(aliasOf(model, variant));
  }
  std::stable_sort(aliases.begin(), aliases.end(), [](const StreamAlias& a, const StreamAlias& b) {
    return a.listed != 0 && (b.listed == 0 || a.listed < b.listed);
  });
  return aliases;
}

// A base with one fluid phase presets "embeddedTypePhase", one with two
// "embeddedTypePhase[0]" and "embeddedTypePhase[1]".
void registerAlias(const StreamAlias& alias) {
  Defaults presets("", "");
  if (alias.phases.size() == 1) {
    presets.setString("embeddedTypePhase", alias.phases[0]);
  } else {
    presets.setString("embeddedTypePhase[0]", alias.phases[0])
        .setString("embeddedTypePhase[1]", alias.phases[1]);
  }
  registerAliasRow(alias.base,
                   {.name = alias.name, .description = alias.description, .presets = presets});
}

void registerTypes() {
  const std::vector<StreamAlias> aliases = streamAliases();
  std::size_t next = 0;
  const auto registerAliasesUpTo = [&](std::size_t count) {
    for (; next < count && next < aliases.size(); ++next)
      registerAlias(aliases[next]);
  };
  for (const StreamTypeRow& row : streamTypeTable()) {
    registerAliasesUpTo(static_cast<std::size_t>(row.aliasesBefore));
    registerTypeRow(row.type);
  }
  registerAliasesUpTo(aliases.size());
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

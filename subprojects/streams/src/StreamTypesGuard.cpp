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
#include "vurex/streams/StreamVariants.h"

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
StreamTypeRow stream(const char* description, int aliasesBefore,
                     const std::vector<StringOption>& options = {}) {
  return {rowFor<S>({.description = description, .category = "stream", .stringOptions = options}),
          aliasesBefore};
}

// clang-format off
const std::vector<StreamTypeRow>& streamTypeTable() {
  static const std::vector<StreamTypeRow> table = {
      stream<StreamSimple<0, 1, 0>>("Simple, mass-balance only stream with one liquid phase", 0),
      stream<StreamSimple<0, 0, 1>>("Simple, mass-balance only stream with one solid phase", 0),
      stream<StreamSimple<1, 0, 0>>("Simple, mass-balance only stream with one vapor phase", 0),
      stream<StreamSimple<0, 1, 1>>("Simple, mass-balance only stream with one liquid and one solid phase", 0),
      stream<StreamSimple<1, 1, 1>>("Simple, mass-balance only stream with one liquid, one solid and one vapor phase", 0),
      stream<StreamOne>("Parameterized single-phase stream", 0, onePhase()),
      stream<StreamTwo<FlashVl>>("Parameterized two-phase stream with kvli independent from temperature and composition", 16, vapourLiquid()),
      stream<StreamTwo<FlashVlT>>("Parameterized two-phase stream with kvli dependent from temperature but not from composition", 16, vapourLiquid()),
      stream<StreamTwo<FlashVlTx>>("Parameterized vapor-liquid stream with with kvli dependent from temperature and composition", 16, vapourLiquid()),
      stream<StreamTwo<FlashLlTx>>("Parametrized liquid-liquid stream with with kvli dependent from temperature and composition", 16, liquidLiquid()),
      stream<StreamTabularLiquidLiquid>("aaaaaaaaaaaaaaa", 16),
      stream<StreamTabularLiquidVapor>("aaaaaaaaaaaaaaa", 16),
      stream<StreamOneSolid>("Parameterized stream with a single fluid phase and one solid phase", 26, oneFluidPhase()),
      stream<StreamTwoSolid<FlashVlT>>("Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature but not from composition", 31, vapourLiquid()),
      stream<StreamTwoSolid<FlashVlTx>>("Parameterized three-phase stream with two fluid phases and one solid phase and with kvli dependent from temperature and from composition", 31, vapourLiquid()),
      stream<StreamIapwsLiquidVapor>("Stream based on the IAPWS-95 equation of state with one liquid and one vapor phase", 35),
  };
  return table;
}
// clang-format on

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
  const std::vector<StreamAlias> aliases = streamAliasesOf(phaseModelTable());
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

// The "source" and "sink" units of a flowsheet.

#include "vurex/flowsheet/Terminator.h"

#include <vector>

#include "Invariant.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Flowsheet::requireInvariant;
using Vurex::Utility::withCallerTrail;

// The tag alone decides the role and with it which side may have no connections. Any other tag
// throws, so the rest of the class only has to tell these two apart.
Terminator::Terminator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  constexpr const char* self = "Terminator::Terminator";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  if (tag() == "source") {
    maxNIn = 0;
    maxNOut = -1;
  } else if (tag() == "sink") {
    maxNIn = -1;
    maxNOut = 0;
  } else {
    throw ErrorConnectivity(self, tag().c_str(),
                            "invalid tag for Terminator: only source or sink allowed");
  }
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Terminator::~Terminator() = default;

const std::string& Terminator::type() const {
  return FlowsheetTypeNames::terminator;
}

// Runs evaluate() with solution mode 1, one of the modes passed on to the outlet streams.
void Terminator::calculate(int level) {
  evaluate(1, static_cast<unsigned>(level));
}

// Checks the connections, then has each attached outlet stream calculated unless its state comes
// from an enclosing flowsheet. The work is done for "source"; "sink" may have no outlets. The
// calculation count rises only if no check or stream has thrown.
void Terminator::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "Terminator::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    constexpr const char* source = "Terminator";
    if (tag() == "source") requireInvariant(inlets().empty(), self, "inlets_.size() == 0", source);
    if (tag() == "sink") requireInvariant(outlets().empty(), self, "outlets_.size() == 0", source);
    requireInvariant(parent() != nullptr, self, "parent() != nullptr", source);
    // Joining a cut again detaches its stream from "source" and leaves a
    // free position among the outlet ports, so the streams actually
    // attached are counted, not the positions.
    const std::vector<EdgeBase*> attached = connectedOutlets();
    requireInvariant(attached.size() == static_cast<std::size_t>(nOut.value()), self,
                     "equal_unsigned_signed(outlets_.size(), nOut.value())", source);
    VUREX_TRACE(verbosity_, 4, self, "outlets = " << attached.size() << " nOut = " << nOut.value());
    for (EdgeBase* stream : attached) {
      VUREX_TRACE(verbosity_, 4, self, "Processing outlet stream " << stream->fullTag());
      auto* calculable = my_cast<EdgeBase*>(stream, self);
      // A cut stream is calculated even in an embedded flowsheet, as its values come from the tear
      // and not from an outer stream.
      const std::string& cutsource = stream->S("cutsource");
      if (!cutsource.empty()) {
        VUREX_TRACE(verbosity_, 4, self, "stream " << stream->tag() << " is cut");
        calculable->go(solutionMode, static_cast<int>(level) + 1);
      } else {
        VUREX_TRACE(verbosity_, 4, self, "stream " << stream->tag() << " is not cut");
        if (!suppliedFromOutside_(*stream))
          calculable->go(solutionMode, static_cast<int>(level) + 1);
        else
          VUREX_TRACE(verbosity_, 4, self, "skip flash for stream " << stream->fullTag());
      }
      VUREX_TRACE(verbosity_, 4, self, "Processed outlet stream " << stream->fullTag());
    }
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// Tells whether an outer stream already sets the state of this feed, in which case calculating it
// here is skipped. A root flowsheet has nothing around it, so the answer is no; under a parent
// that is not a FlowSheet it is yes.
bool Terminator::suppliedFromOutside_(const EdgeBase& stream) const {
  constexpr const char* self = "Terminator::go";
  auto* flowsheet = dynamic_cast<FlowSheet*>(parent());
  if (flowsheet != nullptr && flowsheet->root() == flowsheet) {
    VUREX_TRACE(verbosity_, 4, self, "not inside flowsheet-in-flowsheet");
    return false;
  }
  VUREX_TRACE(verbosity_, 4, self, "inside flowsheet-in-flowsheet");
  if (flowsheet == nullptr) return true;
  // The stream tag is turned into the index of the inlet it is bound to, and only a connected
  // inlet counts as supplied. Indices start at 0, so port "in10" has index 9. A feed whose inlet
  // is left open is calculated like any other.
  const int inlet = flowsheet->inletConnection(stream.tag());
  return flowsheet->inletConnected(static_cast<unsigned>(inlet));
}

// Inflow minus outflow, so a surplus of inflow is positive and a closed balance gives zero.
Value Terminator::massBalance() {
  return mdotin_ - mdotout_;
}

Value Terminator::energyBalance() {
  return cduty_;
}

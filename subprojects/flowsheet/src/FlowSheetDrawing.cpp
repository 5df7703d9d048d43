// What a flowsheet tells as a unit of an outer flowsheet and as a model of
// its own: its connection check, its mass and energy balances, its layered
// drawing and its plain DOT graph.

#include <sstream>
#include <string>
#include <vector>

#include "vurex/components/ListComponents.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/flowsheet/FlowSheetPrivate.h"
#include "vurex/flowsheet/Layout.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/OutputFile.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// Answers for a flowsheet in two roles, as a unit inside an outer one and as a case of its own,
// and `root()` decides which applies. The two balance queries share one summing template, which
// takes a function for a unit's term and another for a stream's term. `calculateBalance` instead
// fills the stored balance fields, from the "source" and "sink" units when the flowsheet is the
// root. The drawing code works on the task graph held by the bookkeeping object, and taking out
// the cuts there also changes what later graph queries see.
bool endsWithBis(const std::string& tag) {
  // The length of at least 4 keeps a tag that is just "bis" from matching, since stripping the
  // suffix would leave an empty cut name.
  return tag.size() >= 4 && tag.compare(tag.size() - 3, 3, "bis") == 0;
}

} // namespace

bool FlowSheet::check() {
  constexpr const char* self = "FlowSheet::check";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  VUREX_TRACE(verbosity_, 4, self, "Now checking Edges");
  for (const auto& [tag, child] : children()) {
    const auto* stream = dynamic_cast<const EdgeBase*>(child.get());
    if (stream == nullptr) continue;
    // Both ends of a stream are tested, first the unit it leaves, then the unit it enters.
    for (const bool from : {true, false}) {
      const std::string unitTag = stream->S(from ? "fromTAG" : "toTAG");
      const std::string port = stream->S(from ? "fromPort" : "toPort");
      const VertexBase& unit = *my_cast<VertexBase*>(&at(unitTag), self);
      // The link is stored twice, as port to edge and edge to port, and both must agree with the
      // stream's own strings. If port "out1" gives S1 but S1 gives "out2", the check throws.
      if (unit.edgeFromPort(port) != tag || unit.portFromEdge(tag) != port)
        throw ErrorConnectivity(self, tag.c_str(), "connectivity mismatch");
    }
  }
  VUREX_TRACE(verbosity_, 4, self, "Now checking Vertexes");
  bool result = false;
  for (const auto& [tag, child] : children()) {
    // The nested check stands left of `||`, so it runs even when an earlier one has already
    // returned true. The base class check below is placed first for the same reason.
    if (auto* flowsheet = dynamic_cast<FlowSheet*>(child.get()))
      result = flowsheet->check() || result;
  }
  return Connectivity::check() || result;
}

namespace {

// Sums the balances of the units (terminators excluded) and, for an
// embedded flowsheet, the flows of its external ports that no outer stream
// feeds or takes: `term` gives a stream's contribution.
template <class UnitTerm, class StreamTerm>
Value sumBalance(FlowSheet& flowsheet, const FlowSheet::Private& bookkeeping, Value total,
                 const char* self, UnitTerm unitTerm, StreamTerm streamTerm) {
  for (const auto& [tag, child] : flowsheet.children()) {
    auto* unit = dynamic_cast<VertexBase*>(child.get());
    if (unit == nullptr || unit->type() == "Terminator") continue;
    const Value value = unitTerm(*unit);
    total = total + value;
    VUREX_TRACE(flowsheet.verbosity(), 4, self,
                "Adding " << unit->fullTag() << " = " << value.value());
  }
  // Skipped when there is no root or the flowsheet is its own root, so the total is then the sum
  // over units alone.
  if (flowsheet.root() != &flowsheet && flowsheet.root() != nullptr) {
    for (const auto& [port, streamTag] : bookkeeping.inputPorts()) {
      const int i = flowsheet.inletIdFromPort(port);
      Stream& stream = *my_cast<Stream*>(&flowsheet.at(streamTag), self);
      // Only ports without an outer stream count, inlets subtracted and outlets added. With units
      // summing to 0, an unfed inlet of 2 kg/s and an untaken outlet of 1.5 kg/s give 0 - 2 + 1.5
      // = -0.5 kg/s.
      if (!flowsheet.inletConnected(static_cast<unsigned>(i)))
        total = total - streamTerm(stream, true);
    }
    for (const auto& [port, streamTag] : bookkeeping.outputPorts()) {
      const int i = flowsheet.outletIdFromPort(port);
      Stream& stream = *my_cast<Stream*>(&flowsheet.at(streamTag), self);
      if (!flowsheet.outletConnected(static_cast<unsigned>(i)))
        total = total + streamTerm(stream, false);
    }
  }
  return total;
}

} // namespace

Value FlowSheet::massBalance() {
  constexpr const char* self = "FlowSheet::massBalance";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    const Value mbtot = sumBalance(
        *this, bookkeeping(), Value(0.0, "kg/s"), self,
        [](VertexBase& unit) { return unit.massBalance(); },
        [](Stream& stream, bool) { return Value(stream.totalPhase()->mdot); });
    VUREX_TRACE(verbosity_, 4, self, "Done with mbtot = " << mbtot.value());
    return mbtot;
  });
}

Value FlowSheet::energyBalance() {
  constexpr const char* self = "FlowSheet::energyBalance";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    const Value ebtot = sumBalance(
        *this, bookkeeping(), Value(0.0, "W"), self,
        [](VertexBase& unit) { return unit.energyBalance(); },
        [&](Stream& stream, bool inlet) {
          const auto* phase = stream.totalProperties();
          // A stream without total properties adds 0 W instead of stopping the sum.
          if (phase == nullptr) return Value(0.0, "W");
          VUREX_TRACE(verbosity_, 4, self,
                      (inlet ? "  in_Tphase_MNP->h = " : "  out_Tphase_MNP->h = ")
                          << Value(phase->h).value());
          // Mass flow times specific enthalpy gives a power: 2 kg/s at 1000 J/kg is 2000 W.
          return Value(phase->mdot) * Value(phase->h);
        });
    VUREX_TRACE(verbosity_, 4, self, "Done with ebtot = " << ebtot.value());
    return ebtot;
  });
}

void FlowSheet::calculateBalance() {
  constexpr const char* self = "FlowSheet::calculateBalance";
  // An embedded flowsheet is balanced over its outer streams like any unit.
  if (root() != nullptr && root() != this) {
    Connectivity::calculateBalance();
    return;
  }
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // A case has no outer streams: its feeds leave "source" and its products
    // reach "sink", whose own balances leave the cut streams out.
    VertexBase& source = *my_cast<VertexBase*>(&at("source"), self);
    VertexBase& sink = *my_cast<VertexBase*>(&at("sink"), self);
    // Both terminators must be computed before their results are read below.
    source.calculateBalance();
    sink.calculateBalance();
    // The flowsheet's own balances are reset before the new values are written, so this has to
    // stay ahead of the assignments.
    resetBalances();
    // What leaves "source" is the inflow of the case, and what enters "sink" is its outflow, hence
    // the crossed names.
    mdotin_ = source.Q("mdotout");
    mdotout_ = sink.Q("mdotin");
    cmdot_ = mdotin_ - mdotout_;
    // "source" counts the feeds as leaving it (negative), "sink" the
    // products as entering it (positive).
    cduty_ = Value(0.0, "W") - source.Q("cduty") - sink.Q("cduty");
    // Bounded by the vector's size as well as `NCOMPONENTS`, so a shorter vector is never overrun.
    // The signs work as for the duty: a source term of -2 and a sink term of 1.5 give 0 + 2 - 1.5
    // = 0.5 kg/s.
    for (int i = 0; i < NCOMPONENTS && static_cast<std::size_t>(i) < mdotcomps_.size(); ++i)
      mdotcomps_[static_cast<std::size_t>(i)] =
          Value(0.0, "kg/s") - source.Q("mdotcomps", i) - sink.Q("mdotcomps", i);
  });
}

// Returns true whenever it returns at all, so a failure can reach the caller only as an exception.
// The last parameter is ignored.
bool FlowSheet::printSvg(const std::string& fileName, bool tiny, bool raster, unsigned) {
  constexpr const char* self = "FlowSheet::printSvg";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // The drawing is collected in memory, and the file is rewritten only once the layout code has
  // finished.
  std::ostringstream out;
  withCallerTrail(self, [&] {
    // Only the streams that leave a cut ("<tag>bis") name the cuts; the
    // records' own streams are never queued a second time.
    std::vector<std::string> cuts;
    for (const auto& [tag, child] : children()) {
      VUREX_TRACE(verbosity_, 4, self, "Looking at: " << tag << " type = " << child->type());
      if (dynamic_cast<const EdgeBase*>(child.get()) == nullptr) continue;
      VUREX_TRACE(verbosity_, 4, self, "Looking at edge: " << tag);
      // "S3bis" yields the cut "S3". Names are gathered first and the cuts removed in a later
      // loop, so `children()` is not being iterated while the flowsheet changes.
      if (endsWithBis(tag)) cuts.push_back(tag.substr(0, tag.size() - 3));
    }
    // The result is only traced; a graph with cycles goes on to the next steps as well.
    VUREX_TRACE(verbosity_, 4, self, "Graph is " << (isDag() ? "" : "not ") << "acyclic");
    for (const std::string& cut : cuts) {
      VUREX_TRACE(verbosity_, 4, self, "Removing cut " << cut);
      // This acts on the flowsheet itself, not on a copy, and nothing in this function puts the
      // cuts back.
      removeCut(cut);
      bookkeeping().taskGraph().revertEdge(cut);
    }
    VUREX_TRACE(verbosity_, 4, self, "Instantiating Layout");
    // Built only after every cut has been handled, because the layout takes the graph as its
    // input.
    Layout layout(bookkeeping().taskGraph());
    // The same cut names are passed on to the layout, and this must happen before `run()`.
    for (const std::string& cut : cuts)
      layout.markBackward(cut);
    VUREX_TRACE(verbosity_, 4, self, "Setting options");
    layout.setMargin(20.0);
    layout.setDebug(true);
    layout.setBalanced(false);
    layout.setMinimumVertexSpacing(10.0);
    layout.setMinimumChannelWidth(20.0);
    layout.setTrackSpacing(10.0);
    VUREX_TRACE(verbosity_, 4, self, "Performing actual layout");
    layout.run();
    VUREX_TRACE(verbosity_, 4, self, "Printing to SVG");
    if (tiny)
      layout.printSvgTiny(out, raster);
    else
      layout.printSvg(out, raster);
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
  Vurex::Utility::rewriteFile(self, fileName, out.view());
  return true;
}

// Draws the graph as it stands, including any edges an earlier `printSvg` has changed.
void FlowSheet::printDot(const std::string& fileName, int offset) {
  bookkeeping().taskGraph().printDot(fileName, offset);
}

// Evaluated afresh on the current graph, so the answer may differ before and after `printSvg`.
bool FlowSheet::isDag() {
  return bookkeeping().taskGraph().isDag();
}

// The bookkeeping of a flowsheet: graph, cuts, external connections and the
// copies across its boundary.

#include "vurex/flowsheet/FlowSheetPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Invariant.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/persistency/Cast.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/FlashUnknowns.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

using Vurex::Flowsheet::requireInvariant;
using Vurex::Utility::FlashMode;

namespace {

constexpr const char* source = "FlowSheetPrivate";

// The external port index of `port`: the digits after its first
// `prefixLength` characters, as atoi reads them, minus 1.
int boundaryIndex(const std::string& port, std::size_t prefixLength, const char* function) {
  const int i = std::atoi(port.c_str() + std::min(prefixLength, port.size())) - 1;
  requireInvariant(i >= 0, function, "i >= 0", source);
  return i;
}

// Whether two streams are of one type with phases of the same types.
bool ofOneKind(const Stream& a, const Stream& b) {
  const auto sameType = [](const Phase::Mass* x, const Phase::Mass* y) {
    return x->type() == y->type();
  };
  return a.type() == b.type() && std::equal(a.phases().begin(), a.phases().end(),
                                            b.phases().begin(), b.phases().end(), sameType);
}

// Where `to` has a phase `from` lacks (a two-phase stream receiving a
// one-phase one), the copy by tag leaves that phase, and the phase the
// source's total stands for, as they were: `from`'s lone phase goes whole
// into the phase of its index, and each phase `from` lacks holds nothing,
// at fraction 0 (with the total's composition, at which its model is
// defined). A one-phase `to` is its total, copied already. Whether `to` has
// a phase `from` lacks.
bool placeCopiedPhases(Stream& from, Stream& to) {
  Phase::Mass& total = *to.totalPhase();
  const auto lacked = [&](Phase::Mass* phase) {
    return phase != &total && from.findPhase(phase->phaseIndex()) == nullptr;
  };
  if (std::none_of(to.phases().begin(), to.phases().end(), lacked)) return false;
  for (Phase::Mass* phase : to.phases()) {
    const Phase::Mass* source = from.findPhase(phase->phaseIndex());
    // A phase of its own in the source was copied by its tag.
    if (phase == &total || (source != nullptr && source != from.totalPhase())) continue;
    phase->fraction = source != nullptr ? adimensionalOne : adimensionalZero;
    for (std::size_t i = 0; i < total.fracs().size(); ++i)
      phase->fracs()[i] = total.fracs()[i];
    phase->totalFlow() = total.totalFlow() * phase->fraction;
    phase->calculateX(total.representation());
  }
  return true;
}

// The copy of one stream onto another across the flowsheet boundary; the
// receiving stream is flashed at PH from its own P and T next time. Nothing
// flashes a copy of an inlet, so the unknowns of the source's answer that
// the estimate would replace (an equation-of-state phase's density) are
// carried over: the copy is an answer of its own flash. A phase the source
// lacks is held absent in that flash, as the receiving stream's own flash
// holds a phase it finds absent: its fraction stays 0 and its K-values where
// the estimate puts them. Whether the copy holds such a phase.
bool copyStream(Stream& from, Stream& to) {
  to = from;
  const bool lacks = placeCopiedPhases(from, to);
  // The last copy's absent phase is this copy's to find again.
  if (lacks) to.releaseVanishedPhase();
  to.setFlash(FlashMode::PH);
  to.estimate(to.pressure, to.temperature);
  to.estimateFlash();
  Vurex::Units::carryFlashUnknowns(to, from);
  if (!lacks || to.objective() == nullptr) return false;
  FlashVerdict::residualMaximum(to);
  to.settleVanishedPhase();
  return true;
}

} // namespace

FlowSheet::Private::Private(FlowSheet& owner)
    : q_(owner), taskGraph_(std::make_unique<TaskGraph>()),
      solver_(0, static_cast<ObjectiveNleAdFlowsheet*>(&owner)) {}

FlowSheet::Private::~Private() = default;

Stream& FlowSheet::Private::stream_(const std::string& tag, const char* caller) {
  return *my_cast<Stream*>(&q_.at(tag), caller);
}

VertexBase& FlowSheet::Private::vertex_(const std::string& tag, const char* caller) {
  return *my_cast<VertexBase*>(&q_.at(tag), caller);
}

void FlowSheet::Private::build() {
  constexpr const char* self = "FlowSheet::Private::build";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  VUREX_TRACE(verbosity_, 4, self, "Restoring Vertexes");
  for (const auto& [tag, child] : q_.children()) {
    VUREX_TRACE(verbosity_, 4, self, "Looking at " << tag << " of type " << child->type());
    if (auto* vertex = dynamic_cast<VertexBase*>(child.get())) {
      VUREX_TRACE(verbosity_, 4, self, "Restoring vertex " << tag);
      taskGraph_->addVertex(vertex);
      VUREX_TRACE(verbosity_, 4, self, "Restored " << tag);
    }
  }
  VUREX_TRACE(verbosity_, 4, self, "Connecting Edges");
  for (const auto& [tag, child] : q_.children()) {
    auto* edge = dynamic_cast<EdgeBase*>(child.get());
    if (edge == nullptr) continue;
    const std::string fromTag = edge->S("fromTAG");
    std::string fromPort = edge->S("fromPort");
    const std::string toTag = edge->S("toTAG");
    std::string toPort = edge->S("toPort");
    VUREX_TRACE(verbosity_, 4, self, "Connecting edge " << tag);
    VUREX_TRACE(verbosity_, 4, self, "fromTAG = " << fromTag << " fromPort = " << fromPort);
    VUREX_TRACE(verbosity_, 4, self, "toTAG = " << toTag << " toPort = " << toPort);
    // The external port names are checked before the attachments: a port
    // of "source" or "sink" without "out" or "in" would otherwise fail in
    // the attachment, without saying which stored string is wrong.
    std::string inlet = fromPort;
    if (fromTag == "source" && !replaceFirst(inlet, "out", "in"))
      throw ErrorConnectivity(self, q_.tag().c_str(), "the from port does not contain out");
    std::string outlet = toPort;
    if (toTag == "sink" && !replaceFirst(outlet, "in", "out"))
      throw ErrorConnectivity(self, q_.tag().c_str(), "the to port does not contain in");
    taskGraph_->addEdge(fromTag, toTag, edge);
    vertex_(fromTag, self).attach(edge, fromPort);
    if (fromTag == "source") {
      VUREX_TRACE(verbosity_, 4, self, "Setting as input stream");
      q_.setInputConnection(inlet, tag);
    }
    vertex_(toTag, self).attach(edge, toPort);
    if (toTag == "sink") {
      VUREX_TRACE(verbosity_, 4, self, "Setting as output stream");
      q_.setOutputConnection(outlet, tag);
    }
    VUREX_TRACE(verbosity_, 4, self, "Connected " << tag);
  }
  VUREX_TRACE(verbosity_, 4, self, "build complete");
}

void FlowSheet::Private::addCut_(std::string sin, std::string sout) {
  constexpr const char* self = "FlowSheet::Private::addCut_";
  VUREX_TRACE(verbosity_, 3, self, "Adding sin = " << sin << " sout = " << sout);
  Stream& leaving = stream_(sin, self);
  Stream& entering = stream_(sout, self);
  q_.addCutPair(sout, &leaving, &entering);
  leaving.S("cutsource") = sout;
}

void FlowSheet::Private::removeCut_(std::string sin, std::string sout) {
  constexpr const char* self = "FlowSheet::Private::removeCut_";
  VUREX_TRACE(verbosity_, 3, self, "Removing sin = " << sin << " sout = " << sout);
  Stream& leaving = stream_(sin, self);
  Stream& entering = stream_(sout, self);
  VUREX_TRACE(verbosity_, 4, self, "sout[cutdest] = " << entering.S("cutdest"));
  VUREX_TRACE(verbosity_, 4, self, "sin[cutsource] = " << leaving.S("cutsource"));
  requireInvariant(entering.S("cutdest") == sin, self, "sout[cutdest] == sin", source);
  requireInvariant(leaving.S("cutsource") == sout, self, "sin[cutsource] == sout", source);
  entering.S("cutdest") = "";
  leaving.S("cutsource") = "";
  q_.removeCutPair(sout);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void FlowSheet::Private::checkConnection_(const std::map<std::string, std::string>& map,
                                          const std::string& port) {
  if (map.count(port) != 0)
    throw ErrorRunTime("FlowSheet::Private::checkConnection_",
                       ("port " + port + " already connected").c_str());
}

void FlowSheet::Private::checkInputConnection_(const std::string& port,
                                               const std::string& streamTag) {
  constexpr const char* self = "FlowSheet::Private::checkInputConnection_";
  checkConnection_(inputPorts_, port);
  if (inputStreams_.count(streamTag) != 0)
    throw ErrorRunTime(self, ("stream " + streamTag + " already connected").c_str());
  if (q_.at(streamTag).S("fromTAG") != "source")
    throw ErrorRunTime(self, ("stream " + streamTag + " is not coming from source").c_str());
}

void FlowSheet::Private::checkOutputConnection_(const std::string& port,
                                                const std::string& streamTag) {
  constexpr const char* self = "FlowSheet::Private::checkOutputConnection_";
  checkConnection_(outputPorts_, port);
  if (outputStreams_.count(streamTag) != 0)
    throw ErrorRunTime(self, ("stream " + streamTag + " already connected").c_str());
  if (q_.at(streamTag).S("toTAG") != "sink")
    throw ErrorRunTime(self, ("stream " + streamTag + " is not going to sink").c_str());
}

void FlowSheet::Private::copyInlets() {
  constexpr const char* self = "FlowSheet::Private::copyInlets";
  refusedInlets_.clear();
  if (inputPorts_.empty()) throw ErrorRunTime(self, "no inlets connected");
  VUREX_TRACE(verbosity_, 4, self, "Copying inlet streams");
  for (const auto& [port, streamTag] : inputPorts_) {
    const int i = boundaryIndex(port, 2, self);
    Stream& internal = stream_(streamTag, self);
    if (q_.inletConnected(static_cast<unsigned>(i))) {
      Stream& external = *my_cast<Stream*>(q_.inlet(static_cast<unsigned>(i)), self);
      VUREX_TRACE(verbosity_, 4, self,
                  "Now copying external stream " << external.fullTag() << " to internal stream "
                                                 << internal.fullTag());
      // A copy of the same kind holds its feed's own answer.
      const bool sameKind = ofOneKind(external, internal);
      const bool heldAbsent = copyStream(external, internal);
      if (sameKind) continue;
      // Nothing flashes an inlet's copy: one of another kind is judged as
      // an outlet's is.
      std::string refusal = FlashVerdict::missedCopy(internal, external.tag(), "inlet", heldAbsent);
      if (!refusal.empty()) refusedInlets_.push_back(std::move(refusal));
    } else if (internal.S("cutsource").empty()) {
      q_.addWarning("source stream " + internal.tag() +
                    " is not connected to any external inlet stream nor is it a cut stream");
    }
  }
}

void FlowSheet::Private::copyOutlets() {
  constexpr const char* self = "FlowSheet::Private::copyOutlets";
  for (const std::string& refusal : refusedInlets_)
    q_.addError(refusal);
  if (outputPorts_.empty()) throw ErrorRunTime(self, "no outlets connected");
  VUREX_TRACE(verbosity_, 4, self, "Copying outlet streams");
  for (const auto& [port, streamTag] : outputPorts_) {
    const int i = boundaryIndex(port, 3, self);
    Stream& internal = stream_(streamTag, self);
    if (q_.outletConnected(static_cast<unsigned>(i))) {
      Stream& external = *my_cast<Stream*>(q_.outlet(static_cast<unsigned>(i)), self);
      VUREX_TRACE(verbosity_, 4, self,
                  "Now copying internal stream " << internal.fullTag() << " to external stream "
                                                 << external.fullTag());
      const bool heldAbsent = copyStream(internal, external);
      // An outlet of another kind than the stream it copies (a vapour
      // stream on a condensate) may have no state of its own phases at the
      // copy's temperature, pressure and enthalpy: its flash's equations
      // then do not hold, and the copy is no answer. A flowsheet that holds
      // the composite judges that flash at its answer; the composite names
      // the cause first.
      q_.addError(FlashVerdict::missedCopy(external, internal.tag(), "outlet", heldAbsent));
    } else if (internal.S("cutdest").empty()) {
      q_.addWarning("destination stream " + internal.tag() +
                    " is not connected to any external outlet stream nor is it a cut stream");
    }
  }
}

void FlowSheet::Private::include(ObjectiveNleAd& objective) {
  VUREX_TRACE(verbosity_, 3, "FlowSheet::Private::include", "Entered for " << objective.name());
  objectives_.push_back(&objective);
  q_.addObjectiveFunction(objective);
  ++nObjectives_;
}

void FlowSheet::Private::postMakeEdge_(Node& edge, const std::string& from, std::string& fromPort,
                                       const std::string& to, std::string& toPort) {
  constexpr const char* self = "FlowSheet::Private::postMakeEdge_";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for edge " << edge.tag() << " from " << from << ":" << fromPort << " to "
                                  << to << ":" << toPort);
  auto* stream = my_cast<EdgeBase*>(&edge, self);
  taskGraph_->addEdge(from, to, stream);
  VertexBase& fromVertex = vertex_(from, self);
  fromVertex.translate(fromPort);
  fromVertex.attach(stream, fromPort);
  VertexBase& toVertex = vertex_(to, self);
  toVertex.translate(toPort);
  toVertex.attach(stream, toPort);
  stream->S("fromTAG") = from;
  stream->S("toTAG") = to;
  stream->S("fromPort") = fromPort;
  stream->S("toPort") = toPort;
  VUREX_TRACE(verbosity_, 4, self, "from = " << from << " from.id = " << fromVertex.id());
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// The flowsheet: construction, building operations, external connections,
// setup.

#include "vurex/flowsheet/FlowSheet.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <vector>

#include "vurex/flowsheet/FlowSheetPrivate.h"
#include "vurex/persistency/Cast.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

using Vurex::Value;
using Vurex::Utility::FlashMode;
using Vurex::Utility::withCallerTrail;

namespace {

// The 0-based index of a port named `prefix` followed by a number, read as
// atoi reads it.
int portIndex(const FlowSheet& flowsheet, const std::string& port, const std::string& prefix,
              const char* function) {
  // The name must be longer than the prefix: a bare "in" is refused because it carries no number.
  if (port.size() <= prefix.size() || port.compare(0, prefix.size(), prefix) != 0)
    throw ErrorConnectivity(function, flowsheet.tag().c_str(), "port name is invalid");
  // "in3" gives index 2. Text after the digits is ignored, so "in2x" gives 1, while "in0" and
  // "inx" both read as 0, become -1 and are refused below.
  const int index = std::atoi(port.c_str() + prefix.size()) - 1;
  if (index < 0) throw ErrorConnectivity(function, flowsheet.tag().c_str(), "port id is invalid");
  return index;
}

// The port at which the terminator takes one more stream on the side
// `prefix` ("in" or "out"): the bare prefix, which the attachment completes
// to the next number, unless joining a cut again has freed a position below
// a taken one, so that the next number is in use; then the first free
// position by its number.
std::string nextFreePort(const Connectivity& terminator, const std::string& prefix) {
  const bool outlet = prefix == "out";
  const std::vector<EdgeBase*>& edges = outlet ? terminator.outlets() : terminator.inlets();
  const auto next =
      static_cast<std::size_t>(outlet ? terminator.nOut.value() : terminator.nIn.value());
  // With two streams counted and the positions {empty, taken, taken}, next is 2 and that position
  // is in use. The search below then finds index 0 and the result is "out1" or "in1". Without a
  // gap the bare prefix is enough.
  if (next >= edges.size() || edges[next] == nullptr) return prefix;
  const auto free = std::find(edges.begin(), edges.end(), nullptr);
  return prefix + std::to_string(free - edges.begin() + 1);
}

// Every model child of `node`, in ascending tag order.
template <class Visit>
void forEachModelChild(Node& node, const char* function, Visit visit) {
  for (const auto& [tag, child] : node.children())
    visit(*my_cast<Model*>(child.get(), function));
}

// Whether any quantity of `model` or of its subtree has been given as an
// input.
bool hasInputs(const Model& model) {
  // The search looks at the model's own quantities first, then descends into its children and
  // stops at the first input found. Children that are not models are passed over.
  for (const auto& [tag, quantity] : model.quantities())
    if (quantity->input()) return true;
  for (const auto& [tag, child] : model.children())
    if (const auto* sub = dynamic_cast<const Model*>(child.get());
        sub != nullptr && hasInputs(*sub))
      return true;
  return false;
}
} // namespace

// Base constructors run before derived ones, so a derived flowsheet can add its units and streams
// in its own constructor body and rely on the terminators being there. The creator kept in madeBy_
// is what refuseRecursiveType_() later compares.
FlowSheet::FlowSheet(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      ObjectiveNleAdFlowsheet("FlowSheet"), Connectivity(defaults, id, store, parent, root),
      madeBy_(NodeFactory::creatorInProgress(id)) {
  constexpr const char* self = "FlowSheet::FlowSheet";
  // Has to come before any addUnit() call, which enters the new unit in the task graph held by
  // this object.
  private_ = std::make_unique<Private>(*this);
  maxNIn = 0;
  maxNOut = 0;
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << id << " with nAssignments = " << enableAssignment.size());
  withCallerTrail(self, [&] {
    // A stored flowsheet reads its options and rebuilds its contents; a new one starts with just
    // the two terminators, which stand for the surroundings at either end.
    if (store != nullptr) {
      VUREX_TRACE(verbosity_, 4, self, "Build from persistent storage");
      Object::readOptions(store);
      private_->build();
    } else {
      VUREX_TRACE(verbosity_, 3, self,
                  "Define dummy unit operations to get inlet and outlet streams to and from "
                  "flowsheet");
      addUnit("Terminator", defaults.forChild("source", "Source of all feed streams to the graph"));
      addUnit("Terminator",
              defaults.forChild("sink", "Destination for all streams exiting the graph"));
    }
  });
  appendName(fullTag());
}

FlowSheet::~FlowSheet() = default;

int FlowSheet::sequential() const {
  return private_->sequentialIterations_;
}

int FlowSheet::roundOffRetries() const {
  return 0;
}

bool FlowSheet::retriesWithLogarithmicFlows() const {
  return false;
}

bool FlowSheet::closesTornFlowsRelatively() const {
  return false;
}

// A default for derived flowsheets to replace, as Decanter does.
bool FlowSheet::closesAssignmentsRelatively() const {
  return false;
}

std::vector<const Vurex::Value*> FlowSheet::numbersSetOnParts() {
  return {};
}

bool FlowSheet::supportsSimultaneous() const {
  return true;
}

// ---- building --------------------------------------------------------------------------

void FlowSheet::refuseRecursiveType_(const std::string& type) const {
  // Climbs from this flowsheet through its parents and refuses a type that one of them was made
  // from. Without this, a flowsheet that contains its own type would create itself without end.
  // Creators are compared instead of names, so two names for one creator count as the same type.
  NodeCreator creator = nullptr;
  try {
    creator = NodeFactory::creatorOf(type);
  } catch (const ErrorObjectFactory&) {
    return; // the creation reports the unknown type
  }
  const Persistent* node = this;
  while (node != nullptr) {
    const auto* flowsheet = dynamic_cast<const FlowSheet*>(node);
    if (flowsheet != nullptr && flowsheet->madeBy_ == creator)
      throw ErrorRunTime("FlowSheet::addUnit", ("recursive unit type " + type).c_str());
    // A root may be its own parent; without this exit the climb would never end there.
    if (node->parent() == node) break;
    node = node->parent();
  }
}

// The recursion check has to precede addChild(), because creating the child runs its constructor,
// which may add further units. The unit then becomes a vertex of the task graph, so that streams
// can be joined to it.
void FlowSheet::addUnit(std::string type, Defaults defaults) {
  constexpr const char* self = "FlowSheet::addUnit";
  VUREX_TRACE(verbosity_, 3, self, "Making " << defaults.tag);
  refuseRecursiveType_(type);
  Node& child = addChild(type, defaults);
  auto* vertex = my_cast<VertexBase*>(&child, self);
  private_->taskGraph_->addVertex(vertex);
  VUREX_TRACE(verbosity_, 4, self, "Done " << defaults.tag);
}

// Creates the stream, joins it to its two units and, where an end is a terminator, registers it as
// an external connection of the flowsheet.
void FlowSheet::addStream(std::string type, Defaults defaults, std::string fromTag,
                          std::string fromPort, std::string toTag, std::string toPort) {
  constexpr const char* self = "FlowSheet::addStream";
  VUREX_TRACE(verbosity_, 3, self, "Making " << defaults.tag);
  // Tested before the stream is created, so a refused call leaves no child behind.
  if (fromTag == toTag) throw ErrorConnectivity(self, tag().c_str(), "can not attach to self");
  Node& stream = addChild(type, defaults);
  std::string from = fromPort;
  std::string to = toPort;
  private_->postMakeEdge_(stream, fromTag, from, toTag, to);
  if (fromTag == "source") {
    VUREX_TRACE(verbosity_, 4, self, "Setting as input stream");
    // An outlet of "source" is an inlet of the flowsheet seen from outside, so the name is
    // mirrored: "out1" becomes the external port "in1".
    if (!replaceFirst(from, "out", "in"))
      throw ErrorConnectivity(self, tag().c_str(), "the from port does not contain out");
    setInputConnection(from, defaults.tag);
  }
  // This is a separate test, not an alternative to the one above: a stream running straight from
  // "source" to "sink" is registered on both sides.
  if (toTag == "sink") {
    VUREX_TRACE(verbosity_, 4, self, "Setting as output stream");
    if (!replaceFirst(to, "in", "out"))
      throw ErrorConnectivity(self, tag().c_str(), "the to port does not contain in");
    setOutputConnection(to, defaults.tag);
  }
  VUREX_TRACE(verbosity_, 4, self, "Added " << defaults.tag);
}

// The torn stream `old` now ends at "sink" and `cut` leaves "source" for the
// unit `old` entered, at the port `old` held there.
void FlowSheet::Private::rewireCut_(Stream& old, Stream& cut) {
  constexpr const char* self = "FlowSheet::Private::rewireCut_";
  // Both tags are copied because the stream's own "toTAG" is overwritten further down while the
  // old destination is still needed.
  const std::string oldFrom = old.S("fromTAG");
  const std::string oldTo = old.S("toTAG");
  VertexBase& source = vertex_("source", self);
  VertexBase& sink = vertex_("sink", self);
  VertexBase& destination = vertex_(oldTo, self);

  VUREX_TRACE(q_.verbosity_, 4, self, "Adding edge source -> " << oldTo);
  taskGraph_->addEdge("source", oldTo, &cut);
  // Earlier cuts that were joined again may have left gaps in the numbering of the terminators, so
  // the port is searched for and not simply counted.
  std::string sourcePort = nextFreePort(*my_cast<Connectivity*>(&source, self), "out");
  source.attach(&cut, sourcePort);
  std::string destinationPort = old.S("toPort");
  // The port must be released before the cut can take it. The cut thus enters the unit exactly
  // where the old stream did.
  destination.detach(destinationPort);
  destination.attach(&cut, destinationPort);
  old.S("toPort") = destinationPort;
  std::string sinkPort = nextFreePort(*my_cast<Connectivity*>(&sink, self), "in");
  sink.attach(&old, sinkPort);

  // Only the torn stream's own edge goes: a parallel stream between the
  // same two units keeps its edge.
  VUREX_TRACE(q_.verbosity_, 4, self, "Removing edge " << oldFrom << " -> " << oldTo);
  taskGraph_->removeEdge(old.tag());

  cut.S("fromTAG") = "source";
  cut.S("toTAG") = oldTo;
  cut.S("fromPort") = sourcePort;
  // Has to be read before the old stream's "toPort" is replaced by its port at the sink, two
  // statements below.
  cut.S("toPort") = old.S("toPort");
  old.S("toTAG") = "sink";
  old.S("toPort") = sinkPort;
  // Edges are removed by the stream's tag, so the new edge is added only after the old one has
  // gone; otherwise two edges would carry the same tag.
  taskGraph_->addEdge(oldFrom, "sink", &old);
}

// Opens a loop at stream s. The stream itself then ends at "sink", and a second one with "bis"
// added to its tag leaves "source" for the old destination. The new stream starts from the state
// of the old one, and the pair is registered for the iteration.
void FlowSheet::addCut(std::string s) {
  constexpr const char* self = "FlowSheet::addCut";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with s = " << s);
  Stream& old = *my_cast<Stream*>(&at(s), self);
  // A stream that was neither given nor calculated holds a new stream's
  // arbitrary state: as the entering side of the tear it would impose its
  // pressure (a mixer takes the least) and its temperature and flows on the
  // whole loop, which the passes cannot undo when the loop has no pressure
  // drop. Such a tear starts empty, so that the first pass carries what
  // flows from the feeds, at their states.
  const bool estimated = !old.isPristine() || hasInputs(old);
  // The estimating guard lives only for this block, so it covers the calculation and nothing after
  // it.
  VUREX_TRACE(verbosity_, 4, self, "Calculating " << old.tag());
  {
    const Stream::Estimating estimate(old);
    old.go(1, 0);
  }
  // Clears the input marks of the stream, which is why `estimated` had to be determined earlier:
  // it depends on those marks.
  old.unSetInput();
  const std::string oldFrom = old.S("fromTAG");
  const std::string oldTo = old.S("toTAG");
  VUREX_TRACE(verbosity_, 4, self,
              "Adding cut " << old.tag() << "stream->fromTAG = " << oldFrom
                            << "stream->toTAG = " << oldTo);
  // A stream that already touches a terminator at the end in question cannot be torn. The two
  // conditions are checked only in builds with assertions enabled.
  assert(oldFrom != "source");
  assert(oldTo != "sink");

  // removeCut() forms the same tag to find the partner, so the suffix must match in both: "S1"
  // gives "S1bis".
  const std::string t = s + "bis";
  const std::string description =
      old.description().empty() ? std::string("cut") : old.description() + " cut";
  Stream& cut = *my_cast<Stream*>(
      &addChild(old.type(), old.currentDefaults().forChild(t, description)), self);
  // The state is copied first and scaled to nothing afterwards when it is no estimate; in the
  // other order the copy would bring the flows back.
  cut = old;
  if (!estimated) cut *= Value(0.0);
  old.S("cutdest") = t;

  private_->rewireCut_(old, cut);
  private_->addCut_(t, s);
}

// Undoes addCut(): it drops the pair, frees the ports and edges of both halves and joins the first
// stream to the destination of the second. The first keeps its own values; those of the second are
// lost with it.
void FlowSheet::removeCut(std::string s) {
  constexpr const char* self = "FlowSheet::removeCut";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with s = " << s);
  const std::string t = s + "bis";
  private_->removeCut_(t, s);
  Stream& a = *my_cast<Stream*>(&at(s), self);
  Stream& b = *my_cast<Stream*>(&at(t), self);

  VUREX_TRACE(verbosity_, 4, self, "Removing edge " << a.S("fromTAG") << "-> sink");
  private_->taskGraph_->removeEdge(a.tag());
  VUREX_TRACE(verbosity_, 4, self,
              "Detaching port " << a.S("fromPort") << " in " << a.S("fromTAG"));
  private_->vertex_(a.S("fromTAG"), self).detach(a.S("fromPort"));
  VUREX_TRACE(verbosity_, 4, self, "Detaching port " << a.S("toPort") << " in sink");
  private_->vertex_("sink", self).detach(a.S("toPort"));

  VUREX_TRACE(verbosity_, 4, self, "Removing edge source -> " << b.S("toTAG"));
  private_->taskGraph_->removeEdge(b.tag());
  VUREX_TRACE(verbosity_, 4, self, "Detaching port " << b.S("fromPort") << " in source");
  private_->vertex_("source", self).detach(b.S("fromPort"));
  VUREX_TRACE(verbosity_, 4, self, "Detaching port " << b.S("toPort") << " in " << b.S("toTAG"));
  private_->vertex_(b.S("toTAG"), self).detach(b.S("toPort"));

  // The joined stream takes its start from the first half and its end from the second: A to sink
  // and source to B become A to B.
  const std::string from = a.S("fromTAG");
  std::string fromPort = a.S("fromPort");
  const std::string to = b.S("toTAG");
  std::string toPort = b.S("toPort");
  private_->postMakeEdge_(a, from, fromPort, to, toPort);
  // Comes last because it deletes the second half, and `b` must not be used after it.
  prune(t);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Registers the cuts again for streams that already exist, going down into nested flowsheets. The
// wiring is left alone; only the pairs and the state of each cut stream are renewed.
void FlowSheet::restoreCuts() {
  constexpr const char* self = "FlowSheet::restoreCuts";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    for (const auto& [childTag, child] : children()) {
      if (auto* stream = dynamic_cast<Stream*>(child.get())) {
        // Only the half that leaves "source" is of interest, and it is known by naming the stream
        // it was cut from. An empty entry marks an ordinary stream.
        const std::string cutsource = stream->S("cutsource");
        if (cutsource.empty()) continue;
        VUREX_TRACE(verbosity_, 4, self,
                    "Restoring cut(" << stream->tag() << ", " << cutsource << ")");
        private_->addCut_(stream->tag(), cutsource);
        VUREX_TRACE(verbosity_, 4, self, "Estimating cut");
        // The flash mode is set from the stored option before the estimate, which starts from the
        // stream's own pressure and temperature.
        stream->setFlash(FlashMode::fromString(stream->flashoption.value()));
        stream->estimate(stream->pressure, stream->temperature);
      } else if (auto* flowsheet = dynamic_cast<FlowSheet*>(child.get())) {
        flowsheet->restoreCuts();
      }
    }
  });
}

// ---- external connections ------------------------------------------------------------

void FlowSheet::setInputConnection(std::string port, std::string streamTag) {
  VUREX_TRACE(verbosity_, 4, "FlowSheet::setInputConnection",
              "Connecting internal stream [" << streamTag << "] to external inlet port " << port);
  // The check comes before any change, so a refused connection leaves the tables as they were. The
  // two maps are inverses of each other, port to tag and tag to port, and must be changed
  // together.
  private_->checkInputConnection_(port, streamTag);
  private_->inputPorts_[port] = streamTag;
  private_->inputStreams_[streamTag] = port;
  maxNIn += 1;
}

void FlowSheet::setOutputConnection(std::string port, std::string streamTag) {
  VUREX_TRACE(verbosity_, 4, "FlowSheet::setOutputConnection",
              "Connecting internal stream [" << streamTag << "] to external outlet port " << port);
  private_->checkOutputConnection_(port, streamTag);
  private_->outputPorts_[port] = streamTag;
  private_->outputStreams_[streamTag] = port;
  maxNOut += 1;
}

// Goes from the tag to the external port and from there to a 0-based index: a stream registered at
// "in2" gives 1. A tag that is not an inlet is an error.
int FlowSheet::inletConnection(std::string streamTag) {
  const auto found = private_->inputStreams_.find(streamTag);
  if (found == private_->inputStreams_.end())
    throw ErrorConnectivity("FlowSheet::inletConnection", tag().c_str(),
                            "the supplied tag does not correspond to an inlet stream");
  return inletIdFromPort(found->second);
}

int FlowSheet::inletIdFromPort(std::string port) {
  return portIndex(*this, port, "in", "FlowSheet::inletIdFromPort");
}

// Counts from zero, so "out3" gives 2; a malformed name raises a connectivity error.
int FlowSheet::outletIdFromPort(std::string port) {
  return portIndex(*this, port, "out", "FlowSheet::outletIdFromPort");
}

// ---- Model ---------------------------------------------------------------------------------

int FlowSheet::category() const {
  return 4;
}

// A nested flowsheet is itself a model, so the call descends through the whole tree. Children are
// taken in tag order, not in the order of flow, so no setup() may count on an upstream unit having
// been set up before it.
void FlowSheet::setup() {
  constexpr const char* self = "FlowSheet::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    forEachModelChild(*this, self, [&](Model& child) {
      VUREX_TRACE(verbosity_, 4, self, "Invoking setup() of sub-model: " << child.tag());
      child.setup();
    });
  });
}

// Descends in the same way as setup(), with each nested flowsheet passing the call on to its own
// children.
void FlowSheet::initializeNonPersistents() {
  constexpr const char* self = "FlowSheet::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    forEachModelChild(*this, self, [&](Model& child) {
      VUREX_TRACE(verbosity_, 4, self, "About to estimate object " << child.tag());
      child.initializeNonPersistents();
    });
  });
}

// Returns the solver's view of this same object, not a separate one, so the pointer is valid only
// as long as the flowsheet and must not be deleted by the caller.
ObjectiveNleAd* FlowSheet::objective() {
  return static_cast<ObjectiveNleAdFlowsheet*>(this);
}

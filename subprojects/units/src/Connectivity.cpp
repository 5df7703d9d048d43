// Ports, connections, the connection check and the stream balances of every
// unit operation.

#include "vurex/units/Connectivity.h"

#include "EquilibriumReactions.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// Numbered ports are "in" / "out" followed by at least one character.
bool numberedPort(const std::string& port, const std::string& prefix) {
  // The size test leaves out the bare prefix: "in" asks for the next number, while "in3" names a
  // position. What follows the prefix is not examined here, so a name such as "inlet" passes and
  // is refused later by parse_int.
  return port.size() > prefix.size() && port.compare(0, prefix.size(), prefix) == 0;
}

// Unlike numberedPort, this accepts the bare prefix. In detach, a plain "in" therefore gets as far
// as parse_int, which refuses the empty number.
bool beginsWith(const std::string& port, const std::string& prefix) {
  return port.compare(0, prefix.size(), prefix) == 0;
}

// The highest port number of a side without a limit: the ports are
// positions of a list, so a number read from a stored case must not be
// able to claim an arbitrary amount of memory.
constexpr unsigned portCap = 10000;

// Refuses a 0-based position beyond the cap of an unlimited side, naming
// the port, before anything is allocated for it.
void refuseBeyondCap(int limit, unsigned index, const std::string& port, const std::string& tag) {
  // A side with a limit returns at once, because its callers have already held the index against
  // that limit. Without one, position 9999, which is port 10000, is the last accepted.
  if (limit >= 0 || index < portCap) return;
  throw ErrorConnectivity(
      "Connectivity::attach", tag.c_str(),
      ("Invalid port [" + port + "]: beyond the highest port number " + std::to_string(portCap))
          .c_str());
}
} // namespace

// Turns the 1-based number of a port name into the 0-based position in the edge list, so "3" gives
// 2. Whatever is not a plain number from 1 to INT_MAX throws.
unsigned parse_int(const std::string& text, const std::string& tag) {
  constexpr const char* self = "parse_int";
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so a value left by an
  // earlier call would make a good number look out of range.
  errno = 0;
  const long v = std::strtol(begin, &end, 10);
  // A port is a word and a number: no blank, no sign ("in 1" is no port).
  const bool digits = std::all_of(
      text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  // An empty text passes this test, since all_of holds for no characters and end already stands on
  // the terminator. It converts to 0 and is refused by the range test below.
  if (*end != '\0' || !digits) {
    throw ErrorConnectivity(self, tag.c_str(), ("Unparseable port [" + text + "]").c_str());
  }
  // Positions are ints (nIn, maxNIn): a number beyond that range is as
  // invalid as one below 1.
  if (v < 1 || v > INT_MAX || errno == ERANGE) {
    // The message shows the 0-based position, so port number 0 is reported as -1. After an
    // overflow v holds only the clamped limit, and the text itself is shown instead.
    const std::string shown = errno == ERANGE ? text : std::to_string(v - 1);
    throw ErrorConnectivity(self, tag.c_str(), ("Invalid port [" + shown + "]").c_str());
  }
  return static_cast<unsigned>(v - 1);
}

// One side of the unit: the inlets or the outlets.
struct Connectivity::Side {
  const char* prefix;     // "in" or "out"
  const char* mixingLine; // trace of next-number mode after explicit numbers
  // The reference members point into the unit itself. A Side passed by value therefore still
  // changes the unit's own list, count and flag, and it must not outlive the unit.
  bool& numbered;
  std::vector<EdgeBase*>& edges;
  Integer& count;
  const Integer& limit;
};

// Binding the members of one direction here lets attachNext_, attachNumbered_ and detach run the
// same code for inlets and outlets.
Connectivity::Side Connectivity::inletSide_() {
  return Side{
      "in",  "===== Mixing in with inXX mode when connecting to ", inletNumbered_, inlets_, nIn,
      maxNIn};
}

Connectivity::Side Connectivity::outletSide_() {
  return Side{"out",
              "===== Mixing out with outXX mode when connecting to ",
              outletNumbered_,
              outlets_,
              nOut,
              maxNOut};
}

Connectivity::Connectivity(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      nIn("nIn", "Number of connected inlet EdgeBases", 0, nullptr),
      nOut("nOut", "Number of connected outlet EdgeBases", 0, nullptr) {
  readOptions(store);
}

Connectivity::~Connectivity() = default;

// ---- attach and detach ------------------------------------------------------------

void Connectivity::attach(Item* item, std::string& port) {
  constexpr const char* self = "Connectivity::attach";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with port = " << port);
  withCallerTrail(self, [&] {
    auto* edge = dynamic_cast<EdgeBase*>(item);
    if (edge == nullptr) {
      throw ErrorDynamicCast(self, item->type().c_str(), "EdgeBase", item->tag().c_str());
    }
    // Synonyms are resolved in a copy. The caller's text is replaced only for a bare "in" or
    // "out", where it receives the numbered name that was chosen; for a numbered port it stays as
    // passed.
    std::string name = port;
    translate(name);
    if (name == "in" || name == "out") {
      attachNext_(edge, name, name == "in" ? inletSide_() : outletSide_());
      port = name;
    } else if (numberedPort(name, "in")) {
      attachNumbered_(edge, name, inletSide_());
    } else if (numberedPort(name, "out")) {
      attachNumbered_(edge, name, outletSide_());
    } else {
      throw ErrorConnectivity(self, tag().c_str(), type().c_str(), name.c_str());
    }
  });
}

// Takes the number of connected streams as the next position. Every refusal comes before the base
// class attaches the edge, and the list and count change only afterwards, so a refused stream
// leaves both as they were.
void Connectivity::attachNext_(EdgeBase* edge, std::string& port, Side side) {
  constexpr const char* self = "Connectivity::attach";
  if (side.numbered) VUREX_TRACE(verbosity_, 1, self, side.mixingLine << tag());
  const int limit = side.limit.value();
  const int count = side.count.value();
  if (limit != -1 && count >= limit) {
    throw ErrorConnectivity(self, tag().c_str(), type().c_str(), side.prefix);
  }
  // The next number is count + 1, position count; after explicit numbers it
  // may be taken, and the stream there must not be dropped.
  std::string chosen = side.prefix + std::to_string(count + 1);
  refuseBeyondCap(limit, static_cast<unsigned>(count), chosen, tag());
  const auto position = static_cast<std::size_t>(count);
  // With only "in3" attached the count is 1, so a bare "in" becomes in2. The count is then 2,
  // position 2 is held by in3, and the next bare "in" is refused: there is no search for a later
  // free number.
  if (position < side.edges.size() && side.edges[position] != nullptr) {
    throw ErrorConnectivity(self, tag().c_str(),
                            ("Port [" + std::to_string(position) + "]  already in use").c_str());
  }
  VertexBase::attach(edge, chosen);
  if (side.edges.size() <= position) side.edges.resize(position + 1, nullptr);
  side.edges[position] = edge;
  side.count += 1;
  port = chosen;
}

void Connectivity::attachNumbered_(EdgeBase* edge, const std::string& port, Side side) {
  constexpr const char* self = "Connectivity::attach";
  const std::string prefix = side.prefix;
  const unsigned index = parse_int(port.substr(prefix.size()), tag());
  const int limit = side.limit.value();
  // The limit is tested for its sign before the cast, as -1 would turn into a huge unsigned
  // number. With a limit of 2, "in2" gives index 1 and passes, while "in3" gives 2 and is refused.
  if (limit >= 0 && index >= static_cast<unsigned>(limit)) {
    throw ErrorConnectivity(self, tag().c_str(),
                            ("Invalid port [" + std::to_string(index) + "]").c_str());
  }
  refuseBeyondCap(limit, index, port, tag());
  if (index < side.edges.size() && side.edges[index] != nullptr) {
    throw ErrorConnectivity(self, tag().c_str(),
                            ("Port [" + std::to_string(index) + "]  already in use").c_str());
  }
  std::string name = port;
  VertexBase::attach(edge, name);
  // detach does not clear this flag. Its effect in attachNext_ is the trace line alone; bare port
  // names are still accepted afterwards.
  side.numbered = true;
  // Numbered ports may arrive in any order. Attaching "in3" first gives a list of three with two
  // null entries and a count of 1, so the list's size must not be read as the number of streams.
  if (side.edges.size() <= index) side.edges.resize(index + 1, nullptr);
  side.edges[index] = edge;
  side.count += 1;
}

void Connectivity::detach(std::string port) {
  constexpr const char* self = "Connectivity::detach";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with port = " << port);
  translate(port);
  // The throw stands as an operand of the conditional, so a port that belongs to neither side ends
  // the call before any Side exists.
  Side side = beginsWith(port, "in") ? inletSide_()
              : beginsWith(port, "out")
                  ? outletSide_()
                  : throw ErrorConnectivity(self, tag().c_str(), "Impossible to detach from port");
  const std::string prefix = side.prefix;
  const unsigned index = parse_int(port.substr(prefix.size()), tag());
  if (side.count.value() < 1 || index >= side.edges.size() || side.edges[index] == nullptr) {
    throw ErrorConnectivity(self, tag().c_str(), type().c_str(), port.c_str());
  }
  VertexBase::detach(port);
  // The entry is set to null, not erased, because erasing would move later streams to other port
  // numbers. The list keeps its length and the count drops, which keeps the count equal to the
  // non-null entries.
  side.edges[index] = nullptr;
  side.count -= 1;
}

// ---- ports --------------------------------------------------------------------------

EdgeBase* Connectivity::inlet(unsigned i) const {
  // The index is 0-based and the result is never null: a position beyond the limit and a free
  // position both throw, with different messages. Use inletConnected first where a missing stream
  // is acceptable.
  const int limit = maxNIn.value();
  if (limit >= 0 && i >= static_cast<unsigned>(limit)) {
    throw ErrorConnectivity("Connectivity::inlet", tag().c_str(), "inlet index out of range");
  }
  if (!inletConnected(i)) {
    throw ErrorConnectivity("Connectivity::inlet", tag().c_str(), "the inlet is not connected");
  }
  return inlets_[i];
}

EdgeBase* Connectivity::outlet(unsigned i) const {
  const int limit = maxNOut.value();
  if (limit >= 0 && i >= static_cast<unsigned>(limit)) {
    throw ErrorConnectivity("Connectivity::outlet", tag().c_str(), "outlet index out of range");
  }
  if (!outletConnected(i)) {
    throw ErrorConnectivity("Connectivity::outlet", tag().c_str(), "the outlet is not connected");
  }
  return outlets_[i];
}

bool Connectivity::inletConnected(unsigned i) const {
  // The list reaches only as far as the highest position attached so far, so the size test must
  // come first. It also makes any index a valid question.
  return i < inlets_.size() && inlets_[i] != nullptr;
}

bool Connectivity::outletConnected(unsigned i) const {
  return i < outlets_.size() && outlets_[i] != nullptr;
}

void Connectivity::inletRequired(unsigned i) {
  const int limit = maxNIn.value();
  if (limit >= 0 && i >= static_cast<unsigned>(limit)) {
    throw ErrorConnectivity("Connectivity::inletRequired", tag().c_str(), "index out of range");
  }
  // The marks hold one character per inlet position, 'R' for required and a blank otherwise. The
  // string only grows here, so marks set earlier survive, and check reads them back by position.
  std::string& marks = constraints.value();
  if (marks.size() < i + 1) marks.resize(i + 1, ' ');
  marks[i] = 'R';
}

std::string Connectivity::portInlet(int k) const {
  // k counts from 1, unlike the index of inlet: position 0 is named by portInlet(1), which gives
  // "in1".
  if (k <= 0) {
    throw ErrorConnectivity("Connectivity::portInlet", tag().c_str(), "index out of range");
  }
  return "in" + std::to_string(k);
}

std::string Connectivity::portOutlet(int k) const {
  if (k <= 0) {
    throw ErrorConnectivity("Connectivity::portOutlet", tag().c_str(), "index out of range");
  }
  return "out" + std::to_string(k);
}

namespace {

// Units ask for their connected streams at every calculation: one block of
// room for all of them rather than a growth step per stream.
std::vector<EdgeBase*> withoutGaps(const std::vector<EdgeBase*>& edges) {
  std::vector<EdgeBase*> connected;
  connected.reserve(edges.size());
  for (EdgeBase* edge : edges)
    if (edge != nullptr) connected.push_back(edge);
  return connected;
}

// Whether some edge follows a free position.
bool hasGap(const std::vector<EdgeBase*>& edges) {
  // A free position at the end, as detaching the last stream leaves it, is no gap. A free first
  // position before a connected one is, and so is the middle of a list with only its first and
  // third entries set.
  for (std::size_t i = 1; i < edges.size(); ++i)
    if (edges[i] != nullptr && edges[i - 1] == nullptr) return true;
  return false;
}
} // namespace

std::vector<EdgeBase*> Connectivity::connectedInlets() const {
  // The index in the result is not the port's position: with in1 and in3 connected, entry 1 is the
  // stream at in3.
  return withoutGaps(inlets_);
}

std::vector<EdgeBase*> Connectivity::connectedOutlets() const {
  return withoutGaps(outlets_);
}

bool Connectivity::portsReady_(bool needInlet, bool needOutlet) {
  // The counts are tested, so one stream anywhere on a side is enough. The inlet side comes first
  // and returns at once, so only one error is added when both sides are empty.
  if (needInlet && nIn.value() == 0) {
    addError("no inlet connected, nothing to do");
    return false;
  }
  if (needOutlet && nOut.value() == 0) {
    addError("no outlet connected, nothing to do");
    return false;
  }
  return true;
}

// ---- check ---------------------------------------------------------------------------

bool Connectivity::check() {
  constexpr const char* self = "Connectivity::check";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  // A broken limit or a missing required inlet throws and ends the check at the first finding. The
  // later findings are collected as errors and warnings, so several can be reported by one call.
  if (maxNIn.value() != -1 && nIn.value() > maxNIn.value()) {
    throw ErrorConnectivity(self, tag().c_str(), "too many inlets connected");
  }
  if (maxNOut.value() != -1 && nOut.value() > maxNOut.value()) {
    throw ErrorConnectivity(self, tag().c_str(), "too many outlets connected");
  }
  const std::string& marks = constraints.value();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] == 'R' && !inletConnected(static_cast<unsigned>(i))) {
      throw ErrorConnectivity(
          self, tag().c_str(),
          ("required connection " + portInlet(static_cast<int>(i) + 1)).c_str());
    }
  }
  const Node* top = root();
  // A unit that is its own root has no surrounding tree, so its stream ids and unused ports are
  // not judged. The gap warnings below apply in either case.
  const bool inTree = top != static_cast<const Node*>(this);
  if (inTree) {
    const int first = top->id();
    // The ids of the tree are taken as one unbroken run starting at the root's: with id 10 and
    // range 5, streams from 10 to 14 are inside.
    const int last = top->id() + top->range() - 1;
    const auto outside = [&](const EdgeBase* edge) {
      return edge != nullptr && (edge->id() < first || edge->id() > last);
    };
    for (const EdgeBase* edge : inlets_)
      if (outside(edge)) addError("inlet " + tag() + " connected to nonexistent stream");
    for (const EdgeBase* edge : outlets_)
      if (outside(edge)) addError("outlet " + tag() + " connected to nonexistent stream");
    if (maxNIn.value() != -1 && nIn.value() < maxNIn.value()) {
      addWarning("only " + std::to_string(nIn.value()) + " inlets connected, " +
                 std::to_string(maxNIn.value()) + " available");
    }
    if (maxNOut.value() != -1 && nOut.value() < maxNOut.value()) {
      addWarning("only " + std::to_string(nOut.value()) + " outlets connected, " +
                 std::to_string(maxNOut.value()) + " available");
    }
  }
  if (hasGap(inlets_)) addWarning("connected inlets are not sequential");
  if (hasGap(outlets_)) addWarning("connected outlets are not sequential");
  if (inTree && maxNIn.value() == -1 && nIn.value() == 0) {
    addWarning("unlimited inlets but there is no inlet connected");
  }
  if (inTree && maxNOut.value() == -1 && nOut.value() == 0) {
    addWarning("unlimited outlets but there is no outlet connected");
  }
  // The result is false whatever was found; the outcome lies in the exceptions and in the recorded
  // errors and warnings.
  return false;
}

// ---- balance -------------------------------------------------------------------------

namespace {

// v's value and units without its derivatives. The balances are read for
// their values alone (the balance check compares them with its limits, the
// store keeps them), so a pass of a solve builds no derivative list for them;
// the same operations in the same order give them the same values.
Value valueOnly(const Value& v) {
  return Value(v.value(), v.units());
}

} // namespace

void Connectivity::calculateBalance() {
  constexpr const char* self = "Connectivity::calculateBalance";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Everything below adds to the members, so without this reset a second call would count each
    // stream twice.
    resetBalances();
    // sign +1 for an inlet, -1 for an outlet.
    const auto add = [&](EdgeBase* edge, double sign, const char* cutItem) {
      // The item to look for depends on the side. A text in it leaves the stream out of the
      // component, flow and duty sums alike, so the balance stays consistent within itself.
      if (!edge->S(cutItem).empty()) {
        VUREX_TRACE(verbosity_, 4, self,
                    "Stream " << edge->tag() << " derives from a cut stream, bypass");
        return;
      }
      const auto* stream = my_cast<Stream*>(edge, self);
      const Phase::Mass& total = *stream->totalPhase();
      for (int i = 0; i < NCOMPONENTS; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Component flows and duty are kept as signed net sums, while the two total flows both
        // grow positive. Inlets of 10 and 5 with an outlet of 14 give 15 and 14, and the
        // difference taken at the end is 1.
        mdotcomps_[k] += sign * valueOnly(total.mdotcomps[k]);
      }
      (sign > 0.0 ? mdotin_ : mdotout_) += valueOnly(total.mdot);
      // A total phase without molar properties has no enthalpy to offer. Its stream still counts
      // in the mass balance but adds nothing to the duty.
      if (const auto* properties = dynamic_cast<const Phase::MassMolarProperties*>(&total)) {
        cduty_ += sign * (valueOnly(total.mdot) * valueOnly(properties->h));
      }
    };
    for (EdgeBase* edge : outlets_)
      if (edge != nullptr) add(edge, -1.0, "cutsource");
    for (EdgeBase* edge : inlets_)
      if (edge != nullptr) add(edge, 1.0, "cutdest");
    cmdot_ = mdotin_ - mdotout_;
  });
}

void Connectivity::addHeatRejected(Vurex::Units::EntropyAccount&) const {}

void Connectivity::checkAnswer() {
  VertexBase::checkAnswer();
  for (EdgeBase* edge : connectedOutlets())
    if (auto* stream = dynamic_cast<Stream*>(edge)) stream->checkFinalState();
  // An answer where a model means nothing is none: why no state of the
  // model meets the outlet's set-points, where its own flash finds that,
  // is named as on a route that stopped short of an answer.
  if (!recordMeaninglessOutlets().empty()) recordUnreachableOutlets();
  // Any error recorded so far, by the steps above or earlier, skips the second-law check.
  if (errors().empty()) checkSecondLaw();
}

std::string Connectivity::recordMissedEquilibrium() {
  const std::string miss = missedEquilibrium();
  if (miss.empty()) return {};
  std::string error = Vurex::Units::equilibriumFailure(miss);
  // Only the recording is guarded against duplicates. The text is returned even if it was already
  // listed, so a repeated call still tells its caller of the failure.
  if (std::find(errors().begin(), errors().end(), error) == errors().end()) addError(error);
  return error;
}

template <class Cause>
std::string Connectivity::recordOutletCauses_(const Cause& cause) {
  std::string first;
  for (EdgeBase* edge : connectedOutlets()) {
    auto* stream = dynamic_cast<Stream*>(edge);
    if (stream == nullptr) continue;
    // The cause must hand over a vector of its own, since its first text is moved out. That move
    // comes last because the duplicate test and addError still need the text.
    for (std::string& why : cause(*stream)) {
      if (std::find(errors().begin(), errors().end(), why) == errors().end()) addError(why);
      if (first.empty()) first = std::move(why);
    }
  }
  return first;
}

std::string Connectivity::recordUnreachableOutlets() {
  return recordOutletCauses_([](Stream& stream) { return stream.unreachableState(); });
}

std::string Connectivity::recordMeaninglessOutlets() {
  return recordOutletCauses_([](const Stream& stream) {
    std::string why = stream.meaninglessState();
    // An empty text means no complaint and must become an empty list; a list holding one empty
    // text would be recorded as a blank error.
    return why.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(why)};
  });
}

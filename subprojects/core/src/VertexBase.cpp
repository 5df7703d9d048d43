/*
 * Solves one unit of a flowsheet and keeps the table that ties its ports to edges. A solve starts
 * in go(), which clears the outlets' errors, and passes to run(): inputs and inlets are checked
 * first, then evaluate() runs, then the parts and the answer are checked. Trouble found on that
 * path becomes error text on the unit, and a failed run ends by restoring numbers or dropping
 * stream warnings. The port methods work differently: they throw ErrorConnectivity at once. Both
 * lookups, by edge and by port, read the one table that attach() and detach() change.
 */
#include "vurex/core/VertexBase.h"

#include "OwnNumbers.h"
#include "TreeNumbers.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/EdgeBase.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/OutputFile.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <algorithm>
#include <exception>
#include <sstream>
#include <string_view>
#include <utility>

using Vurex::Value;

namespace {

struct Connection {
  std::string edge; // the edge's tag
  std::string port;
};

// Empty types that serve only as names for the two indexes in get<ByEdge>() and get<ByPort>().
struct ByEdge {};
struct ByPort {};

namespace bmi = boost::multi_index;
} // namespace

// Unique on either side: one port per edge, one edge per port.
struct VertexBase::Connections
    : bmi::multi_index_container<
          Connection,
          bmi::indexed_by<bmi::ordered_unique<bmi::tag<ByEdge>, bmi::member<Connection, std::string,
                                                                            &Connection::edge>>,
                          bmi::ordered_unique<bmi::tag<ByPort>, bmi::member<Connection, std::string,
                                                                            &Connection::port>>>> {
};

namespace {

// compare() cuts the range to the text's length, so a text shorter than the prefix is simply
// unequal: "ou" does not start with "out", and nothing is thrown.
bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

VertexBase::VertexBase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                       bool)
    : Model(std::move(defaults), id, store, parent, root),
      connections_(std::make_unique<Connections>()) {
  VUREX_TRACE(verbosity_, 3, "VertexBase::VertexBase", "Entered");
  // Without components there is nothing to size a mass flow vector by, so construction stops
  // before one is added.
  if (NCOMPONENTS == 0) {
    throw ErrorRunTime("VertexBase::VertexBase", "no components defined");
  }
  addComponentVector(mdotcomps_, "mdotcomps", "mass flow", Value(0.0, "kg/h"), Role::calculated);
  if (store != nullptr) {
    // The qualified name fixes the call to Object's own version, whatever a derived class
    // declares.
    Object::readOptions(store);
  }
  VUREX_TRACE(verbosity_, 4, "VertexBase::VertexBase", "Done");
}

// Defaulted here and not in the class, because destroying connections_ needs the complete
// Connections type, which is defined only above.
VertexBase::~VertexBase() = default;

void VertexBase::boundInput(const Quantity& quantity, InputBounds::Range range,
                            std::function<bool()> applies) {
  inputBounds_.add(quantity, range, std::move(applies));
}

void VertexBase::boundShareSum(std::vector<const Quantity*> shares) {
  inputBounds_.addShareSum(std::move(shares));
}

void VertexBase::boundMost(const Quantity& quantity, double most) {
  inputBounds_.addMost(quantity, most);
}

// Each bound applies only while its quantity is an input. The predicate holds the pointer and asks
// input() when it is called, so a later change of role is seen; the quantity must therefore
// outlive the bounds.
void VertexBase::boundPartInputs(const std::vector<InputBounds::PartBound>& bounds) {
  for (const auto& [quantity, range] : bounds)
    boundInput(*quantity, range, [quantity] { return quantity->input(); });
}

// Copies the errors of the vertex parts onto this unit and tells whether there were none. Each
// level adds its own prefix: an error x of part B within part A arrives here as "part A: part B:
// x". Without vertex parts the answer is true.
bool VertexBase::partsSound() {
  bool sound = true;
  for (const auto& [tag, child] : children()) {
    auto* part = dynamic_cast<VertexBase*>(child.get());
    if (part == nullptr) continue;
    // A part made of parts carries theirs first, so that its own errors are
    // all there is to carry here, whichever route left them.
    part->partsSound();
    for (const std::string& error : part->errors()) {
      // The composite's own answer stands on the failed part.
      const std::string message = "part " + tag + ": " + error;
      // The whole message is compared, so asking again in the same calculation adds no second
      // copy.
      if (std::find(errors().begin(), errors().end(), message) == errors().end()) addError(message);
    }
    // Judged by the part's errors and not by what was added: an error already carried still makes
    // the part unsound.
    sound = sound && part->errors().empty();
  }
  return sound;
}

// The check is the balance alone. run() comes here only after an evaluation that calculated
// something, left no errors and had a solutionMode below 2.
void VertexBase::checkAnswer() {
  checkBalance();
}

void VertexBase::run(int solutionMode, unsigned level, bool keepNumbersOnError) {
  using Vurex::Core::detail::outletsOf;
  // Stays empty unless keepNumbersOnError is set; only then is it read again at the end.
  Vurex::Core::detail::TreeNumbers before;
  if (keepNumbersOnError) {
    // The numbers must be taken before evaluate() can overwrite them. The outlets are taken too,
    // since they lie outside this unit's own tree.
    before.take(*this);
    for (EdgeBase* outlet : outletsOf(*this))
      before.take(*outlet);
  }
  // Exceptions of the three kinds caught below end as errors on the unit and run() returns
  // normally. Any other type passes through to the caller.
  try {
    // The second check is skipped when the first fails, so inlet errors are not reported until the
    // inputs are in range.
    if (inputsInRange() && inletsSound()) {
      // Remembered to tell afterwards whether evaluate() calculated at all: a count that has not
      // risen means there is no answer.
      const int counted = calculations();
      evaluate(solutionMode, level);
      // The final state of a sequential calculation; a simultaneous one's
      // is its flowsheet's to check at the answer. A unit that found
      // nothing to calculate (a port left open) has no answer to check.
      const bool answered = calculations() > counted;
      // partsSound() has to stand first: it carries the parts' errors up, and behind a condition
      // that failed it would not run and they would be lost.
      if (partsSound() && errors().empty() && answered && solutionMode < 2) checkAnswer();
    }
  } catch (const ErrorInUnit& e) {
    // A unit within this one (a composite's part) that stopped its solve.
    addError(e.unit() + ": " + e.cause());
  } catch (const Error& e) {
    addError(e.cause());
  } catch (const std::exception& e) {
    // A plain exception knows no unit, so the full tag is put in front to tell where it came from.
    addError(fullTag() + ": " + e.what());
  }
  // An error that stood on the unit before and still stands counts as well, since run() itself
  // clears none.
  if (errors().empty()) return;
  if (keepNumbersOnError)
    before.restoreFailed(*this);
  else
    Vurex::Core::detail::TreeNumbers::dropStreamWarnings(*this);
}

// The outlets are cleared before the run so that errors of an earlier pass do not stay on them.
// The unit's own errors are left alone here.
void VertexBase::go(int solutionMode, unsigned level) {
  for (EdgeBase* outlet : Vurex::Core::detail::outletsOf(*this))
    outlet->resetErrors();
  run(solutionMode, level);
}

// Passes the call down to the vertex parts and derives nothing itself. A child that is not a
// vertex ends the descent on its branch.
void VertexBase::deriveInputs() {
  for (const auto& [tag, child] : children())
    if (auto* part = dynamic_cast<VertexBase*>(child.get())) part->deriveInputs();
}

std::vector<double> VertexBase::ownNumbers() const {
  return Vurex::Core::detail::ownNumbers(*this);
}

void VertexBase::restoreOwnNumbers(const std::vector<double>& numbers) {
  Vurex::Core::detail::restoreOwnNumbers(*this, numbers);
}

namespace {

// The items of the parts of a vertex (its reactions, a module's internal
// models) that lie outside the ranges they are declared with, as
// "<part>.<tag> = <value>: <refusal>"; a part that is a vertex itself checks
// its own. `path` is the parts' path so far ("<part>.<part>."), extended and
// cut back in place: every unit runs this at each evaluation.
void partViolations(const Object& object, std::string& path, std::vector<std::string>& found) {
  for (const auto& [tag, child] : object.children()) {
    const auto* part = dynamic_cast<const Object*>(child.get());
    // Skipping a vertex skips all beneath it too, as the recursion below is not reached.
    if (part == nullptr || dynamic_cast<const VertexBase*>(part) != nullptr) continue;
    const std::size_t parentLength = path.size();
    path += part->tag();
    path += '.';
    for (const auto& [itemTag, quantity] : part->quantities()) {
      std::string why = InputBounds::refusal(*quantity, quantity->range(), quantity->value());
      // Asked only when the declared range raised nothing, so a quantity gives at most one
      // message.
      if (why.empty()) why = InputBounds::unboundedRefusal(*quantity);
      if (why.empty()) continue;
      std::ostringstream text;
      text << path << itemTag << " = " << quantity->value() << ": " << why;
      found.push_back(text.str());
    }
    partViolations(*part, path, found);
    // Cuts the path back for the next sibling: after "R1." it must return to "", or a sibling R2
    // would be reported as "R1.R2.".
    path.resize(parentLength);
  }
}
} // namespace

// Joins two sources: the bounds registered through boundInput() and its relatives, and the
// declared ranges of parts that are not vertices.
bool VertexBase::inputsInRange() {
  std::vector<std::string> violations = inputBounds_.violations();
  std::string path;
  partViolations(*this, path, violations);
  // A flowsheet asked again in the same calculation (a sequential start,
  // then the simultaneous solve) names each input once.
  for (const std::string& violation : violations)
    if (std::find(errors().begin(), errors().end(), violation) == errors().end())
      addError(violation);
  // Judged by what was found now, not by what was added: a violation already named adds no text
  // but still stops the evaluation.
  return violations.empty();
}

// Looks among the parent's children for given feeds that end at this unit and copies their errors
// here. With no parent model, or with itself as parent, there are no inlets to ask and the answer
// is true.
bool VertexBase::inletsSound() {
  const auto* flowsheet = dynamic_cast<const Model*>(parent());
  if (flowsheet == nullptr || flowsheet == this) return true;
  bool sound = true;
  for (const auto& [childTag, child] : flowsheet->children()) {
    auto* edge = dynamic_cast<EdgeBase*>(child.get());
    // An edge belongs to this unit by its stored toTAG, not by the connection table. Inlets that
    // are not given feeds are passed over, whatever errors they hold.
    if (edge == nullptr || edge->S("toTAG") != tag() || !edge->isGivenFeed()) continue;
    for (const std::string& error : edge->errors()) {
      const std::string message =
          "inlet " + edge->S("toPort") + " (stream " + edge->fullTag() + "): " + error;
      if (std::find(errors().begin(), errors().end(), message) == errors().end()) addError(message);
    }
    sound = sound && edge->errors().empty();
  }
  return sound;
}

int VertexBase::category() const {
  return 3;
}

// ---- ports and connections ----------------------------------------------------------

void VertexBase::attach(Item* edge, std::string& port) {
  VUREX_TRACE(verbosity_, 3, "VertexBase::attach",
              "Entered to connect " << edge->tag() << " to port = " << port << " of " << tag());
  // Tested by hand because insert() on a unique index refuses a duplicate silently and leaves the
  // old entry.
  if (connections_->get<ByEdge>().count(edge->tag()) != 0) {
    throw ErrorConnectivity("VertexBase::attach", tag().c_str(), "Duplicate connected edge");
  }
  // An occupied port refuses the pair; the caller has ruled that case out.
  connections_->insert(Connection{edge->tag(), port});
  VUREX_TRACE(verbosity_, 4, "VertexBase::attach", "Done");
}

// The port is looked up exactly as given; a synonym has to go through translate() first.
void VertexBase::detach(std::string port) {
  VUREX_TRACE(verbosity_, 3, "VertexBase::detach",
              "Entered with " << id() << " and port = " << port);
  traceConnections("VertexBase::detach", "Ports before:");
  auto& byPort = connections_->get<ByPort>();
  const auto found = byPort.find(port);
  // Thrown before anything is erased, so a failed call leaves the table as it was.
  if (found == byPort.end()) {
    throw ErrorConnectivity("VertexBase::detach", tag().c_str(), "Port not connected");
  }
  // Erasing through one index removes the pair from both, so the edge's tag is free to be attached
  // again.
  byPort.erase(found);
  traceConnections("VertexBase::detach", "Ports after:");
  VUREX_TRACE(verbosity_, 4, "VertexBase::detach", "Done");
}

std::string VertexBase::edgeFromPort(const std::string& port) const {
  const auto& byPort = connections_->get<ByPort>();
  const auto found = byPort.find(port);
  if (found == byPort.end()) {
    throw ErrorConnectivity("VertexBase::edgeFromPort", tag().c_str(), "port not connected");
  }
  return found->edge;
}

std::string VertexBase::portFromEdge(const std::string& edge) const {
  const auto& byEdge = connections_->get<ByEdge>();
  const auto found = byEdge.find(edge);
  if (found == byEdge.end()) {
    throw ErrorConnectivity("VertexBase::portFromEdge", tag().c_str(), "edge not connected");
  }
  return found->port;
}

VertexBase::Location VertexBase::locationFromEdge(const std::string& edge) const {
  VUREX_TRACE(verbosity_, 3, "VertexBase::locationFromEdge",
              "Entered for " << fullTag() << " with id = " << id() << " for edge " << edge);
  const auto& byEdge = connections_->get<ByEdge>();
  const auto found = byEdge.find(edge);
  // Traced before the test for a missing edge, so that a failed lookup still shows what was
  // connected. The loop only reads, and `found` stays valid.
  for (const Connection& c : byEdge) {
    VUREX_TRACE(verbosity_, 4, "VertexBase::locationFromEdge",
                "edge[" << c.edge << "] - port[" << c.port << "]");
  }
  if (found == byEdge.end()) {
    throw ErrorConnectivity("VertexBase::locationFromEdge", tag().c_str(), "Edge not connected");
  }
  return locationFromPort(found->port);
}

// Goes by the name alone: "out2" lies east, and all that does not start with "out" lies west. A
// synonym not yet translated would therefore count as west.
VertexBase::Location VertexBase::locationFromPort(const std::string& port) const {
  return startsWith(port, "out") ? east : west;
}

void VertexBase::traceConnections(const char* function, const char* head) const {
  VUREX_TRACE(verbosity_, 4, function, head);
  for (const Connection& c : connections_->get<ByEdge>()) {
    VUREX_TRACE(verbosity_, 4, function, "[" << c.edge << ", " << c.port << "]");
  }
}

// ---- synonyms --------------------------------------------------------------------

void VertexBase::registerSynonym(const std::string& synonym, const std::string& port) {
  VUREX_TRACE(verbosity_, 3, "VertexBase::registerSynonym",
              "Entered with " << id() << " and synonym = " << synonym << " port = " << port);
  // Only the prefix is tested, so "inner" is refused as well. This keeps synonyms apart from port
  // names that start with "in" or "out", which translate() would otherwise replace.
  if (startsWith(synonym, "in")) {
    throw ErrorConnectivity("VertexBase::registerSynonym", tag().c_str(),
                            "synonyms are not allowed to start with 'in'");
  }
  if (startsWith(synonym, "out")) {
    throw ErrorConnectivity("VertexBase::registerSynonym", tag().c_str(),
                            "synonyms are not allowed to start with 'out'");
  }
  // A synonym registered twice takes the later port. Whether the port exists is not checked.
  synonyms_[synonym] = port;
}

// Replaces the name in place and leaves an unknown one unchanged. One step only: with a -> b and b
// -> out1, the name a becomes b.
void VertexBase::translate(std::string& name) const {
  VUREX_TRACE(verbosity_, 3, "VertexBase::translate",
              "Entered with " << id() << " and s = " << name);
  const auto found = synonyms_.find(name);
  if (found != synonyms_.end()) {
    name = found->second;
    VUREX_TRACE(verbosity_, 4, "VertexBase::translate", "Translated to = " << name);
  }
}

// ---- picture ---------------------------------------------------------------------

bool VertexBase::printSvg(const std::string& fileName, bool, bool raster, unsigned) {
  // The picture is built in memory first, so an exception while drawing leaves an existing file
  // untouched.
  std::ostringstream out;
  writeSvgImage(*this, out, iconFile(raster), iconWidth(), iconHeight());
  Vurex::Utility::rewriteFile("VertexBase::printSvg", fileName, out.view());
  return true;
}

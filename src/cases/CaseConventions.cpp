// The conventions that every case flowsheet shares: its option, its result
// vectors, how it builds its units and streams, the setup blocks and the
// values they set on streams, the form of its user equations, the purity
// band and the iteration count.

#include "cases/CaseConventions.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Mass.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Vurex::Value;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

// Built on first use, so it does not depend on the order in which static objects are initialized,
// and the reference stays valid for later callers.
const Value& dimensionlessOne() {
  static const Value one(1.0);
  return one;
}

CaseFlowSheet::CaseFlowSheet(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {}

CaseFlowSheet::~CaseFlowSheet() = default;

void CaseFlowSheet::pre(int, unsigned) {}

// The option's own tag is the key for the lookup, so `option` must carry its tag before this is
// called.
void CaseFlowSheet::resolveOption(String& option, Defaults& defaults, int id, Persistency* store,
                                  const std::string& classDefault) {
  option = retrieveString(defaults, id, store, option.tag(), classDefault);
}

void CaseFlowSheet::addRecoveryAndPurity() {
  addComponentVector(recovery, "recovery", "recovery", dimensionlessOne());
  addComponentVector(purity, "purity", "purity", dimensionlessOne());
}

// Stops at the shorter vector, so a case without recoveries and purities, such as Benchmark, marks
// only `others`. Those pointers are dereferenced unchecked and must not be null.
void CaseFlowSheet::markResultOutputs(std::initializer_list<Quantity*> others) {
  for (std::size_t i = 0; i < recovery.size() && i < purity.size(); ++i) {
    recovery[i].setOutput();
    purity[i].setOutput();
  }
  for (Quantity* q : others)
    q->setOutput();
}

// Units come before streams because a stream is connected by the tags and ports of its ends.
// Benchmark calls this only when it has no store.
void CaseFlowSheet::build(const char* caller, const Defaults& defaults,
                          const std::vector<UnitSpec>& units,
                          const std::vector<StreamSpec>& streams) {
  VUREX_TRACE(verbosity_, 3, caller, "Define unit operations");
  for (const UnitSpec& unit : units)
    addUnit(unit.type, defaults.forChild(unit.tag, unit.description));
  VUREX_TRACE(verbosity_, 3, caller, "Define stream objects and connect");
  for (const StreamSpec& stream : streams)
    addStream(stream.type, defaults.forChild(stream.tag, stream.description), stream.fromTag,
              stream.fromPort, stream.toTag, stream.toPort);
}

void CaseFlowSheet::traceBlock(const char* caller, SetupBlock block) const {
  const char* text = "";
  switch (block) {
  case SetupBlock::embedded:
    text = "Calling FlowSheet::setup to initialize any embedded FlowSheet";
    break;
  case SetupBlock::inputs:
    text = "Setting input variables";
    break;
  case SetupBlock::outputs:
    text = "Setting output variables";
    break;
  case SetupBlock::initializeCuts:
    text = "Initializing cut streams";
    break;
  case SetupBlock::defineCuts:
    text = "Defining cut streams";
    break;
  }
  VUREX_TRACE(verbosity_, 4, caller, text);
}

// The qualified call bypasses virtual dispatch. A plain setup() would enter the case's own
// override again, which calls this method, and recurse without end.
void CaseFlowSheet::setupEmbedded(const char* caller) {
  traceBlock(caller, SetupBlock::embedded);
  FlowSheet::setup();
}

void CaseFlowSheet::setInput(const std::string& path, double value, const std::string& unit) {
  Q(path).set(value, unit);
}

void CaseFlowSheet::setInput(const std::string& path, int index, double value,
                             const std::string& unit) {
  Q(path, index).set(value, unit);
}

// The stream must already exist under its tag. The fractions are stored as given, neither summed
// nor normalized here.
void CaseFlowSheet::specifyStream(const char* caller, const StreamSetting& setting) {
  const std::string& s = setting.stream;
  Q(s + ".P").set(setting.P, setting.Punit);
  Q(s + ".T").set(setting.T, setting.Tunit);
  S(s + ".flowoption") = setting.flowoption;
  Q(s + ":Tphase." + setting.flowQuantity).set(setting.flow, setting.flowUnit);
  auto* stream = my_cast<Stream*>(&at(s), caller);
  // Cleared first, so that a component missing from the new fractions does not keep a value from
  // an earlier composition.
  stream->clearComposition();
  for (const auto& [component, fraction] : setting.fractions)
    Q(s + ":Tphase.x", component).set(fraction, "");
  // Last, because the calculation needs the pressure, temperature, flow and composition set above.
  if (setting.recalculateTotal) stream->totalPhase()->calculate(0);
}

void CaseFlowSheet::traceUserEquations(const char* caller, UserEquationTrace form) const {
  // The parentheses are needed: << binds tighter than ?:, so without them the tag would be
  // appended to the second text only.
  VUREX_TRACE(verbosity_, 4, caller,
              (form == UserEquationTrace::lowerCase ? "*** entered for " : "*** Entered for ")
                  << tag());
}

// `rhsText` is a hand-written copy of the expression behind `rhs`; nothing compares the two, so
// change them together.
void CaseFlowSheet::addUserEquation(AssignmentPosition& position, Value& lhs, const Value& rhs,
                                    const std::string& description, const std::string& rhsText) {
  makeAssignment(position, lhs, rhs, description, rhsText, 0, ScalingMode::noscaling, 0.0, 1.0,
                 dimensionlessOne());
}

void CaseFlowSheet::addDerivation(AssignmentPosition& position, Value& lhs, const Value& rhs,
                                  const std::string& description, const std::string& rhsText) {
  // Read before the call below, which may move `position`. At the end of ass_ the call appends a
  // new equation, which back() then finds; anywhere else it meets an existing one, and back()
  // could be a different equation.
  const bool made = position == ass_.end();
  addUserEquation(position, lhs, rhs, description, rhsText);
  if (made) ass_.back()->derivation = true;
}

// The body runs inside the caller trail. If it throws, "Done" is not traced.
void CaseFlowSheet::runPost(const char* caller, const std::function<void()>& body) {
  VUREX_TRACE(verbosity_, 3, caller, "Entered for " << fullTag());
  withCallerTrail(caller, [&] {
    body();
    VUREX_TRACE(verbosity_, 4, caller, "Done");
  });
}

const Value& CaseFlowSheet::componentFlow(const std::string& stream, int i) {
  return Q(stream + ":Tphase.ndotcomps", i);
}

// A product of 45 from a feed of 50 gives 0.9. A feed of exactly zero gives NaN, as the share is
// undefined; a tiny feed that carriesNone would disregard is still divided by.
Value CaseFlowSheet::shareOfFeed(const Value& product, const Value& feed) {
  if (feed.value() == 0.0) return Value(std::numeric_limits<double>::quiet_NaN());
  return product / feed;
}

// The absolute value makes slightly negative flows count as none too, and the tolerance itself is
// included. A NaN flow compares false and so counts as a flow.
bool CaseFlowSheet::carriesNone(const Value& flow) {
  return std::fabs(flow.value()) <= Stream::flowTolerance;
}

// Zero replaces the stored fraction when either the whole stream or the component has no
// appreciable flow, since a fraction of almost nothing carries no meaning.
Value CaseFlowSheet::moleFraction(const std::string& stream, int i) {
  if (carriesNone(Q(stream + ":Tphase.ndot")) || carriesNone(componentFlow(stream, i)))
    return Value(0.0);
  return Q(stream + ":Tphase.x", i);
}

Value CaseFlowSheet::perProductFlow(const std::string& result, const Value& amount,
                                    const std::string& stream) {
  const Value& flow = Q(stream + ":Tphase.ndot");
  // Divided before the flow is tested, because the zero returned below takes its units from this
  // quotient. With a zero flow the number itself is meaningless and is dropped.
  const Value per = amount / flow;
  if (!carriesNone(flow)) return per;
  addError(result + " has no value: its product " + stream + " ends with no flow");
  return Value(0.0, per.units());
}

// The index is that of the component in both vectors. Both values are stored before the check, so
// a purity outside the band is reported but kept; the recovery is not checked.
void CaseFlowSheet::setRecoveryAndPurity(int i, const Value& recoveryValue,
                                         const Value& purityValue) {
  const auto k = static_cast<std::size_t>(i);
  recovery.at(k) = recoveryValue;
  purity.at(k) = purityValue;
  checkPurity(i, purity[k]);
}

// Both limits are themselves accepted. A NaN purity fails both comparisons and raises no error.
void CaseFlowSheet::checkPurity(int i, const Value& value) {
  const std::string& name = components[i]->name();
  if (value.value() < purityLowest) addError("negative purity for component " + name);
  if (value.value() > purityHighest) addError("purity larger than one for component " + name);
}

// The minimum is a floor, not an addend: if it were 5, embedded flowsheets with 3 and 7 would give
// 7, and a case without any would give 5.
int CaseFlowSheet::largestSequential(const char* caller) const {
  VUREX_TRACE(verbosity_, 3, caller, "Entered for " << fullTag());
  return withCallerTrail(caller, [&] {
    int count = minimumSequential;
    for (const auto& [tag, child] : children())
      if (const auto* flowsheet = dynamic_cast<const FlowSheet*>(child.get()))
        count = std::max(count, flowsheet->sequential());
    return count;
  });
}

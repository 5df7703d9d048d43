#pragma once
// CaseFlowSheet: what every case flowsheet of the kernel shares, so that a
// case class holds only its own topology, values, equations and results.
//
// A case derives from CaseFlowSheet (itself a FlowSheet), declares its own
// items and writes its operations with the helpers below. The shape of a
// case, shown for a one-unit case with the option "typeT", declared with its
// class default as
//   String typeT{this, "typeT", CaseFlowSheet::optionDescription, "Membrane22Rtsc"};
//
//   Test2::Test2(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
//       : Model(defaults, id, store, parent, root),
//         VertexBase(defaults, id, store, parent, root),
//         CaseFlowSheet(defaults, id, store, parent, root) {
//     constexpr const char* self = "Test2::Test2";
//     VUREX_TRACE(verbosity_, 3, self, "Entered");
//     withCallerTrail(self, [&] {
//       resolveOption(typeT, defaults, id, store, typeT.value());
//       addRecoveryAndPurity();
//       markResultOutputs({});                 // the case's other results
//       if (store == nullptr)                  // a new case only
//         build(self, defaults, {{"GM", typeT.value(), "Gas membrane unit"}},
//               {{"FEED", "Membrane main retentate feed", "source", "out", "GM", "retein"}, ...});
//     });
//   }
//
//   void Test2::setup() {
//     constexpr const char* self = "Test2::setup";
//     withCallerTrail(self, [&] {
//       setupEmbedded(self);                                   // block 1
//       traceBlock(self, SetupBlock::inputs);                  // block 2
//       setInput("GM.A", 20.0, "m2");
//       setInput("GM.permeance", 0, 100.0, "GPU");
//       traceBlock(self, SetupBlock::outputs);                 // block 3
//       specifyStream(self, {.stream = "FEED", .P = 6.5, .T = 343.15, .flow = 0.001,
//                            .fractions = {{"CH4", 0.6}, {"CO2", 0.34}}});
//     });
//   }
//
//   void Test2::makeUserEquations(AssignmentPosition& position) {
//     constexpr const char* self = "Test2::makeUserEquations";
//     traceUserEquations(self, UserEquationTrace::lowerCase);
//     withCallerTrail(self, [&] {
//       const auto& gm = dynamic_cast<Membrane22Linear&>(child("GM"));
//       addUserEquation(position, Q("GM.stageCutEst"), gm.permeateShare(),
//                       "Equate calculated stage cut with its estimate", "GM.permeateShare()");
//     });
//   }
//
//   void Test2::post(int, unsigned) {
//     runPost("Test2::post", [&] {
//       for (int i = 0; i < NCOMPONENTS; ++i)
//         setRecoveryAndPurity(
//             i, shareOfFeed(componentFlow("RETENTATE", i), componentFlow("FEED", i)),
//             moleFraction("RETENTATE", i));
//     });
//   }
//
//   int Test2::sequential() const { return largestSequential("Test2::sequential"); }
//
// `type()` returns a function-local static string (right whatever the order
// of static initialisation across translation units).
//
// Every helper that takes `caller` names the case operation that calls it
// (for casts and error trails); errors raised inside withCallerTrail get the
// operation's qualified name appended.

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/value/Value.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The process-wide dimensionless one: the initial value of the result
// vectors, One in the case equations and the weight of every user equation.
const Vurex::Value& dimensionlessOne();

class CaseFlowSheet : public FlowSheet {
 public:
  // The description of every case's membrane-type option item ("typeT",
  // "typeX").
  static constexpr const char* optionDescription = "the type of the multi-stage membrane model";
  // The registered type of the cases' gas streams.
  static constexpr const char* gasStream = "StreamVapor";
  // The lowest sequential iteration count of a case (the FlowSheet's).
  static constexpr int minimumSequential = 5;
  // Purity band: outside [-epsilon, 1 + epsilon] a purity is recorded as an
  // error, so round-off of a sum of fractions passes.
  static constexpr double purityLowest = -2.220446049250313e-16;
  static constexpr double purityHighest = 1.0000000000000002;

  ~CaseFlowSheet() override;

  // Empty in every case.
  void pre(int solutionMode, unsigned level) override;

  // "recovery[i]" and "purity[i]", one per component, outputs (empty in the
  // cases that do not call addRecoveryAndPurity).
  std::vector<Quantity> recovery;
  std::vector<Quantity> purity;

  // --- descriptions of what a new case builds ------------------------------------------
  struct UnitSpec {
    std::string tag;
    std::string type; // a registered unit type or alias (the option's value)
    std::string description;
  };
  struct StreamSpec {
    std::string tag;
    std::string description;
    std::string fromTag;
    std::string fromPort;
    std::string toTag;
    std::string toPort;
    std::string type = gasStream;
  };

  // --- the stream settings of setup --------------------------------------------------
  struct StreamSetting {
    std::string stream;
    double P = 0.0;
    double T = 0.0;
    double flow = 0.0;
    // Component names and mole fractions, set in this order after the
    // composition was cleared.
    std::vector<std::pair<std::string, double>> fractions;
    std::string Punit = "bar";
    std::string Tunit = "K";
    std::string flowoption = "Nx";
    // The total-phase quantity that the flow option names, and its unit.
    std::string flowQuantity = "ndot";
    std::string flowUnit = "kmol/s";
    // Whether the total phase is recalculated once after the fractions.
    bool recalculateTotal = false;
  };

  enum class SetupBlock { embedded, inputs, outputs, initializeCuts, defineCuts };
  // The makeUserEquations trace: "*** entered for <tag>" (Test, Test2) or
  // "*** Entered for <tag>" (the other cases).
  enum class UserEquationTrace { lowerCase, upperCase };

 protected:
  // The FlowSheet base; a new case gets the terminators "source" and "sink".
  CaseFlowSheet(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);

  // --- construction --------------------------------------------------------------------
  // Resolves the declared `option`: the stored value when read back, else the
  // creation option of the same tag; when that is empty or absent,
  // `classDefault`.
  void resolveOption(String& option, Defaults& defaults, int id, Persistency* store,
                     const std::string& classDefault);
  // Makes "recovery" and "purity", each element the dimensionless one.
  void addRecoveryAndPurity();
  // Output flags: recovery[i] then purity[i] for each i, then `others`.
  void markResultOutputs(std::initializer_list<Quantity*> others);
  // New case only: traces "Define unit operations", adds the units in order
  // (each with Defaults::forChild of the case's creation defaults, so every
  // integer and string creation option of the case reaches it), traces
  // "Define stream objects and connect", adds the streams in order.
  void build(const char* caller, const Defaults& defaults, const std::vector<UnitSpec>& units,
             const std::vector<StreamSpec>& streams);

  // --- setup -----------------------------------------------------------------------------
  // The block's trace line (level 4).
  void traceBlock(const char* caller, SetupBlock block) const;
  // Block 1: its trace line, then FlowSheet::setup.
  void setupEmbedded(const char* caller);
  // Quantity at `path` (element `index` of a vector) set in `unit`; marks it
  // as an input.
  void setInput(const std::string& path, double value, const std::string& unit);
  void setInput(const std::string& path, int index, double value, const std::string& unit);
  // P, T, flow option, total flow, composition cleared, fractions by name,
  // the optional recalculation of the total phase. ErrorDynamicCast naming
  // `caller` when the child is no stream.
  void specifyStream(const char* caller, const StreamSetting& setting);

  // --- user equations ----------------------------------------------------------------------
  void traceUserEquations(const char* caller, UserEquationTrace form) const;
  // lhs := rhs with index 0, no scaling, range 0 to 1, weight the one.
  void addUserEquation(AssignmentPosition& position, Vurex::Value& lhs, const Vurex::Value& rhs,
                       const std::string& description, const std::string& rhsText);
  // The same for a left side that is a function of inputs alone (an area
  // from a share of the total, a permeance from a selectivity): derived
  // again from them before a calculation (FlowSheet::deriveInputs).
  void addDerivation(AssignmentPosition& position, Vurex::Value& lhs, const Vurex::Value& rhs,
                     const std::string& description, const std::string& rhsText);

  // --- results ------------------------------------------------------------------------------
  // Traces "Entered for <full tag>" (3), runs `body` with the caller's
  // trail, traces "Done" (4).
  void runPost(const char* caller, const std::function<void()>& body);
  // Component i's molar flow and mole fraction in the total phase of
  // `stream`. A stream with no flow holds a composition of nothing, which
  // the route to it leaves as it was, and a component it carries none of
  // has whatever round-off of the solution leaves of it: as a product's
  // purity such a fraction is 0.
  const Vurex::Value& componentFlow(const std::string& stream, int i);
  Vurex::Value moleFraction(const std::string& stream, int i);
  // Whether `flow` [kmol/s] is none: within the streams' zero-flow bound
  // (Stream::flowTolerance), of either sign.
  static bool carriesNone(const Vurex::Value& flow);
  // `amount` per kmol of the product `stream` (a specific power). A product
  // that ends with no flow gives it no value: 0, with an error of the case
  // naming the result and the product ("specificPower has no value: its
  // product RETEB ends with no flow").
  Vurex::Value perProductFlow(const std::string& result, const Vurex::Value& amount,
                              const std::string& stream);
  // The share of a component's feed flow that a product carries: 0/0 (not
  // a number) when the feed has none of it, whatever round-off of the
  // solution leaves of it in the product.
  static Vurex::Value shareOfFeed(const Vurex::Value& product, const Vurex::Value& feed);
  // Sets recovery[i] and purity[i], then checks the purity.
  void setRecoveryAndPurity(int i, const Vurex::Value& recoveryValue,
                            const Vurex::Value& purityValue);
  // Records "negative purity for component <name>" or "purity larger than
  // one for component <name>" as an error when `value` is outside the band;
  // nothing is thrown.
  void checkPurity(int i, const Vurex::Value& value);

  // --- iteration count ---------------------------------------------------------------------
  // The largest of 5 and sequential() of every child flowsheet, in tag
  // order; traced and trailed as `caller`.
  int largestSequential(const char* caller) const;
};

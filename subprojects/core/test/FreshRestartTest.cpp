// The second calculation of a case that fails from the state it holds: from
// the estimates of a new case of its type, with its own inputs.

#include "vurex/core/FreshRestart.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vurex/core/Model.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/utility/Error.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace freshrestarttest {

namespace {

// A case whose answer "result" = input + parameter is reached only from an
// estimate not above 10; from a larger one it diverges (an error, or a raised
// one when "raise" is set). A new case starts from the estimate 1. A
// negative estimate is no sound start, though the case converges from it.
// "solverSet" is a number its solve sets: flagged an input as the store
// keeps it until the calculation takes it over, left at 1e3 by a
// calculation that diverges; a new case starts it at 1.
class Probe : public Model {
 public:
  struct Call {
    double estimate, input, parameter, solverSet;
    bool pristine;
  };

  Probe(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(std::move(defaults), id, store, parent, root) {
    typeName_ = "FreshRestartProbe";
    for (Quantity* q : {&input, &parameter, &writtenInput, &estimate, &result, &raise, &solverSet})
      addQuantity(*q);
    addInteger(NITER);
    input.setInput();
    writtenInput.setInput();
    writtenInput.setOutput();
    solverSet.setInput();
    solverSet.setOutput();
  }

  void renameType(const std::string& type) { typeName_ = type; }
  int category() const override { return 4; }
  void calculate(int) override {
    calls().push_back(
        {estimate.value(), input.value(), parameter.value(), solverSet.value(), isPristine()});
    NITER = static_cast<int>(calls().size());
    writtenInput.scalar() = writtenInput.value();
    solverSet.clearInput();
    incrementCalculations();
    if (estimate.value() > 10.0 || input.value() < 0.0) {
      estimate.scalar() = 1e3;
      solverSet.scalar() = 1e3;
      if (raise.value() != 0.0) throw ErrorRunTime("Probe::calculate", "diverged");
      addError("diverged");
      return;
    }
    estimate.scalar() = input.value() + parameter.value();
    result.scalar() = estimate.value();
  }
  void setup() override { estimate.scalar() = 1.0; }
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }
  std::string unsoundStart() const override {
    return estimate.value() < 0.0 ? "negative estimate" : "";
  }

  static std::vector<Call>& calls() {
    static std::vector<Call> made;
    return made;
  }

  Quantity input{"input", "an input", 2.0, "", this};
  Quantity parameter{"parameter", "a parameter without flags", 3.0, "", this};
  Quantity writtenInput{"writtenInput", "an input the calculation writes", 5.0, "", this};
  Quantity estimate{"estimate", "the estimate of the answer", 0.0, "", this};
  Quantity result{"result", "the answer", 0.0, "", this};
  Quantity raise{"raise", "whether diverging raises", 0.0, "", this};
  Quantity solverSet{"solverSet", "a number the solve sets", 1.0, "", this};
  Integer NITER{"NITER", "iterations", -1, this};
};

std::unique_ptr<Probe> probe(const std::string& type) {
  static const bool registered = [] {
    NodeFactory::registerType<Probe>("FreshRestartProbe", "probe of the restart", "flowsheet",
                                     true);
    return true;
  }();
  (void)registered;
  auto made = std::make_unique<Probe>(Defaults("case", "probe"), 0, nullptr, nullptr, nullptr);
  made->setup();
  made->renameType(type);
  Probe::calls().clear();
  return made;
}

} // namespace

TEST(FreshRestart, FailedCalculationIsMadeAgainFromTheEstimatesOfANewCase) {
  struct Row {
    const char* name;
    const char* type;           // an unregistered one has no new case
    double estimate, input;     // the state the case holds
    bool raise;                 // diverging raises
    bool calculatedBefore;      // false: a case never calculated
    bool failedBefore;          // its last calculation ended with errors
    std::vector<double> starts; // the estimate each calculation starts from
    double result;              // 0: not reached
    const char* error;          // the case's one error, or null
    bool raised;
  };
  // What the second calculation raised is the case's error.
  const char* raisedAgain = "calculating again from the estimates of a new FreshRestartProbe "
                            "raised: Error was thrown by function: Probe::calculate\n"
                            "Generic Run-Time error: diverged\n";
  // clang-format off
  const Row rows[] = {
      {"converges from the state held", "FreshRestartProbe", 4.0, 4.0, false, true, false, {4.0}, 11.0, nullptr, false},
      {"converges from no sound start", "FreshRestartProbe", -5.0, 4.0, false, true, false, {-5.0, 1.0}, 11.0, nullptr, false},
      {"fails, then converges",         "FreshRestartProbe", 50.0, 4.0, false, true, false, {50.0, 1.0}, 11.0, nullptr, false},
      {"raises, then converges",        "FreshRestartProbe", 50.0, 4.0, true, true, false, {50.0, 1.0}, 11.0, nullptr, false},
      {"fails from both",               "FreshRestartProbe", 50.0, -1.0, false, true, false, {50.0, 1.0}, 0.0, "diverged", false},
      {"raises from both",              "FreshRestartProbe", 50.0, -1.0, true, true, false, {50.0, 1.0}, 0.0, raisedAgain, false},
      {"no new case to start from",     "UnregisteredProbe", 50.0, 4.0, false, true, false, {50.0}, 0.0, "diverged", false},
      {"no new case, raised",           "UnregisteredProbe", 50.0, 4.0, true, true, false, {50.0}, 0.0, nullptr, true},
      {"never calculated: once",        "FreshRestartProbe", 50.0, 4.0, false, false, true, {50.0}, 0.0, "diverged", false},
      {"never calculated, raised",      "FreshRestartProbe", 50.0, 4.0, true, false, true, {50.0}, 0.0, nullptr, true},
      // What a calculation that ended with errors left is no start: the
      // estimates of a new case are, at once (the case's own numbers, as the
      // probe's estimate, kept).
      {"failed last time",              "FreshRestartProbe", 4.0, 4.0, false, true, true, {4.0}, 11.0, nullptr, false},
      {"failed last time, fails again", "FreshRestartProbe", 4.0, -1.0, false, true, true, {4.0}, 0.0, "diverged", false},
      {"failed last time, no new case", "UnregisteredProbe", 4.0, 4.0, false, true, true, {4.0}, 11.0, nullptr, false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto model = probe(row.type);
    model->estimate.scalar() = row.estimate;
    model->input.scalar() = row.input;
    model->parameter.scalar() = 7.0;    // changed from the new case's 3
    model->writtenInput.scalar() = 6.0; // and from its 5
    model->raise.scalar() = row.raise ? 1.0 : 0.0;
    model->solverSet.scalar() = 1e3; // as a failed solve left it in the store
    if (row.calculatedBefore) model->incrementCalculations();
    if (row.failedBefore) model->addError("left from before");
    bool raised = false;
    try {
      calculateWithFreshRestart(*model);
    } catch (const Error&) {
      raised = true;
    }
    EXPECT_EQ(raised, row.raised);
    const std::vector<Probe::Call>& calls = Probe::calls();
    ASSERT_EQ(calls.size(), row.starts.size());
    for (std::size_t k = 0; k < calls.size(); ++k) {
      EXPECT_EQ(calls[k].estimate, row.starts[k]) << k;
      EXPECT_EQ(calls[k].input, row.input) << k;
      EXPECT_EQ(calls[k].parameter, 7.0) << k;
      // A case that failed last time and has a new case to start from is
      // calculated as that one at once; the second calculation starts every
      // number the solve sets anew.
      const bool fromNew = k > 0 || !row.calculatedBefore ||
                           (row.failedBefore && std::string(row.type) == "FreshRestartProbe");
      EXPECT_EQ(calls[k].pristine, fromNew) << k;
      EXPECT_EQ(calls[k].solverSet, k > 0 ? 1.0 : 1e3) << k;
    }
    EXPECT_EQ(model->writtenInput.value(), 6.0);
    if (row.result != 0.0) {
      EXPECT_EQ(model->result.value(), row.result);
    }
    EXPECT_EQ(model->errors(),
              row.error ? std::vector<std::string>{row.error} : std::vector<std::string>{});
  }
}

} // namespace freshrestarttest

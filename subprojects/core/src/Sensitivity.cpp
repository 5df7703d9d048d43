#include "vurex/core/Sensitivity.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "ModelSnapshot.h"
#include "StudyCalculation.h"
#include "vurex/core/Model.h"
#include "vurex/core/QuantityPath.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Stopwatch.h"

using Vurex::Utility::withCallerTrail;

namespace {

// The study's own trace lines: one star, printed while the global verbosity
// plus the study's own (`verbosity`) is at least -10.
#define STUDY_TRACE(verbosity, message)                                                            \
  VUREX_TRACE((verbosity) + 11, 1, "Sensitivity::execute", message)
#define SENSITIVITY_TRACE(message) STUDY_TRACE(verbosity_, message)

std::unique_ptr<Ordering> makeOrdering(const SensitivityInput& input) {
  const auto& controlled = input.controlled;
  const bool gridDefined =
      !controlled.empty() && std::all_of(controlled.begin(), controlled.end(),
                                         [](const auto& variable) { return variable.points >= 1; });
  if (!gridDefined) return nullptr;

  // Reverse input order: the last controlled variable is digit 0.
  std::vector<int> counts;
  for (auto variable = controlled.rbegin(); variable != controlled.rend(); ++variable)
    counts.push_back(variable->points);

  if (input.order == "boustrophedon") return std::make_unique<OrderingReflectedGray>(counts);
  if (input.order == "quasi-spiral") {
    // The centre: index points_j / 2 (rounded down) for every variable j.
    std::vector<int> centre;
    for (int count : counts)
      centre.push_back(count / 2);
    OrderingLexicographical grid(counts);
    return std::make_unique<OrderingSpiral>(counts, grid.encode(centre));
  }
  return std::make_unique<OrderingLexicographical>(counts);
}

// The value of a quantity in `unit`, in SI when the unit is empty.
double valueIn(const Vurex::Value& quantity, const std::string& unit) {
  return unit.empty() ? quantity.value() : quantity.toDouble(unit);
}

// The figures of a study's rounds, traced at its end.
struct RoundTotals {
  int errors = 0;
  int warnings = 0;
  int iterations = 0;
  int errorFreeIterations = 0;
  int rounds = 0;
  int errorFreeRounds = 0;
  double time = 0.0; // [s]

  // A round with these errors, warnings and solver iterations.
  void count(int roundErrors, int roundWarnings, int roundIterations) {
    errors += roundErrors;
    warnings += roundWarnings;
    iterations += roundIterations;
    if (roundErrors == 0) {
      errorFreeIterations += roundIterations;
      ++errorFreeRounds;
    }
    ++rounds;
  }

  void trace(int verbosity) const {
    STUDY_TRACE(verbosity, "Total calculation time = " << time << " s");
    STUDY_TRACE(verbosity, "Total errors = " << errors);
    STUDY_TRACE(verbosity, "Total warnings = " << warnings);
    STUDY_TRACE(verbosity, "Total iterations = " << iterations);
    STUDY_TRACE(verbosity, "Total iterations for errorfree rows = " << errorFreeIterations);
    STUDY_TRACE(verbosity, "Average iterations for each errorfree row = "
                               << static_cast<double>(errorFreeIterations) / errorFreeRounds);
    STUDY_TRACE(verbosity, "Errorfree rows = " << errorFreeRounds << " / " << rounds << " = "
                                               << errorFreeRounds * 100.0 / rounds << " %");
  }
};

} // namespace

Sensitivity::Sensitivity(SensitivityInput input, std::string resultsFile)
    : SensitivityInput(std::move(input)), resultsFile_(std::move(resultsFile)) {
  ordering_ = makeOrdering(*this);
}

Sensitivity::~Sensitivity() = default;

void Sensitivity::addResult(int round, double time) {
  SensitivityRow row;
  row.round = round;
  row.time = time;
  row.errors = static_cast<int>(model_->errors().size());
  row.warnings = static_cast<int>(model_->warnings().size());
  row.iterations = model_->I("NITER");
  for (const ControlledVariable& variable : controlled)
    row.controlled.push_back(
        valueIn(Vurex::Core::QuantityPath(*model_, variable.path, "Sensitivity::addResult").value(),
                variable.unit));
  for (const Variable& variable : monitored)
    row.monitored.push_back(
        valueIn(Vurex::Core::QuantityPath(*model_, variable.path, "Sensitivity::addResult").value(),
                variable.unit));
  rows.push_back(std::move(row));
}

void Sensitivity::execute() {
  constexpr const char* self = "Sensitivity::execute";
  withCallerTrail(self, [&] {
    SENSITIVITY_TRACE("Entered");
    RoundTotals totals;

    if (!isValid() || !ordering_) throw ErrorRunTime(self, "Sensitivity not defined");
    if (model_ == nullptr) throw ErrorRunTime(self, "Model error");
    if (startinground >= ordering_->maxRound())
      throw ErrorRunTime(self, "Starting round outside upper limit");

    // Each round starts from the last converged state (the case as it came
    // until a round converges), never from a failed round's numbers.
    std::optional<study::ConvergedState> converged(std::in_place, *model_);
    Stopwatch stopwatch;
    study::NotANumberWatch watch;

    for (int round = startinground; round < ordering_->maxRound(); ++round) {
      model_->resetErrors();
      const std::string description = setControlled_(round);
      SENSITIVITY_TRACE("Performing round " << round << ": " << description);

      stopwatch.restart();
      // An error raised by the calculation ends this round only: the round
      // is recorded with it and the study goes on from the last good state.
      const std::string raised = study::calculateCatching(*model_);
      watch.flag();
      model_->reportMessages();
      if (!raised.empty()) model_->reportError(raised);
      reportMonitoredNaN_();
      const double seconds = stopwatch.elapsed();

      addResult(round, seconds);
      const int errors = static_cast<int>(model_->errors().size());
      totals.count(errors, static_cast<int>(model_->warnings().size()), model_->I("NITER"));

      writeSensitivityResults(resultsFile_, *this);

      if (errors != 0) {
        converged->restore();
      } else {
        converged.emplace(*model_);
        watch.converged(*model_);
      }
      totals.time += seconds;
    }
    totals.trace(verbosity_);
    SENSITIVITY_TRACE("Exit");
  });
}

// A round whose row would show a monitored quantity as NaN has no answer
// to give for it.
void Sensitivity::reportMonitoredNaN_() {
  for (const Variable& variable : monitored)
    if (std::isnan(Vurex::Core::QuantityPath(*model_, variable.path, "Sensitivity::execute")
                       .value()
                       .value()))
      model_->reportError("monitored quantity " + variable.path + " is not a number");
}

std::string Sensitivity::setControlled_(int round) {
  std::ostringstream description;
  description << "[";
  for (std::size_t j = 0; j < controlled.size(); ++j) {
    const ControlledVariable& variable = controlled[j];
    auto& quantity =
        Vurex::Core::QuantityPath(*model_, variable.path, "Sensitivity::setControlled_").value();
    const std::string unit = variable.unit.empty() ? quantity.unitString() : variable.unit;
    quantity.set(variable.value(ordering_->coordinate(round, static_cast<int>(j))), unit);
    description << variable.path << " = " << quantity << " ";
  }
  description << "]\n";
  return description.str();
}

#include "vurex/core/Sensitivity.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "ModelSnapshot.h"
#include "StudyCalculation.h"
#include "vurex/core/Model.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Stopwatch.h"

using Vurex::Utility::withCallerTrail;

namespace {

// The study's own trace lines: one star, printed while the global verbosity
// plus the study's own is at least -10.
#define SENSITIVITY_TRACE(message) VUREX_TRACE(verbosity_ + 11, 1, "Sensitivity::execute", message)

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
    row.controlled.push_back(valueIn(model_->Q(variable.path), variable.unit));
  for (const Variable& variable : monitored)
    row.monitored.push_back(valueIn(model_->Q(variable.path), variable.unit));
  rows.push_back(std::move(row));
}

void Sensitivity::execute() {
  constexpr const char* self = "Sensitivity::execute";
  withCallerTrail(self, [&] {
    SENSITIVITY_TRACE("Entered");
    int totalErrors = 0, totalWarnings = 0, totalIterations = 0, errorFreeIterations = 0;
    int roundsDone = 0, errorFreeRounds = 0;
    double totalTime = 0.0;

    if (!isValid() || !ordering_) throw ErrorRunTime(self, "Sensitivity not defined");
    if (model_ == nullptr) throw ErrorRunTime(self, "Model error");
    if (startinground >= ordering_->maxRound())
      throw ErrorRunTime(self, "Starting round outside upper limit");

    // Each round starts from the last converged state (the case as it came
    // until a round converges), never from a failed round's numbers.
    std::optional<study::ConvergedState> converged(std::in_place, *model_);
    Stopwatch stopwatch;

    for (int round = startinground; round < ordering_->maxRound(); ++round) {
      model_->resetErrors();
      std::ostringstream description;
      description << "[";
      for (std::size_t j = 0; j < controlled.size(); ++j) {
        const ControlledVariable& variable = controlled[j];
        auto& quantity = model_->Q(variable.path);
        const std::string unit = variable.unit.empty() ? quantity.unitString() : variable.unit;
        quantity.set(variable.value(ordering_->coordinate(round, static_cast<int>(j))), unit);
        description << variable.path << " = " << quantity << " ";
      }
      description << "]\n";
      SENSITIVITY_TRACE("Performing round " << round << ": " << description.str());

      stopwatch.restart();
      // An error raised by the calculation ends this round only: the round
      // is recorded with it and the study goes on from the last good state.
      const std::string raised = study::calculateCatching(*model_);
      model_->reportMessages();
      if (!raised.empty()) model_->reportError(raised);
      const double seconds = stopwatch.elapsed();

      addResult(round, seconds);
      const int errors = static_cast<int>(model_->errors().size());
      const int iterations = model_->I("NITER");
      totalErrors += errors;
      totalWarnings += static_cast<int>(model_->warnings().size());
      totalIterations += iterations;
      if (errors == 0) {
        errorFreeIterations += iterations;
        ++errorFreeRounds;
      }
      ++roundsDone;

      writeSensitivityResults(resultsFile_, *this);

      if (errors != 0)
        converged->restore();
      else
        converged.emplace(*model_);
      totalTime += seconds;
    }

    SENSITIVITY_TRACE("Total calculation time = " << totalTime << " s");
    SENSITIVITY_TRACE("Total errors = " << totalErrors);
    SENSITIVITY_TRACE("Total warnings = " << totalWarnings);
    SENSITIVITY_TRACE("Total iterations = " << totalIterations);
    SENSITIVITY_TRACE("Total iterations for errorfree rows = " << errorFreeIterations);
    SENSITIVITY_TRACE("Average iterations for each errorfree row = "
                      << static_cast<double>(errorFreeIterations) / errorFreeRounds);
    SENSITIVITY_TRACE("Errorfree rows = " << errorFreeRounds << " / " << roundsDone << " = "
                                          << errorFreeRounds * 100.0 / roundsDone << " %");
    SENSITIVITY_TRACE("Exit");
  });
}

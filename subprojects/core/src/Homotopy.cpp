#include "vurex/core/Homotopy.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "ModelSnapshot.h"
#include "StudyCalculation.h"
#include "vurex/core/Model.h"
#include "vurex/core/QuantityPath.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Stopwatch.h"

using Vurex::Utility::withCallerTrail;

// The run's own trace lines: one star, printed while the global verbosity
// plus the run's own is at least -10.
#define HOMOTOPY_TRACE(message) VUREX_TRACE(verbosity_ + 11, 1, "Homotopy::execute", message)

namespace {

// Sets every controlled quantity of `model` to its value at `point` of
// `points` (SI, derivatives dropped); the point as the trace describes it.
std::string setPoint(Model& model, const std::vector<HomotopyInput::Variable>& controlled,
                     int point, int points) {
  std::ostringstream description;
  description << "[";
  for (const HomotopyInput::Variable& variable : controlled) {
    auto& quantity = Vurex::Core::QuantityPath(model, variable.path, "Homotopy::execute").value();
    quantity.scalar() = variable.value(point, points);
    description << variable.path << " = " << quantity << " ";
  }
  description << "]\n";
  return description.str();
}

} // namespace

Homotopy::Homotopy(HomotopyInput input) : HomotopyInput(std::move(input)) {}

Homotopy::~Homotopy() = default;

void Homotopy::execute() {
  constexpr const char* self = "Homotopy::execute";
  failedPoint_ = -1;
  withCallerTrail(self, [&] {
    HOMOTOPY_TRACE("Entered");
    if (model_ == nullptr) throw ErrorRunTime(self, "Model error");
    // A single point has no step (its step divides by points - 1).
    if (points < 0 || points == 1)
      throw ErrorRunTime(
          self, ("a homotopy needs 0 or at least 2 points, not " + std::to_string(points)).c_str());

    // The point to fall back on: the case as it came, then the last point
    // that converged, with its messages.
    std::optional<study::ConvergedState> converged(std::in_place, *model_);
    Stopwatch stopwatch;
    study::NotANumberWatch watch;

    for (int point = 0; point < points; ++point) {
      const std::string description = setPoint(*model_, controlled, point, points);
      HOMOTOPY_TRACE("Performing point " << point << ": " << description);

      // Errors left from before (a stored case keeps those of its last
      // calculation) must not count against this point.
      model_->resetErrors();
      stopwatch.restart();
      // An error raised inside the calculation is the point's error: the
      // walk stops there as for any other.
      const std::string raised = study::calculateCatching(*model_);
      watch.flag();
      model_->reportMessages();
      if (!raised.empty()) model_->reportError(raised);
      const double seconds = stopwatch.elapsed();

      if (!model_->errors().empty()) {
        HOMOTOPY_TRACE("Failed point " << point << " in " << seconds << " s");
        converged->restore();
        failedPoint_ = point;
        std::cerr << "Homotopy stopped at point " << point
                  << ", whose calculation ended with errors; "
                  << (point == 0 ? std::string("the starting values")
                                 : "the values of point " + std::to_string(point - 1))
                  << " are kept" << std::endl;
        if (!raised.empty()) std::cerr << raised << std::endl;
        break;
      }
      HOMOTOPY_TRACE("Performed point " << point << " in " << seconds << " s");
      converged.emplace(*model_);
      watch.converged(*model_);
    }

    HOMOTOPY_TRACE("Exit");
  });
}

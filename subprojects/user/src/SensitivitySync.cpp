/*
 * Runs a sensitivity study on a case and gives back its rows with a status. sensitivityCommand
 * reads the input file, hands the case to sensitivitySync and writes the rows it returns.
 * sensitivitySync checks the stored options and the controlled variables before it makes the
 * study, then executes it on the case's model. An exception while reading the input or during the
 * study is reported and turned into an exit code.
 */
#include "vurex/user/SensitivitySync.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DerivedInputs.h"
#include "QuantitySettings.h"
#include "StoredOptions.h"
#include "Support.h"
#include "vurex/core/Model.h"
#include "vurex/core/Sensitivity.h"
#include "vurex/user/Case.h"
#include "vurex/user/UserExitCode.h"

namespace Vurex::User {

namespace {
constexpr const char* inputFile = "SensitivityInput.xml";
constexpr const char* resultsFile = "SensitivityResults.xml";
} // namespace

SensitivityResult sensitivitySync(Case& theCase, const SensitivityInput& input, int& status) {
  constexpr const char* function = "Vurex::User::Case::sensitivitySync";
  Model* model = theCase.model();
  if (model == nullptr) {
    status = userExitNoModel;
    return {};
  }
  // Declared outside the try so that rows gathered before execute throws can still be returned.
  std::unique_ptr<Sensitivity> study;
  try {
    VUREX_USER_TRACE(0, function, "Entering sensitivity mode");
    detail::refuseEditedOptions(*model);
    std::vector<std::string> paths;
    for (const SensitivityInput::ControlledVariable& variable : input.controlled)
      paths.push_back(variable.path);
    detail::refuseDerivedVariables(*model, paths, function);
    detail::refuseOutputVariables(*model, paths, function);
    study = std::make_unique<Sensitivity>(input, resultsFile);
    study->setModel(model);
    VUREX_USER_TRACE(0, function, "Launch sensitivity");
    study->execute();
    status = 0;
  } catch (...) {
    detail::reportCurrentException(function);
    status = userExitCaseError;
  }
  // Null when a check or the making of the study threw; status already holds the error.
  if (!study) return {};
  return SensitivityResult{std::move(study->rows)};
}

int sensitivityCommand(int id) {
  Case theCase{Handle(id)};
  SensitivityInput input;
  try {
    input = SensitivityInputXml(inputFile);
  } catch (...) {
    std::cerr << "The sensitivity input " << inputFile << " cannot be read:" << std::endl;
    detail::reportCurrentException("Vurex::User::sensitivityCommand");
    return userExitCaseError;
  }
  int status = 0;
  const SensitivityResult result = sensitivitySync(theCase, input, status);
  // Without a round performed an earlier study's results stay as they are.
  if (!result.rows.empty()) writeSensitivityResults(resultsFile, result);
  // Rows of a study that failed partway are written as well; only a negative status replaces the
  // id.
  return status < 0 ? status : id;
}

} // namespace Vurex::User

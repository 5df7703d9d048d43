/*
 * Runs a homotopy study on a case and stores the outcome. The command reads its input from a file
 * in XML, then hands over to homotopySync, which vets the options and controlled variables before
 * anything is calculated. Exceptions inside either try block are reported and become an exit code.
 */
#include "vurex/user/HomotopySync.h"

#include <iostream>
#include <string>
#include <vector>

#include "DerivedInputs.h"
#include "QuantitySettings.h"
#include "StoredOptions.h"
#include "Support.h"
#include "vurex/core/Homotopy.h"
#include "vurex/core/Model.h"
#include "vurex/user/Case.h"
#include "vurex/user/UserExitCode.h"

namespace Vurex::User {

namespace {
constexpr const char* inputFile = "Homotopy.xml";
} // namespace

int homotopySync(Case& theCase, const HomotopyInput& input) {
  constexpr const char* function = "Vurex::User::Case::homotopySync";
  Model* model = theCase.model();
  if (model == nullptr) return userExitNoModel;
  try {
    VUREX_USER_TRACE(0, function, "Entering homotopy mode");
    detail::refuseEditedOptions(*model);
    std::vector<std::string> paths;
    for (const HomotopyInput::Variable& variable : input.controlled)
      paths.push_back(variable.path);
    // The first check to throw decides the message, so a derived input is explained by what sets
    // it before the output check sees it.
    detail::refuseDerivedVariables(*model, paths, function);
    detail::refuseOutputVariables(*model, paths, function);
    Homotopy homotopy(input);
    homotopy.setModel(model);
    VUREX_USER_TRACE(0, function, "Launch homotopy");
    homotopy.execute();
    VUREX_USER_TRACE(0, function, "Updating results to persistent storage");
    // Reached only if execute() returns; an exception there skips this update.
    detail::updateStoredCase(*model, theCase.id());
    VUREX_USER_TRACE(0, function, "Updated results to persistent storage");
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return userExitCaseError;
  }
}

int homotopyCommand(int id) {
  Case theCase{Handle(id)};
  HomotopyInput input;
  try {
    input = HomotopyInputXml(inputFile);
  } catch (...) {
    std::cerr << "The homotopy input " << inputFile << " cannot be read:" << std::endl;
    detail::reportCurrentException("Vurex::User::homotopyCommand");
    return userExitCaseError;
  }
  const int status = homotopySync(theCase, input);
  // Success, status 0, becomes the case id: for id 42 the command returns 42, while a negative
  // status passes through.
  return status < 0 ? status : id;
}

} // namespace Vurex::User

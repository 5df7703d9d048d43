#include "vurex/user/Case.h"

#include <string>

#include "StoredOptions.h"
#include "Support.h"
#include "vurex/core/FreshRestart.h"
#include "vurex/core/Model.h"
#include "vurex/core/ReleaseDerivatives.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/user/UserExitCode.h"

namespace Vurex::User {

namespace {

const std::string equalsLine(80, '=');
const std::string dashLine(80, '-');

// The framed JSON text of the model: "=" line, JSON, closing line.
void printFramed(const char* function, const Model& model, const std::string& closing) {
  VUREX_USER_TRACE(0, function, equalsLine);
  VUREX_USER_TRACE(0, function, model);
  VUREX_USER_TRACE(0, function, closing);
}

// Calculates once more with the verbosity raised by 10. The verbosity is
// lowered again only when the calculation returns.
void calculateVerbose(const char* function, Model& model) {
  globalVerbosity += 10;
  model.calculate(0);
  globalVerbosity -= 10;
  VUREX_USER_TRACE(0, function, equalsLine);
}

} // namespace

Case::Case(const Handle& handle) : id_(handle.id()) {
  if (handle.isMissing()) detail::reportNoCase(handle.id());
  if (!handle.isValid()) return;
  if (!handle.isCase()) {
    // A part restored on its own would be calculated and written back
    // outside its case.
    detail::reportNotACase(handle.id(), handle.rootId());
    return;
  }
  try {
    auto store = detail::openStore();
    VUREX_USER_TRACE(2, "Vurex::User::Case::Case",
                     "Retrieving " << handle.uuid() << " of type " << handle.type()
                                   << " from persistent storage database");
    std::unique_ptr<Node> node = NodeFactory::create(handle.type(), Defaults("", ""), handle.id(),
                                                     store.get(), nullptr, nullptr);
    Model* model = my_cast<Model*>(node.get(), "Vurex::User::Case::Case");
    node.release();
    model_.reset(model);
    // The store keeps the torn streams but not their cut records: a
    // restored flowsheet re-creates them before anything is estimated.
    if (auto* flowsheet = dynamic_cast<FlowSheet*>(model)) {
      VUREX_USER_TRACE(3, "Vurex::User::Case::Case", "Define cut streams convergence");
      flowsheet->restoreCuts();
    }
    VUREX_USER_TRACE(3, "Vurex::User::Case::Case", "initializeNonPersistents");
    model_->initializeNonPersistents();
    if (auto* flowsheet = dynamic_cast<FlowSheet*>(model))
      flowsheet->setDerivedRecord(store->readDerived(handle.id()));
    VUREX_USER_TRACE(3, "Vurex::User::Case::Case", "Done");
  } catch (...) {
    model_.reset();
    detail::reportCurrentException("Vurex::User::Case::Case");
  }
}

Case::~Case() = default;

int Case::setTest() {
  test_ = true;
  return 0;
}

int Case::setCheck() {
  check_ = true;
  return 0;
}

int Case::calculateSync() {
  constexpr const char* function = "Vurex::User::Case::calculateSync";
  if (!model_) return userExitNoModel;
  try {
    detail::refuseEditedOptions(*model_);
    calculateWithFreshRestart(*model_);
    model_->reportMessages();
    VUREX_USER_TRACE(0, function,
                     "Computation complete with " << model_->errors().size() << " errors and "
                                                  << model_->warnings().size() << " warnings");
    VUREX_USER_TRACE(0, function, "Updating results to persistent storage");
    releaseDerivatives(*model_);
    detail::updateStoredCase(*model_, id_);
    VUREX_USER_TRACE(0, function, "Updated results to persistent storage");
    if (test_) printFramed(function, *model_, equalsLine);
    if (check_) {
      printFramed(function, *model_, dashLine);
      calculateVerbose(function, *model_);
    }
    if (test_) VUREX_USER_TRACE(0, function, "Now verifying solution");
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return userExitCaseError;
  }
}

int Case::check() {
  constexpr const char* function = "Vurex::User::Case::check";
  if (!model_) return userExitNoModel;
  try {
    detail::refuseEditedOptions(*model_);
    // The inputs as a calculation takes them: derived numbers derived again,
    // and none that "new" would refuse.
    model_->resetErrors();
    if (!deriveAndCheckInputs(*model_)) {
      model_->reportMessages();
      VUREX_USER_TRACE(0, function,
                       "Nothing calculated: " << model_->errors().size() << " inputs refused");
      for (const std::string& error : model_->errors())
        VUREX_USER_TRACE(0, function, error);
      return 0;
    }
    printFramed(function, *model_, dashLine);
    calculateVerbose(function, *model_);
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return userExitCaseError;
  }
}

} // namespace Vurex::User

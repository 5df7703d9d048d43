#include "vurex/user/Creation.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "CaseBuild.h"
#include "OptionChecks.h"
#include "QuantitySettings.h"
#include "Support.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/user/KernelInfo.h"
#include "vurex/user/UserExitCode.h"

using Vurex::User::Handle;
namespace detail = Vurex::User::detail;

namespace {

// The store keeps tags in 50 and string values in 255 UTF-16 code units
// and would silently cut longer texts, leaving a case that no longer reads
// back; such texts are refused before anything is stored.
constexpr std::size_t storedTagUnits = 50;
constexpr std::size_t storedStringUnits = 255;

void checkTagLength(const char* function, const std::string& tag) {
  if (Vurex::Utility::utf16Length(tag) > storedTagUnits) {
    throw ErrorInvalidCharacter(function, "tag", tag.c_str(), static_cast<int>(storedTagUnits));
  }
}

void checkStoredLengths(const char* function, const Defaults& settings) {
  checkTagLength(function, settings.tag);
  for (const auto& [name, value] : settings.ss) {
    if (Vurex::Utility::utf16Length(value) > storedStringUnits) {
      const std::string field = "string option " + name;
      throw ErrorInvalidCharacter(function, field.c_str(), value.c_str(),
                                  static_cast<int>(storedStringUnits));
    }
  }
}

// Types listed as not instantiable are parts that only make sense inside a
// case (a unit without its streams, a phase): stored on their own they could
// never be read back.
void refuseNonInstantiable(const char* function, const std::string& type) {
  if (NodeFactory::typeDescriptor(type).instantiable) return;
  throw ErrorRunTime(
      function,
      ("type " + type + " is not instantiable: it can only be created inside a case").c_str());
}

// The case is stored: whatever happens to its pictures, its id is the
// command's answer, and a picture that failed is said on standard error.
void writePictures(Model& model, int id) {
  constexpr const char* function = "createCase_";
  try {
    VUREX_USER_TRACE(0, function, "Dumping all flowheet objects as tiny SVGs");
    std::vector<std::string> names;
    model.printSvgAll(".", true, true, static_cast<unsigned>(id), names);
  } catch (...) {
    std::cerr << "Warning: the pictures of case " << id << " are incomplete:" << std::endl;
    detail::reportCurrentException(function);
  }
}

} // namespace

Handle createCase_(const std::string& type, const Defaults& defaults,
                   const std::map<std::string, double>& quantities, int& status, bool pictures) {
  constexpr const char* function = "createCase_";
  try {
    refuseNonInstantiable(function, type);
    VUREX_USER_TRACE(0, function, "Instantiate flowsheet");
    detail::BuiltCase built = detail::makeCheckedCase(function, type, defaults);
    const std::unique_ptr<Model> model = std::move(built.model);
    VUREX_USER_TRACE(1, function, "Set up inputs and cuts");
    model->setup();
    // After setup, which would otherwise overwrite what the user asked for.
    VUREX_USER_TRACE(1, function, "Set user inputs");
    detail::applyQuantitySettings(*model, quantities,
                                  quantities.empty() ? detail::DerivedInputs()
                                                     : detail::derivedInputsOf(type, defaults));
    VUREX_USER_TRACE(0, function, "Creation complete");
    model->reportMessages();
    VUREX_USER_TRACE(0, function, "Saving to persistent storage");
    // What it derives is recorded with it: a number edited in the store
    // before the first calculation is refused as one edited after it.
    const DerivedNumbers record = detail::derivedNumbersHeld(*model);
    auto store = detail::openStore();
    store->push_transaction();
    const int id = model->insert(*store);
    store->writeDerived(id, record);
    store->pop_transaction();
    VUREX_USER_TRACE(0, function, "Saved to persistent storage");
    if (pictures) writePictures(*model, id);
    Handle handle(id, model->uuid(), model->type(), model->tag(), model->description(),
                  model->createdAt(), model->updatedAt());
    status = 0;
    return handle;
  } catch (...) {
    detail::reportCurrentException(function);
    status = userExitStoreError;
    return Handle::invalid();
  }
}

namespace Vurex::User {

Handle createCase(const std::string& type, const std::string& tag, const std::string& description,
                  const std::string& descriptor, int& status) {
  constexpr const char* function = "Vurex::User::createCase";
  try {
    CaseDescriptor caseDescriptor(type, tag, description);
    if (!parseCaseDescriptor(caseDescriptor, descriptor)) {
      status = userExitStoreError;
      return Handle::invalid();
    }
    checkStoredLengths(function, caseDescriptor.defaults);
    std::ostringstream settings;
    settings << caseDescriptor.defaults;
    VUREX_USER_TRACE(0, function, "Creating a new model " << detail::printable(settings.str()));
    return createCase_(caseDescriptor.type, caseDescriptor.defaults, caseDescriptor.quantities,
                       status, true);
  } catch (...) {
    detail::reportCurrentException(function);
    status = userExitStoreError;
    return Handle::invalid();
  }
}

Handle duplicate(Handle handle, const std::string& tag, const std::string& description,
                 int& status) {
  constexpr const char* function = "Vurex::User::duplicate";
  try {
    checkTagLength(function, tag);
    VUREX_USER_TRACE(0, function,
                     "Retrieving " << handle.id() << " from persistent storage database");
    auto store = detail::openStore();
    std::unique_ptr<Model> model =
        detail::asModel(NodeFactory::create(handle.type(), Defaults("", ""), handle.id(),
                                            store.get(), nullptr, nullptr),
                        function);
    model->setTag(tag);
    model->setDescription(description);
    VUREX_USER_TRACE(0, function, "Inserting new object into persistent storage database");
    // The copy holds what the case derived: its record goes with it; a case
    // stored without one is recorded as it holds its numbers.
    const std::optional<DerivedNumbers> kept = store->readDerived(handle.id());
    const DerivedNumbers record = kept ? *kept : detail::derivedNumbersHeld(*model);
    store->push_transaction();
    const int id = model->insert(*store);
    store->writeDerived(id, record);
    store->pop_transaction();
    VUREX_USER_TRACE(0, function, "Saved to persistent storage");
    Handle copy(id, model->uuid(), model->type(), model->tag(), model->description(), 0.0, 0.0);
    status = 0;
    return copy;
  } catch (...) {
    detail::reportCurrentException(function);
    status = userExitStoreError;
    return Handle::invalid();
  }
}

int remove(Handle handle) {
  try {
    auto store = detail::openStore();
    store->removeObject(handle.id());
    return 0;
  } catch (...) {
    detail::reportCurrentException("Vurex::User::remove");
    return userExitStoreError;
  }
}

int purge() {
  constexpr const char* function = "Vurex::User::purge";
  try {
    VUREX_USER_TRACE(0, function, "Clean up persistent storage database");
    auto store = detail::openStore();
    store->purgeAll();
    return 0;
  } catch (...) {
    detail::reportCurrentException(function);
    return userExitStoreError;
  }
}

} // namespace Vurex::User

#include "vurex/core/FreshRestart.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vurex/core/CaseLike.h"
#include "vurex/core/EdgeBase.h"
#include "vurex/core/InputRefusals.h"
#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/utility/Error.h"

#include "OwnNumbers.h"
#include "TreeNumbers.h"

namespace {

constexpr const char* self = "calculateWithFreshRestart";

// Whether any model of the tree holds an error.
bool hasErrors(const Model& model) {
  if (!model.errors().empty()) return true;
  for (const auto& [tag, child] : model.children())
    if (hasErrors(*my_cast<const Model*>(child.get(), self))) return true;
  return false;
}

// The first verdict of a model of the tree whose numbers are no sound start
// (Model::unsoundStart), with the model's path below the case; empty when
// every one is.
std::string unsoundStartOf(const Model& model, const std::string& path) {
  if (std::string verdict = model.unsoundStart(); !verdict.empty())
    return path.empty() ? verdict : verdict + " @ " + path;
  for (const auto& [tag, child] : model.children())
    if (std::string verdict = unsoundStartOf(*my_cast<const Model*>(child.get(), self),
                                             path.empty() ? tag : path + ":" + tag);
        !verdict.empty())
      return verdict;
  return {};
}

// Every number of the tree's quantities as it was before the first
// calculation, with whether it is flagged as an input and whether it belongs
// to a part of the case (a unit, a stream, a stage) rather than to the case
// itself.
class NumbersBefore {
 public:
  explicit NumbersBefore(Object& root) : root_(root) {
    // Counted first: a case holds tens of thousands of numbers, and a list
    // grown by doubling would fault in fresh memory for every copy.
    std::size_t count = 0;
    visit(root, false, [&count](Vurex::Value&, bool, bool) { ++count; });
    numbers_.reserve(count);
    visit(root, false, [this](Vurex::Value& value, bool input, bool part) {
      numbers_.push_back({&value, value.value(), input, part});
    });
  }

  // Puts back the numbers that are not estimates: the inputs, which the
  // first calculation may have written, and the case's own numbers that it
  // left as they were (a parameter of the case).
  void restoreAllButEstimates(const std::vector<bool>& estimates) const {
    for (std::size_t k = 0; k < numbers_.size(); ++k)
      if (!estimates[k]) numbers_[k].value->scalar() = numbers_[k].before;
  }
  // After the first calculation: which numbers are estimates, to take the
  // new case's values. An input never is; a number the calculation changed
  // is; so is every number of a part, changed or not: a calculation that
  // stopped early (a stage that met a state out of range) leaves the parts
  // after it with the numbers of the earlier answer, which are no estimates
  // of the new one. An input is a number flagged so before the calculation
  // and after it: a stored start value that the solver takes over (a torn
  // variable, the left side of a case's equation) keeps the input flag of
  // the store until the calculation builds its equations, and holds what
  // the failed solve left, which is no start.
  // So is every output of the case itself (a share it derives, a recovery),
  // as a new case has it: a first calculation that failed before it reached
  // them leaves the earlier answer's there, and a case calculated again
  // after a failure holds the new case's, whichever calculation this is.
  std::vector<bool> estimates() const {
    const std::vector<bool> inputsNow = inputFlags(root_);
    std::vector<bool> flags;
    flags.reserve(numbers_.size());
    for (std::size_t k = 0; k < numbers_.size(); ++k) {
      const Number& number = numbers_[k];
      const double now = number.value->value();
      const bool same = now == number.before || (std::isnan(now) && std::isnan(number.before));
      const bool input = number.input && inputsNow[k];
      flags.push_back(!input && (number.ofPart || !same || number.input || number.value->output()));
    }
    return flags;
  }

 private:
  struct Number {
    Vurex::Value* value;
    double before;
    bool input;
    bool ofPart;
  };

  // Calls add(value, input, part) for every number of the tree, in one order.
  template <class Add>
  static void visit(Object& object, bool part, const Add& add) {
    for (const auto& [tag, quantity] : object.quantities())
      add(*quantity, quantity->input(), part);
    for (const auto& [tag, vector] : object.quantityVectors())
      for (Vurex::Value& element : vector->value())
        add(element, vector->input(), part);
    for (const auto& [tag, matrix] : object.quantityMatrices())
      for (Vurex::Value& element : matrix->value())
        add(element, matrix->input(), part);
    for (const auto& [tag, child] : object.children())
      visit(*my_cast<Object*>(child.get(), self), true, add);
  }

  // The input flag of every number of the tree, in visiting order.
  std::vector<bool> inputFlags(Object& root) const {
    std::vector<bool> flags;
    flags.reserve(numbers_.size());
    visit(root, false, [&flags](Vurex::Value&, bool input, bool) { flags.push_back(input); });
    return flags;
  }

  Object& root_;
  std::vector<Number> numbers_;
};

// The own numbers of every part of a tree as they were before a
// calculation. After it, a part left with an infinite number gets an error
// naming it (no such number reaches the store), and a vertex
// (unit, flowsheet) or such a part that ends with errors gets its numbers
// back, a vertex with the streams it feeds (and their phases), so that no
// half-done answer stands beside its error.
class KeptNumbers {
 public:
  explicit KeptNumbers(Model& root) { numbers_.take(root); }
  void flagInfinite() const {
    for (const auto& [part, numbers] : numbers_.kept()) {
      std::string tag;
      double number = 0.0;
      if (!Vurex::Core::detail::firstInfinite(*part, tag, number)) continue;
      std::ostringstream text;
      text << tag << " = " << number << ": an infinite number";
      const std::vector<std::string>& errors = part->errors();
      if (std::find(errors.begin(), errors.end(), text.str()) == errors.end())
        part->addError(text.str());
    }
  }
  void restoreFailed() const {
    for (const auto& [part, numbers] : numbers_.kept()) {
      if (part->errors().empty()) continue;
      std::string tag;
      double number = 0.0;
      if (const auto* vertex = dynamic_cast<VertexBase*>(part)) {
        Vurex::Core::detail::restoreOwnNumbers(*part, numbers);
        for (EdgeBase* outlet : Vurex::Core::detail::outletsOf(*vertex))
          numbers_.restore(*outlet);
      } else if (Vurex::Core::detail::firstInfinite(*part, tag, number)) {
        Vurex::Core::detail::restoreOwnNumbers(*part, numbers);
      }
    }
  }
  // After the calculation: flags, then restores.
  void settle() const {
    flagInfinite();
    restoreFailed();
  }

 private:
  Vurex::Core::detail::TreeNumbers numbers_;
};

template <class Table, class Copy>
void forEachMatch(const Table& mine, const Table& theirs, Copy copy) {
  for (const auto& [tag, item] : mine) {
    const auto match = theirs.find(tag);
    if (match != theirs.end()) copy(*item, *match->second);
  }
}

// Every number of `object`'s tree takes the value of the same item of
// `fresh` (derivatives dropped); the trees must be alike (firstDifference).
void takeNumbers(Object& object, const Object& fresh) {
  forEachMatch(object.quantities(), fresh.quantities(),
               [](Quantity& mine, const Quantity& theirs) { mine.scalar() = theirs.value(); });
  const auto copyElements = [](TypeVector<Vurex::Value>& mine,
                               const TypeVector<Vurex::Value>& theirs) {
    for (std::size_t i = 0; i < mine.value().size(); ++i)
      mine.value()[i].scalar() = theirs.value()[i].value();
  };
  forEachMatch(object.quantityVectors(), fresh.quantityVectors(), copyElements);
  forEachMatch(object.quantityMatrices(), fresh.quantityMatrices(), copyElements);
  forEachMatch(object.integers(), fresh.integers(),
               [](Integer& mine, const Integer& theirs) { mine = theirs.value(); });
  for (const auto& [tag, child] : object.children())
    takeNumbers(*my_cast<Object*>(child.get(), self),
                *my_cast<const Object*>(fresh.children().at(tag).get(), self));
}

// The errors of the tree, each with the path of the model that logged it.
void collectErrors(const Model& model, const std::string& path, std::vector<std::string>& errors) {
  for (const std::string& error : model.errors())
    errors.push_back(path.empty() ? error : error + " @ " + path);
  for (const auto& [tag, child] : model.children())
    collectErrors(*my_cast<const Model*>(child.get(), self), path.empty() ? tag : path + ":" + tag,
                  errors);
}

// Gives each refused input of the case (InputRefusals) as an error of the
// part that holds it, and of each composite unit that holds the part
// (VertexBase::partsSound), innermost first, as their go records it;
// whether there was any.
bool refuseInputs(Model& model) {
  const std::vector<Vurex::Core::StoredInputRefusal> refused =
      Vurex::Core::storedInputRefusals(model);
  for (const auto& [part, message] : refused)
    part->addError(message);
  for (const auto& [part, message] : refused)
    for (Persistent* node = part->parent(); node != nullptr && node != &model;) {
      if (auto* composite = dynamic_cast<VertexBase*>(node)) composite->partsSound();
      Persistent* above = node->parent();
      node = above == node ? nullptr : above;
    }
  return !refused.empty();
}

// What the first calculation ended with, for the trace: its second
// calculation replaces its errors.
void traceFirstOutcome(const Model& model, const std::string& raised) {
  std::vector<std::string> errors;
  collectErrors(model, "", errors);
  if (!raised.empty()) errors.push_back("raised: " + raised);
  VUREX_TRACE(model.verbosity(), 1, self,
              "The calculation of " << model.fullTag() << " from the numbers it holds ended with "
                                    << errors.size() << " errors:");
  for (const std::string& error : errors)
    VUREX_TRACE(model.verbosity(), 1, self, "  " << error);
}

// An error of the system or an exception of the libraries that an action
// raised, with its text; empty when it raised none.
struct Failure {
  std::exception_ptr exception;
  std::string text;
  explicit operator bool() const { return static_cast<bool>(exception); }
};

// Runs `action` and returns what it raised.
template <class Action>
Failure failureOf(Action&& action) {
  try {
    action();
  } catch (const Error& error) {
    return {std::current_exception(), error.message()};
  } catch (const std::exception& error) {
    return {std::current_exception(), error.what()};
  }
  return {};
}

} // namespace

namespace {

// The calculation again from the estimates of a new case like `model`
// (`before` says which numbers are estimates); `raised` is what the first
// calculation raised, none when there was none. Where no new case alike can
// be made, the first calculation's outcome stands: `calculateOwn` makes it
// when there was none.
template <class CalculateOwn>
void calculateFromNewEstimates(Model& model, const NumbersBefore& before, const KeptNumbers& kept,
                               const Failure& raised, bool calculatedOwn,
                               CalculateOwn&& calculateOwn) {
  std::unique_ptr<Model> fresh;
  if (const Failure failed = failureOf([&] { fresh = Vurex::Core::newCaseLike(model); }))
    VUREX_TRACE(model.verbosity(), 1, self,
                "No new " << model.type() << " to start again from: " << failed.text);
  if (!fresh || Vurex::Core::firstDifference(model, *fresh).part != nullptr) {
    if (fresh)
      VUREX_TRACE(model.verbosity(), 1, self,
                  "A new " << model.type() << " differs from " << model.fullTag()
                           << ": no second calculation from its estimates");
    if (!calculatedOwn) return calculateOwn();
    kept.settle();
    if (raised) std::rethrow_exception(raised.exception);
    return;
  }
  VUREX_TRACE(model.verbosity(), 1, self,
              "The calculation of " << model.fullTag()
                                    << " failed; calculating again from the estimates of a new "
                                    << model.type());
  const std::vector<bool> estimates = before.estimates();
  takeNumbers(model, *fresh);
  before.restoreAllButEstimates(estimates);
  model.resetErrors();
  std::optional<KeptNumbers> estimated;
  const Failure failed = failureOf([&] {
    model.initializeNonPersistents();
    model.setPristineRecursive();
    estimated.emplace(model);
    model.calculate(0);
  });
  if (failed)
    model.addError("calculating again from the estimates of a new " + model.type() +
                   " raised: " + failed.text);
  if (estimated) estimated->settle();
}

// Turns on, for its lifetime, the start of every model of a tree from its
// own answer (Model::startFromOwnAnswer).
class OwnAnswerStart {
 public:
  explicit OwnAnswerStart(Model& root) : root_(root), any_(turn(root, true)) {}
  ~OwnAnswerStart() { turn(root_, false); }
  OwnAnswerStart(const OwnAnswerStart&) = delete;
  OwnAnswerStart& operator=(const OwnAnswerStart&) = delete;
  // Whether any model of the tree has such a start.
  bool any() const { return any_; }

 private:
  static bool turn(Model& model, bool on) {
    bool any = model.startFromOwnAnswer(on);
    for (const auto& [tag, child] : model.children())
      any = turn(*my_cast<Model*>(child.get(), self), on) || any;
    return any;
  }

  Model& root_;
  bool any_;
};

// The last try of a calculation that ended with errors: once more from a new
// case's estimates, each part that can starting from its own answer, so that
// a fresh case reaches what a study that walked there reaches. Where no part
// can, or the case holds no errors, nothing is done.
void calculateFromOwnAnswers(Model& model, const NumbersBefore& before, const KeptNumbers& kept) {
  if (!hasErrors(model)) return;
  const OwnAnswerStart start(model);
  if (!start.any()) return;
  traceFirstOutcome(model, "");
  VUREX_TRACE(model.verbosity(), 1, self,
              "Calculating " << model.fullTag()
                             << " again, its parts starting from their own answers");
  calculateFromNewEstimates(model, before, kept, Failure{}, true, [] {});
}

} // namespace

bool deriveAndCheckInputs(Model& model) {
  // What the case derives from its inputs is derived again from them before
  // it is checked or read: a number an earlier calculation derived is no
  // input and decides nothing. One that its part can tell was edited in the
  // store is refused there, and nothing is calculated.
  if (auto* vertex = dynamic_cast<VertexBase*>(&model)) vertex->deriveInputs();
  if (hasErrors(model)) return false;
  // Inputs "new" would refuse, edited in the store or set by a study, give
  // no answer: nothing is calculated, nothing renormalised or clipped.
  return !refuseInputs(model);
}

void calculateWithFreshRestart(Model& model) {
  // The numbers a calculation that ended with errors left are no answer to
  // start from: calculated again, such a case starts as a new case would,
  // and gives its verdict.
  const bool failedBefore = hasErrors(model);
  model.resetErrors();
  if (!deriveAndCheckInputs(model)) return;
  // A case never calculated holds a new case's estimates already: calculating
  // it again from them would repeat the same calculation.
  const bool recalculated = !model.isPristine();
  // Numbers outside their physical range hold a solve where a new case
  // would not be: whatever the calculation from them ends with, it is made
  // again from a new case's estimates.
  const std::string unsound = recalculated ? unsoundStartOf(model, "") : std::string();
  const NumbersBefore before(model);
  const KeptNumbers kept(model);
  const auto calculateOwn = [&] {
    const Failure raised = failureOf([&] { model.calculate(0); });
    if (!raised) kept.flagInfinite();
    return raised;
  };
  if (recalculated && failedBefore) {
    VUREX_TRACE(model.verbosity(), 1, self,
                model.fullTag() << " ended its last calculation with errors");
    calculateFromNewEstimates(model, before, kept, Failure{}, false, [&] {
      if (const Failure raised = calculateOwn()) {
        kept.settle();
        std::rethrow_exception(raised.exception);
      }
      kept.restoreFailed();
    });
    return calculateFromOwnAnswers(model, before, kept);
  }
  const Failure raised = calculateOwn();
  if (raised && !recalculated) {
    kept.settle();
    std::rethrow_exception(raised.exception);
  }
  if (!raised && (!recalculated || (!hasErrors(model) && unsound.empty()))) {
    kept.restoreFailed();
    return calculateFromOwnAnswers(model, before, kept);
  }
  if (!unsound.empty())
    VUREX_TRACE(model.verbosity(), 1, self,
                "The numbers " << model.fullTag() << " held are no sound start: " << unsound);
  // The failed units' numbers stay for a moment: the estimates are what the
  // first calculation changed.
  traceFirstOutcome(model, raised.text);
  calculateFromNewEstimates(model, before, kept, raised, true, [] {});
  calculateFromOwnAnswers(model, before, kept);
}

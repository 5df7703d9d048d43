/*
 * Checks the base behaviour of models: the calculation counter, the error and warning lists, the
 * walks over a tree and the lookup of quantities by component name. Messages are logged on single
 * models, and reportMessages() then carries them up to the root, adding the path on the way. The
 * tests share two globals, the verbosity and the component list, which the fixture puts back after
 * each test. Much of the printed trace is compared word for word, so both the text and the
 * verbosity at which it appears are fixed here.
 */
#include "ModelTestSupport.h"

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <functional>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace modeltest {

using namespace testmodels;

namespace {

struct ModelBase : ::testing::Test {
  // This runs even after a failed ASSERT has left a test early, so a changed verbosity or added
  // components don't reach the next test.
  void TearDown() override {
    globalVerbosity = 2;
    components.clear();
  }
};

TEST_F(ModelBase, NewModelHasItsCounterAndEmptyMessageLists) {
  auto root = makeRoot("M");
  EXPECT_TRUE(root->isPristine());
  EXPECT_EQ(root->maximumIterations(), 200);
  EXPECT_EQ(root->I("nCalculations"), 0);

  ASSERT_EQ(root->integers().count("nCalculations"), 1u);
  EXPECT_EQ(root->integers().at("nCalculations")->description(),
            "Number of times the model has been calculated");
  struct Case {
    const char* tag;
    const char* description;
  };
  for (const Case& c : {Case{"errors", "Errors from the last computation"},
                        Case{"warnings", "Warnings from the last computation"}}) {
    // An ASSERT, because at() below would throw for a missing tag.
    ASSERT_EQ(root->stringVectors().count(c.tag), 1u) << c.tag;
    const StringVector& item = *root->stringVectors().at(c.tag);
    EXPECT_EQ(item.description(), c.description);
    EXPECT_TRUE(item.value().empty());
    EXPECT_EQ(item.parent(), root.get());
  }

  // One calculation both ends the pristine state and raises the counter from 0 to 1.
  root->calculate(0);
  EXPECT_FALSE(root->isPristine());
  EXPECT_EQ(root->I("nCalculations"), 1);
}

TEST_F(ModelBase, LoggingPrintsItsLineAsFarAsTheVerbosityAllows) {
  struct Case {
    int verbosity;
    bool warning;
    std::string message;
    std::string expected; // trace output
  };
  // The rows sit on both sides of each limit: an error is printed down to verbosity -5 and a
  // warning down to -7. The limits affect only printing; a message that isn't printed is still
  // stored.
  const Case cases[] = {
      {2, false, "X", "Model::reportError **** ===== Logging error X in M:c\n"},
      {2, true, "Y", "Model::reportWarning ** ===== Logging warning Y in M:c\n"},
      {-5, false, "X", "Model::reportError **** ===== Logging error X in M:c\n"},
      {-6, false, "X", ""},
      {-7, true, "Y", "Model::reportWarning ** ===== Logging warning Y in M:c\n"},
      {-8, true, "Y", ""},
      {2, false, "", ""}, // empty messages are dropped
      {2, true, "", ""},
  };
  for (const Case& c : cases) {
    auto root = makeRoot("M");
    TestModel& child = addModel(*root, "c", 3, "UnitTest");
    globalVerbosity = c.verbosity;
    testing::internal::CaptureStdout();
    if (c.warning) {
      child.addWarning(c.message);
    } else {
      child.addError(c.message);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    globalVerbosity = 2;
    EXPECT_EQ(printed, c.expected) << c.verbosity << " '" << c.message << "'";
    const auto& list = c.warning ? child.warnings() : child.errors();
    // A message must land in one list only, so the list of the other kind is checked as well.
    const auto& other = c.warning ? child.errors() : child.warnings();
    EXPECT_EQ(list.size(), c.message.empty() ? 0u : 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(list.front(), c.message);
    }
    EXPECT_TRUE(other.empty());
  }
}

TEST_F(ModelBase, GatheringRelabelsWithThePathOfTheLoggingModel) {
  auto root = makeRoot("M");
  TestModel& c = addModel(*root, "c", 4, "FlowSheetTest");
  TestModel& g = addModel(c, "g", 3, "UnitTest");
  // At -20 neither errors nor warnings are printed, which keeps the set-up silent while the
  // messages are still stored.
  globalVerbosity = -20;
  c.addError("D");
  g.addError("E");
  c.addWarning("W");
  g.addWarning("V");
  globalVerbosity = 2;

  testing::internal::CaptureStdout();
  // The gathering works from the bottom up: "E" stays plain in g, becomes "E @ g" in c, and c's
  // copy becomes "E @ c:g" in the root. A model's own messages stand before those it gathers, so
  // "D" precedes "E @ g".
  root->reportMessages();
  const std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(g.errors(), (std::vector<std::string>{"E"}));
  EXPECT_EQ(c.errors(), (std::vector<std::string>{"D", "E @ g"}));
  EXPECT_EQ(root->errors(), (std::vector<std::string>{"D @ c", "E @ c:g"}));
  EXPECT_EQ(c.warnings(), (std::vector<std::string>{"W", "V @ g"}));
  EXPECT_EQ(root->warnings(), (std::vector<std::string>{"W @ c", "V @ c:g"}));
  // Every model on the way printed a logging line for its relabelled copy.
  EXPECT_NE(printed.find("===== Logging error E @ g in M:c\n"), std::string::npos);
  EXPECT_NE(printed.find("===== Logging error E @ c:g in M\n"), std::string::npos);

  // A second gathering carries nothing twice.
  testing::internal::CaptureStdout();
  root->reportMessages();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(c.errors().size(), 2u);
  EXPECT_EQ(root->errors().size(), 2u);
}

// Gathering twice (a command gathers, then a study or a test gathers again)
// carries each message of a part once per time the part logged it: what was
// logged between the gatherings is carried, nothing already there is.
TEST_F(ModelBase, GatheringAgainCarriesOnlyWhatWasLoggedSince) {
  struct Case {
    const char* name;
    std::vector<std::string> before; // logged by the grandchild before the first gathering
    std::vector<std::string> since;  // logged by it between the two gatherings
    std::vector<std::string> child;  // the child's list after the second
    std::vector<std::string> root;   // the root's list after the second
  };
  // The rows with "E" twice show that comparing texts is not enough: dropping a message because
  // the same text is already there would leave one entry where two are expected. Copying the whole
  // list again would fail the first row instead.
  const Case cases[] = {
      {"nothing logged since", {"E"}, {}, {"E @ g"}, {"E @ c:g"}},
      {"another message logged since", {"E"}, {"F"}, {"E @ g", "F @ g"}, {"E @ c:g", "F @ c:g"}},
      {"one message logged twice before",
       {"E", "E"},
       {},
       {"E @ g", "E @ g"},
       {"E @ c:g", "E @ c:g"}},
      {"the same message logged again since",
       {"E"},
       {"E"},
       {"E @ g", "E @ g"},
       {"E @ c:g", "E @ c:g"}},
      {"nothing logged before", {}, {"F"}, {"F @ g"}, {"F @ c:g"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    for (const bool warning : {false, true}) {
      auto root = makeRoot("M");
      TestModel& c = addModel(*root, "c", 4, "FlowSheetTest");
      TestModel& g = addModel(c, "g", 3, "UnitTest");
      // Logs to g alone, so whatever c and the root hold afterwards was carried there by the
      // gatherings.
      const auto log = [&](const std::vector<std::string>& messages) {
        for (const std::string& m : messages)
          warning ? g.addWarning(m) : g.addError(m);
      };
      globalVerbosity = -20;
      log(row.before);
      root->reportMessages();
      log(row.since);
      root->reportMessages();
      globalVerbosity = 2;
      EXPECT_EQ(warning ? c.warnings() : c.errors(), row.child) << warning;
      EXPECT_EQ(warning ? root->warnings() : root->errors(), row.root) << warning;
      // Carrying must keep the kind: gathered warnings may not turn up among the errors, nor
      // errors among the warnings.
      EXPECT_TRUE((warning ? root->errors() : root->warnings()).empty()) << warning;
    }
  }
}

TEST_F(ModelBase, RelabellingPlacesTheTagAfterTheFirstAt) {
  struct Case {
    const char* logged;
    const char* gathered;
  };
  // Without an "@" the message gets " @ c" at its end. With "@ " the tag and a colon go right
  // behind it, so "E @ g:h" becomes "E @ c:g:h" and the path reads from the top down. "F @ " has
  // nothing after the blank and so ends in the colon.
  const Case cases[] = {
      {"D", "D @ c"},     {"E @ g", "E @ c:g"}, {"E @ g:h", "E @ c:g:h"},
      {"F @ ", "F @ c:"}, {"F @", "F @ c"}, // "@" last: the tag follows after a blank
      {"@", "@ c"},
  };
  for (const Case& c : cases) {
    auto root = makeRoot("M");
    TestModel& child = addModel(*root, "c", 3, "UnitTest");
    globalVerbosity = -20;
    child.addError(c.logged);
    child.addWarning(c.logged);
    root->reportMessages();
    globalVerbosity = 2;
    EXPECT_EQ(root->errors(), (std::vector<std::string>{c.gathered})) << c.logged;
    EXPECT_EQ(root->warnings(), (std::vector<std::string>{c.gathered})) << c.logged;
  }
}

TEST_F(ModelBase, ResettingEmptiesTheWholeTree) {
  auto root = makeRoot("M");
  TestModel& c = addModel(*root, "c", 4, "FlowSheetTest");
  TestModel& g = addModel(c, "g", 3, "UnitTest");
  globalVerbosity = -20;
  // Filling the three levels shows that the reset reaches the grandchild and not just the direct
  // children.
  for (TestModel* m : {root.get(), &c, &g}) {
    m->addError("e");
    m->addWarning("w");
  }
  // Raised to 5 because the line with the counts is part of the trace checked below.
  globalVerbosity = 5;
  testing::internal::CaptureStdout();
  root->resetErrors();
  const std::string printed = testing::internal::GetCapturedStdout();
  for (TestModel* m : {root.get(), &c, &g}) {
    EXPECT_TRUE(m->errors().empty()) << m->tag();
    EXPECT_TRUE(m->warnings().empty()) << m->tag();
  }
  const std::vector<std::string> got = lines(printed);
  // Two lines for each of the three models. The root's entry line is first and its counts are
  // last, so its children are reset in between.
  ASSERT_EQ(got.size(), 6u) << printed;
  EXPECT_EQ(got.front(), "Model::resetErrors *** Now resetting errors for block M");
  EXPECT_EQ(got.back(), "Model::resetErrors **** errors = 0 warnings = 0 for M");
}

TEST_F(ModelBase, GatheringTracesEntryAndCountsAtHigherVerbosity) {
  auto root = makeRoot("M");
  // The entry line appears from verbosity 4 and the line with the counts is added at 5; at 3 the
  // walk prints nothing.
  globalVerbosity = 4;
  testing::internal::CaptureStdout();
  root->reportMessages();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Model::reportMessages *** Entered for M\n");
  globalVerbosity = 3;
  testing::internal::CaptureStdout();
  root->reportMessages();
  root->setPristine();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  globalVerbosity = 5;
  testing::internal::CaptureStdout();
  root->reportMessages();
  // For a model without children the recursive form prints its own line and then that of
  // setPristine, which it uses for the model itself.
  root->setPristineRecursive();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Model::reportMessages *** Entered for M\n"
            "Model::reportMessages **** errors = 0 warnings = 0 for M\n"
            "Model::setPristineRecursive *** Now setting pristine for block M and for all its "
            "contained objects\n"
            "Model::setPristine *** Now setting pristine for block M\n");
}

TEST_F(ModelBase, PristineAndInputWalksCoverTheSubtreeOnly) {
  auto root = makeRoot("M");
  TestModel& f = addModel(*root, "F", 4, "FlowSheetTest");
  TestModel& u = addModel(f, "U", 3, "UnitTest");
  TestModel& other = addModel(*root, "O", 3, "UnitTest");
  Quantity& fq = f.quantity("P", "Pressure", 1e5, "Pa");
  Quantity& uq = u.quantity("T", "Temperature", 300.0, "K");
  Quantity& oq = other.quantity("T", "Temperature", 300.0, "K");
  // Marking the quantities as input and calculating all four models gives both walks something to
  // undo, inside the subtree of F and outside it.
  for (Quantity* q : {&fq, &uq, &oq})
    q->setInput();
  for (TestModel* m : {root.get(), &f, &u, &other})
    m->calculate(0);

  // Started at F, the walk clears F and U but leaves the sibling O alone.
  f.unSetInput();
  EXPECT_FALSE(fq.input());
  EXPECT_FALSE(uq.input());
  EXPECT_TRUE(oq.input());

  f.setPristineRecursive();
  EXPECT_TRUE(f.isPristine());
  EXPECT_TRUE(u.isPristine());
  EXPECT_FALSE(other.isPristine());
  EXPECT_FALSE(root->isPristine());
  // The plain form touches the root alone, so O stays calculated although it is a child.
  root->setPristine();
  EXPECT_TRUE(root->isPristine());
  EXPECT_FALSE(other.isPristine());
}

TEST_F(ModelBase, WalksStopAtAChildThatIsNotAModel) {
  struct Case {
    const char* operation;
    std::function<void(Model&)> walk;
  };
  // The operation's name is also looked for in the error message, so it must match the function
  // that raises the error.
  const Case cases[] = {
      {"Model::reportMessages", [](Model& m) { m.reportMessages(); }},
      {"Model::resetErrors", [](Model& m) { m.resetErrors(); }},
      {"Model::setPristineRecursive", [](Model& m) { m.setPristineRecursive(); }},
      {"Model::unSetInput", [](Model& m) { m.unSetInput(); }},
  };
  for (const Case& c : cases) {
    auto root = makeRoot("M");
    TestModel& a = addModel(*root, "a", 3, "UnitTest");
    // A plain node is a valid child in the tree but not a model. These walks raise an error on it
    // instead of passing over it.
    addPlainNode(*root, "b");
    globalVerbosity = -20;
    a.addError("kept");
    try {
      c.walk(*root);
      // ADD_FAILURE lets the loop go on to the remaining operations, where FAIL would leave the
      // test.
      ADD_FAILURE() << c.operation << " did not raise";
    } catch (const ErrorDynamicCast& error) {
      EXPECT_NE(error.message().find(std::string("Error was thrown by function: ") + c.operation),
                std::string::npos)
          << error.message();
      EXPECT_NE(error.message().find("Unsupported conversion of model b"), std::string::npos);
    }
    globalVerbosity = 2;
  }
}

TEST_F(ModelBase, ComponentNamesIndexPerComponentVectors) {
  // The order of adding fixes the index: CO2 is 0 and CH4 is 1, which the tags x[0] and x[1]
  // follow.
  components.add(new purecomps::CO2("CO2", false));
  components.add(new purecomps::methane("CH4"));
  auto root = makeRoot("M");
  std::vector<Quantity> x;
  root->addComponentVector(x, "x", "Mole fraction", Model::Value(0.5));
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].tag(), "x[0]");
  EXPECT_EQ(x[1].description(), "Mole fraction of CH4");
  EXPECT_EQ(x[1].parent(), root.get());
  EXPECT_DOUBLE_EQ(x[1].value(), 0.5);

  // Addresses are compared, not values: both elements hold 0.5, so equal values would not show
  // that the name led to the right one.
  EXPECT_EQ(&root->Q("x", std::string("CH4")), &root->Q("x", 1));
  EXPECT_EQ(&root->Q("x", std::string("CO2")), &root->Q("x", 0));
  EXPECT_THROW(root->Q("x", std::string("Ar")), ErrorNoComponent);

  // The row form: items registered as k[row][column].
  TestModel& m = *root;
  Quantity& k10 = m.quantity("k[1][0]", "k", 1.0, "");
  Quantity& k11 = m.quantity("k[1][1]", "k", 2.0, "");
  // Q gives the value part of a quantity, so the pointer is converted to that type before the
  // comparison. Row 1 with CO2 leads to k[1][0], and with CH4 to k[1][1].
  EXPECT_EQ(&root->Q("k", 1, std::string("CO2")), static_cast<Model::Value*>(&k10));
  EXPECT_EQ(&root->Q("k", 1, std::string("CH4")), static_cast<Model::Value*>(&k11));
  EXPECT_THROW(root->Q("k", 1, std::string("Ar")), ErrorNoComponent);
}

TEST_F(ModelBase, ComponentVectorsAreRegisteredAtTheirFinalPlace) {
  auto root = makeRoot("M");
  std::vector<Quantity> empty;
  // With no components the vector stays empty and nothing is registered, so a lookup of y[0] finds
  // no quantity.
  root->addComponentVector(empty, "y", "Nothing", Model::Value(0.0));
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(root->hasQuantity("y[0]"));

  components.add(new purecomps::CO2("CO2", false));
  components.add(new purecomps::N2("N2", false));
  std::vector<Quantity> x;
  root->addComponentVector(x, "x", "Fraction", Model::Value(0.0));
  ASSERT_EQ(x.size(), 2u);
  // Called again on a filled vector: nothing new, the same elements registered.
  root->addComponentVector(x, "x", "Fraction", Model::Value(0.0));
  ASSERT_EQ(x.size(), 2u);
  // The table holds the address of the element inside the vector, not of a copy, so anything that
  // moves the elements later would leave the entry dangling.
  EXPECT_EQ(root->quantities().at("x[1]"), &x[1]);

  // A vector of the wrong size grows; every table entry still points at a
  // live element afterwards.
  std::vector<Quantity> z;
  // One element where two components exist: the size doesn't fit, and the element is already
  // registered under z[0].
  z.emplace_back("z[0]", "Old", Model::Value(1.0), root.get());
  root->addQuantity(z[0]);
  root->addComponentVector(z, "z", "New", Model::Value(2.0));
  // The old element and one more for each of the two components make 3. The entry z[0] then gives
  // the new value 2.0, no longer the old 1.0.
  ASSERT_EQ(z.size(), 3u);
  for (const char* tag : {"z[0]", "z[1]"}) {
    const Quantity* entry = root->quantities().at(tag);
    // Growth can move the vector's storage, so an address registered earlier may point into freed
    // memory. The entry must lie within the present storage, and it is checked before its value is
    // read.
    EXPECT_TRUE(entry >= z.data() && entry < z.data() + z.size()) << tag;
    EXPECT_DOUBLE_EQ(entry->value(), 2.0) << tag;
  }
}

} // namespace

} // namespace modeltest

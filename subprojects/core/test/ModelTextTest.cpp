/*
 * Pins down the plain text that Model::print writes: its exact layout for a two-level tree, the
 * parts its flags turn on, and the error message when a node in the tree is no model. Trees come
 * from sampleTree() or are grown in the test, printed() runs one print into a string, and the
 * checks compare or search that string. The tests share no tree, so their order does not matter.
 */
#include "ModelTestSupport.h"

#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace modeltexttest {

using namespace testmodels;

namespace {

// A flowsheet "F" holding a string, a string vector, a quantity and an
// integer, with one unit "U" below it.
std::unique_ptr<TestModel> sampleTree() {
  auto root = makeRoot("F", 4, "Flowsheet<2>", "Plant, main");
  root->string("option", "Chosen option", "fast");
  root->stringVector("list", "Two texts", {"a", "b"});
  root->quantity("P", "Pressure", 101325.0, "Pa");
  root->integer("n", "Stages", 3);
  addModel(*root, "U", 3, "Separator<2>", "Unit");
  return root;
}

std::string printed(const Model& model, bool strings, bool quantities, bool integers,
                    bool recursive) {
  std::ostringstream out;
  model.print(out, strings, quantities, integers, recursive);
  return out.str();
}

TEST(ModelText, WholeTreeWithEverySection) {
  auto root = sampleTree();
  testing::internal::CaptureStdout(); // the logging line
  root->addError("late");
  const std::string text = printed(*root, true, true, true, true);
  // Ends the capture begun before addError and drops what it held. The model's text is not in it,
  // since printed() writes to a stream of its own.
  testing::internal::GetCapturedStdout();
  // Items stand in tag order, so list comes between errors and warnings. Each vector element is
  // followed by a comma and a blank: one element gives [late, ] and none gives []. Pa is written
  // in base units. A section heading appears even with no items under it, and U's own closing
  // blank line comes before its End line.
  EXPECT_EQ(text, "****** type = Flowsheet<2> TAG = F << DESCRIPTION Plant, main\n"
                  "*** Begin String attributes\n"
                  "option = fast Chosen option\n"
                  "*** Begin StringVector attributes\n"
                  "errors = [late, ] Errors from the last computation\n"
                  "list = [a, b, ] Two texts\n"
                  "warnings = [] Warnings from the last computation\n"
                  "*** Begin Quantity attributes\n"
                  "P = 101325 m^-1 kg s^-2 Pressure\n"
                  "*** Begin Integer  attributes\n"
                  "n = 3 Stages\n"
                  "nCalculations = 0 Number of times the model has been calculated\n"
                  "*** Begin U Unit\n"
                  "****** type = Separator<2> TAG = U << DESCRIPTION Unit\n"
                  "*** Begin String attributes\n"
                  "*** Begin StringVector attributes\n"
                  "errors = [] Errors from the last computation\n"
                  "warnings = [] Warnings from the last computation\n"
                  "*** Begin Quantity attributes\n"
                  "*** Begin Integer  attributes\n"
                  "nCalculations = 0 Number of times the model has been calculated\n"
                  "\n"
                  "*** End U Unit\n"
                  "\n");
}

TEST(ModelText, FlagsSwitchSectionsAndRecursion) {
  struct Case {
    bool strings, quantities, integers, recursive;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The strings flag governs both the String and the StringVector section, so the row with only
  // quantities expects no "String" at all. A word listed as absent must not occur in the title
  // line either, as that is printed whatever the flags.
  const Case cases[] = {
      {false, false, false, false, {}, {"*** Begin", "option", "P =", "nCalculations"}},
      {false, false, false, true, {"*** Begin U Unit", "*** End U Unit"}, {"option", "P ="}},
      {true, true, true, false, {"option = fast", "P = ", "n = 3"}, {"U Unit", "Separator"}},
      {true, false, false, false, {"*** Begin StringVector attributes"}, {"Quantity", "Integer"}},
      {false, true, false, false, {"*** Begin Quantity attributes"}, {"String", "Integer"}},
      {false, false, true, false, {"*** Begin Integer  attributes"}, {"String", "Quantity"}},
  };
  auto root = sampleTree();
  for (const Case& c : cases) {
    const std::string text = printed(*root, c.strings, c.quantities, c.integers, c.recursive);
    const std::vector<std::string> got = lines(text);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), "****** type = Flowsheet<2> TAG = F << DESCRIPTION Plant, main");
    // getline drops the final newline, so an empty last element means that the text ends in a
    // blank line.
    EXPECT_EQ(got.back(), "");
    for (const std::string& p : c.present)
      EXPECT_NE(text.find(p), std::string::npos) << p;
    for (const std::string& a : c.absent)
      EXPECT_EQ(text.find(a), std::string::npos) << a;
  }
  EXPECT_EQ(printed(*root, false, false, false, false),
            "****** type = Flowsheet<2> TAG = F << DESCRIPTION Plant, main\n\n");
}

TEST(ModelText, ChildThatIsNotAModelNamesEveryLevel) {
  auto root = makeRoot("F");
  TestModel& u = addModel(*root, "U", 4, "FlowSheetTest");
  addPlainNode(u, "x");
  std::ostringstream out;
  try {
    root->print(out, true, true, true, true);
    FAIL() << "no error";
  } catch (const ErrorDynamicCast& error) {
    const std::string& message = error.message();
    // rfind from position 0 can match only at the very start, so this demands a prefix.
    EXPECT_EQ(message.rfind("Error was thrown by function: Model::print\n", 0), 0u) << message;
    // Appended once by U's print and once by F's.
    const std::string called = "Called from function: Model::print\n";
    const std::size_t first = message.find(called);
    ASSERT_NE(first, std::string::npos) << message;
    // Searching from first + 1 needs a second occurrence; a note from one level alone would fail
    // here.
    EXPECT_NE(message.find(called, first + 1), std::string::npos) << message;
  }
  // What was written before stays.
  EXPECT_NE(out.str().find("*** Begin U"), std::string::npos);
}

} // namespace

} // namespace modeltexttest

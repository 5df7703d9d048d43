// The conventions that every case shares, shown on the test beds: option
// resolution, the refusal of module options a case cannot build on, the
// result vectors and their flags, the purity band, the user-equation form
// and the iteration count.

#include "CaseTestSupport.h"

#include "cases/Test.h"
#include "cases/Test2.h"
#include "membranes/Membrane22Linear.h"
#include "vurex/components/ListComponents.h"
#include "vurex/core/FreshRestart.h"
#include "vurex/streams/Stream.h"
#include "vurex/test/ErrorMessage.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

using casetest::CaseTest;
using casetest::newCase;
using casetest::options;

TEST_F(CaseTest, OptionIsTheCallersElseTheAliasPresetElseTheClassDefault) {
  struct Row {
    const char* type;
    std::map<std::string, std::string> strings;
    const char* typeT;
    const char* unitType; // the class GM was made as
  };
  // clang-format off
  const Row rows[] = {
      {.type = "Test2",                   .strings = {},                         .typeT = "Membrane22Rtsc",   .unitType = "Membrane22Rtsc"},
      {.type = "Test2",                   .strings = {{"typeT", ""}},            .typeT = "Membrane22Rtsc",   .unitType = "Membrane22Rtsc"},
      {.type = "Test2<Membrane22Linear>", .strings = {},                         .typeT = "Membrane22Linear", .unitType = "Membrane22Linear"},
      {.type = "Test2<Membrane22Linear>", .strings = {{"typeT", "Membrane22Rtsc"}}, .typeT = "Membrane22Rtsc", .unitType = "Membrane22Rtsc"},
      {.type = "Test",                    .strings = {},                         .typeT = "Membrane12Rtsc",   .unitType = "Membrane12Rtsc"},
      {.type = "Test",                    .strings = {{"typeT", ""}},            .typeT = "Membrane12Rtsc",   .unitType = "Membrane12Rtsc"},
      {.type = "Test<Membrane12Cstr>",    .strings = {},                         .typeT = "Membrane12Cstr",   .unitType = "Membrane12Cstr"},
      {.type = "Test<MembraneMulti12<Membrane12Cstr>>", .strings = {},           .typeT = "MembraneMulti12<Membrane12Cstr>", .unitType = "MembraneMulti12"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) +
                 " typeT=" + (row.strings.empty() ? "(none)" : row.strings.begin()->second));
    auto made = newCase(row.type, options(row.strings));
    EXPECT_EQ(made->S("typeT"), row.typeT);
    EXPECT_EQ(made->child("GM").type(), row.unitType);
  }
}

// A module option the case cannot build on ends the creation with the
// error and the trail of the case's constructor.
TEST_F(CaseTest, ModuleOptionsTheCaseCannotBuildAreRefused) {
  struct Row {
    const char* type;
    std::map<std::string, std::string> strings;
    std::map<std::string, int> integers;
    std::vector<std::string> message; // parts, in this order
  };
  const std::string tavesk = "Called from function: Tavesk2010Fig2::Tavesk2010Fig2\n";
  const std::string counterflow =
      "Called from function: Ferlan2010Fig7aCounterflow::Ferlan2010Fig7aCounterflow\n";
  // clang-format off
  const Row rows[] = {
      {.type = "Tavesk2010Fig2", .strings = {{"typeX", "Tavesk2010Fig2FreeFlowCstr"}}, .integers = {},
       .message = {"Error was thrown by function: FlowSheet::addUnit\n", "recursive unit type Tavesk2010Fig2FreeFlowCstr\n", tavesk}},
      {.type = "Tavesk2010Fig2", .strings = {{"typeX", "Tavesk2010Fig2"}}, .integers = {},
       .message = {"recursive unit type Tavesk2010Fig2\n", tavesk}},
      {.type = "Tavesk2010Fig2", .strings = {{"typeX", "NoSuchType"}}, .integers = {},
       .message = {"Unsupported type: type NoSuchType not found\n", tavesk}},
      {.type = "Tavesk2010Fig2", .strings = {{"typeX", "Membrane22Rtsc"}}, .integers = {},
       .message = {"Flowsheet connectivity error: Impossible to attach port feed to Vertex GMA of type Membrane22Rtsc\n", tavesk}},
      {.type = "Ferlan2010Fig7aCounterflow", .strings = {{"typeX", "Ferlan2010Fig7aCounterflow"}}, .integers = {},
       .message = {"recursive unit type Ferlan2010Fig7aCounterflow", counterflow}},
      {.type = "Ferlan2010Fig7aCounterflow", .strings = {{"typeX", "Ferlan2010Fig7aLinearCounterflow"}}, .integers = {},
       .message = {"recursive unit type Ferlan2010Fig7aLinearCounterflow", counterflow}},
      {.type = "Ferlan2010Fig7aCounterflow", .strings = {{"typeX", "NoSuchType"}}, .integers = {},
       .message = {"Unsupported type: type NoSuchType not found", counterflow}},
      {.type = "Ferlan2010Fig7aCounterflow", .strings = {{"typeX", "Membrane12Rtsc"}}, .integers = {},
       .message = {"retein", counterflow}},
      {.type = "Ferlan2010Fig7aLinearCounterflow", .strings = {}, .integers = {{"stages", 1}},
       .message = {"Integer parameter stages = 1 must be stricly greater than 1", counterflow}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.message.front());
    const std::string message =
        messageOf([&] { newCase(row.type, options(row.strings, row.integers)); });
    std::size_t at = 0;
    for (const std::string& part : row.message) {
      const std::size_t found = message.find(part, at);
      EXPECT_NE(found, std::string::npos) << "'" << part << "' in\n" << message;
      if (found != std::string::npos) at = found + part.size();
    }
  }
}

TEST_F(CaseTest, RecoveryAndPurityAreDimensionlessOutputsPerComponent) {
  auto made = newCase<Test2>("Test2");
  ASSERT_EQ(made->recovery.size(), 5u);
  ASSERT_EQ(made->purity.size(), 5u);
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::string name = components[i]->name();
    for (const auto& [vector, tag] :
         {std::pair{&made->recovery, "recovery"}, std::pair{&made->purity, "purity"}}) {
      const Quantity& q = (*vector)[k];
      SCOPED_TRACE(q.tag());
      EXPECT_EQ(q.tag(), std::string(tag) + "[" + std::to_string(i) + "]");
      EXPECT_EQ(q.description(), std::string(tag) + " of " + name);
      EXPECT_EQ(q.value(), 1.0);
      EXPECT_EQ(q.unitString(), Vurex::Value(1.0).unitString());
      EXPECT_TRUE(q.output());
      EXPECT_FALSE(q.input());
      EXPECT_EQ(&made->Q(q.tag()), &q) << "registered in table Q";
    }
  }
}

// Purities forced onto the retentate after a calculation: only values
// outside [-epsilon, 1 + epsilon] are recorded, as errors, and the other
// components are still checked.
TEST_F(CaseTest, PurityOutsideTheBandIsRecordedNotThrown) {
  auto made = newCase<Test2>("Test2");
  made->calculate(0);
  struct Row {
    double co2;
    double ch4;
    std::vector<std::string> errors;
  };
  const std::string negative = "negative purity for component ";
  const std::string above = "purity larger than one for component ";
  // clang-format off
  const Row rows[] = {
      {.co2 = 0.0,                     .ch4 = 0.0, .errors = {}},
      {.co2 = 1.0,                     .ch4 = 0.0, .errors = {}},
      {.co2 = -2.220446049250313e-16,  .ch4 = 0.0, .errors = {}},
      {.co2 = 1.0000000000000002,      .ch4 = 0.0, .errors = {}},
      {.co2 = -1e-15,                  .ch4 = 0.0, .errors = {negative + "CO2"}},
      {.co2 = 1.000001,                .ch4 = 0.0, .errors = {above + "CO2"}},
      {.co2 = 1.0000000000000004,      .ch4 = 0.0, .errors = {above + "CO2"}},
      {.co2 = -1e-15,                  .ch4 = 1.5, .errors = {negative + "CO2", above + "CH4"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "CO2 " << row.co2 << ", CH4 " << row.ch4);
    for (int i = 0; i < NCOMPONENTS; ++i)
      made->Q("RETENTATE:Tphase.x", i).scalar() = 0.0;
    made->Q("RETENTATE:Tphase.x", casetest::CO2).scalar() = row.co2;
    made->Q("RETENTATE:Tphase.x", casetest::CH4).scalar() = row.ch4;
    made->resetErrors();
    EXPECT_NO_THROW(made->post(0, 0));
    EXPECT_EQ(made->errors(), row.errors);
    EXPECT_EQ(made->purity[casetest::CO2].value(), row.co2);
    EXPECT_EQ(made->purity[casetest::CH4].value(), row.ch4);
  }
}

// A product whose flow a solve leaves within the streams' zero-flow bound
// (of either sign) carries none: the purity of a component it carries none
// of is 0 (as a new case at the same inputs gives it), and a result per kmol
// of a product without flow has no value, an error naming the result and
// the product. The states are forced onto the calculated case's product;
// the last row is a case calculated where everything permeates.
TEST_F(CaseTest, AProductCarryingNoneHasPurityZeroAndNoSpecificPower) {
  struct Row {
    const char* type;
    double ndot; // the product's flow [kmol/s]
    double ch4;  // its methane flow [kmol/s] and mole fraction
    double ch4Fraction;
    bool noSpecificPower; // "specificPower has no value: ..."
  };
  const std::string none = "specificPower has no value: its product RETEB ends with no flow";
  // clang-format off
  const Row rows[] = {
      {"Tavesk2010Fig2", 0.0,     0.0,       0.0,        true},
      {"Tavesk2010Fig2", -1e-14,  -1e-14,    1.0,        true},
      {"Tavesk2010Fig2", 1e-14,   1e-14,     1.0,        true},
      {"Tavesk2010Fig2", 1e-3,    6e-4,      0.6,        false},
      // Round-off of an absent component beside a real flow.
      {"Tavesk2010Fig2", 7.19,    -1.06e-113, -1.47e-114, false},
      {"Upgrading",      0.0,     0.0,       0.0,        true},
      {"Upgrading",      1e-3,    6e-4,      0.6,        false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " ndot " << row.ndot << " CH4 " << row.ch4);
    auto made = newCase(row.type);
    made->calculate(0);
    ASSERT_TRUE(made->errors().empty()) << made->errors().front();
    made->Q("RETEB:Tphase.ndot").scalar() = row.ndot;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      made->Q("RETEB:Tphase.ndotcomps", i).scalar() = 0.0;
      made->Q("RETEB:Tphase.x", i).scalar() = 0.0;
    }
    made->Q("RETEB:Tphase.ndotcomps", casetest::CH4).scalar() = row.ch4;
    made->Q("RETEB:Tphase.x", casetest::CH4).scalar() = row.ch4Fraction;
    made->resetErrors();
    made->post(0, 0);
    const bool absent = std::fabs(row.ch4) <= Stream::flowTolerance;
    EXPECT_EQ(made->Q("purity", casetest::CH4).value(), absent ? 0.0 : row.ch4Fraction);
    EXPECT_EQ(made->errors(),
              row.noSpecificPower ? std::vector<std::string>{none} : std::vector<std::string>{});
    // Otherwise the power it divides per kmol of the product.
    const char* power = std::string(row.type) == "Upgrading" ? "powerConsumption" : "power";
    if (!row.noSpecificPower) {
      EXPECT_DOUBLE_EQ(made->Q("specificPower").value() * row.ndot, made->Q(power).value());
    }
  }
  // Everything permeates at 1e5 m2: the one error names the empty product.
  auto permeated = newCase("Tavesk2010Fig2");
  permeated->Q("A").scalar() = 1e5;
  casetest::printed([&] { calculateWithFreshRestart(*permeated); });
  EXPECT_EQ(permeated->errors(), std::vector<std::string>{none});
}

TEST_F(CaseTest, StageCutClosureHasTheCaseEquationForm) {
  auto made = newCase<Test2>("Test2<Membrane22Linear>");
  Vurex::Value& estimate = made->Q("GM.stageCutEst");
  EXPECT_TRUE(estimate.input()) << "the unit's own input before the first assembly";
  auto position = made->firstAssignment();
  made->makeSequentialAssembly(position);
  ASSERT_EQ(made->assignments().size(), 1u);
  const Assignment& equation = *made->assignments().front();
  EXPECT_EQ(equation.tag, "Equate calculated stage cut with its estimate");
  EXPECT_EQ(equation.expression, "GM.permeateShare()");
  EXPECT_EQ(&equation.LHSP, &estimate);
  EXPECT_EQ(equation.RHS.value(),
            dynamic_cast<Membrane22Linear&>(made->child("GM")).permeateShare().value());
  EXPECT_TRUE(estimate.output());
  EXPECT_FALSE(estimate.input());
  ASSERT_EQ(made->scalers().size(), 1u);

  // A second assembly refreshes the same equation and gives it its weight.
  position = made->firstAssignment();
  made->makeSequentialAssembly(position);
  EXPECT_EQ(made->assignments().size(), 1u);
  EXPECT_EQ(equation.weight.value(), 1.0);
}

TEST_F(CaseTest, SequentialIsTheLargestOfFiveAndTheChildFlowsheets) {
  struct Row {
    const char* typeT;
    int stages; // 0: no option
    int sequential;
  };
  // clang-format off
  const Row rows[] = {
      {.typeT = "Membrane22Rtsc",                   .stages = 0,  .sequential = 5},
      {.typeT = "Membrane22Linear",                 .stages = 0,  .sequential = 5},
      {.typeT = "MembraneMulti22LinearCounterflow", .stages = 10, .sequential = 15},
      {.typeT = "MembraneMulti22LinearCounterflow", .stages = 2,  .sequential = 5},
      {.typeT = "MembraneMulti22RtscCounterflow",   .stages = 8,  .sequential = 12},
      {.typeT = "MembraneMulti22LinearCoflow",      .stages = 10, .sequential = 5},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.typeT << " with " << row.stages << " stages");
    std::map<std::string, int> integers;
    if (row.stages > 0) integers["stages"] = row.stages;
    auto made = newCase<Test2>("Test2", options({{"typeT", row.typeT}}, integers));
    if (row.stages > 0) {
      EXPECT_EQ(made->at("GM").I("stages"), row.stages);
    }
    EXPECT_EQ(made->sequential(), row.sequential);
  }
}

} // namespace

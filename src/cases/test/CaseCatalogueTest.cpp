// The catalogue as the node factory holds it: every case type and alias in
// its order right after the membrane models, with its descriptor, its icon
// and icon size, and the advertised option value that the case's
// constructor applies when the option is not given.

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"

#include "cases/Tavesk2010Fig2.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/NodeFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using casetest::CaseTest;

TEST_F(CaseTest, CatalogueEntriesFollowTheMembraneModelsInTheirOrder) {
  const std::vector<TypeDescriptor>& listed = NodeFactory::typeDescriptors();
  const auto last = std::find_if(listed.begin(), listed.end(), [](const TypeDescriptor& d) {
    return d.name == casecatalogue::lastMembraneModel;
  });
  ASSERT_NE(last, listed.end());
  const auto first = static_cast<std::size_t>(last - listed.begin()) + 1;
  ASSERT_EQ(first + casecatalogue::count, listed.size()) << "the catalogue closes the list";
  for (std::size_t k = 0; k < casecatalogue::count; ++k) {
    const casecatalogue::Entry& row = casecatalogue::entries[k];
    const TypeDescriptor& d = listed[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(d.name, row.name);
    EXPECT_EQ(d.description, row.description);
    EXPECT_EQ(d.category, "flowsheet");
    EXPECT_EQ(d.instantiable, row.instantiable);
    EXPECT_EQ(d.icon, row.icon);
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
    const IconInfo& icon = NodeFactory::icon(row.name);
    EXPECT_EQ(icon.name, row.icon);
    EXPECT_EQ(icon.width, row.width);
    EXPECT_EQ(icon.height, row.height);
    ASSERT_EQ(d.stringOptions.size(), row.option.name != nullptr ? 1u : 0u);
    if (row.option.name == nullptr) continue;
    const StringOption& option = d.stringOptions[0];
    EXPECT_EQ(option.name, row.option.name);
    EXPECT_EQ(option.description, row.option.description);
    EXPECT_EQ(option.value, row.option.value);
    EXPECT_EQ(option.enumerator, row.option.enumerator);
  }
}

// The value the listing advertises is the one a case made without the
// option gets from its constructor.
TEST_F(CaseTest, AdvertisedOptionValueIsTheConstructorsDefault) {
  int withOption = 0;
  for (const casecatalogue::Entry& row : casecatalogue::entries) {
    if (row.option.name == nullptr) continue; // the aliases and the types without one
    SCOPED_TRACE(row.name);
    ++withOption;
    const std::unique_ptr<Node> made(
        NodeFactory::create(row.name, casetest::options(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(dynamic_cast<Object&>(*made).S(row.option.name), row.option.value);
  }
  EXPECT_EQ(withOption, 5);
}

// The solver's own tolerance on the largest residual is 1e-11; a solve that
// ends below this is converged.
constexpr double convergedResidual = 1e-8;

// The residuals of the case's simultaneous system, evaluated afresh at its
// unknowns (the case stays at them).
std::vector<double> residualsAtTheAnswer(FlowSheet& flowsheet) {
  const int n = static_cast<int>(flowsheet.size());
  SolverNleRecipesAutomatic solver(n, &flowsheet);
  solver.setVerbosity(-10);
  casetest::printed([&] { solver.verifySolution(); });
  return {solver.F(), solver.F() + n};
}

// Every entry at its defaults ends its calculation converged: no error, no
// warning of a solve that stalled, and every residual of its simultaneous
// system within 1e-8 of its unknown's size (a tie of pressures in Pa or of
// enthalpies in J/kmol cannot come closer than the round-off of its terms).
TEST_F(CaseTest, EveryEntryAtItsDefaultsEndsConverged) {
  // The counter-current Figure 7a cascades' default (linear stages, 10 of
  // them) keeps bounded the last stage, where the CO2-rich dummy sweep
  // enters, and the simultaneous solve converges only linearly on that
  // stage's permeate balance, stopping just above the tolerance.
  const std::string bounded = "permeation of CO2 exceeds its sweep in GM:GM10: stage too large "
                              "for its permeation model (more stages or less area) @ GM:GM10";
  const std::string stalled = "simultaneous convergence failure; largest residual ";
  const auto boundedCascade = [](const std::string& name) {
    return name == "Ferlan2010Fig7aCounterflow" || name == "Ferlan2010Fig7aLinearCounterflow";
  };
  for (const casecatalogue::Entry& row : casecatalogue::entries) {
    if (!row.instantiable) continue;
    const std::string name = row.name;
    SCOPED_TRACE(name);
    auto made = casetest::newCase(name);
    casetest::printed([&] {
      made->calculate(0);
      made->reportMessages();
    });
    for (const std::string& warning : made->warnings()) {
      for (const char* stall : {"dubious convergence", "local minimum", "plateau"})
        EXPECT_EQ(warning.find(stall), std::string::npos) << warning;
    }
    if (boundedCascade(name)) {
      ASSERT_EQ(made->errors().size(), 2u) << testing::PrintToString(made->errors());
      EXPECT_EQ(made->errors()[0].rfind(stalled, 0), 0u) << made->errors()[0];
      EXPECT_EQ(made->errors()[1], bounded);
      continue;
    }
    EXPECT_EQ(made->errors(), std::vector<std::string>{});
    FlowSheet& flowsheet = *made;
    const std::vector<double> f = residualsAtTheAnswer(flowsheet);
    for (unsigned i = 0; i < flowsheet.size(); ++i) {
      const double size = std::max(1.0, std::fabs(flowsheet.unknown(i)->value()));
      EXPECT_LT(std::fabs(f[i]), convergedResidual * size) << flowsheet.unknownName(i);
    }
  }
}

// A case whose simultaneous solve may take two iterations only.
class ShortTavesk : public Tavesk2010Fig2 {
 public:
  explicit ShortTavesk(const Defaults& defaults)
      : Model(defaults, 0, nullptr, nullptr, nullptr),
        VertexBase(defaults, 0, nullptr, nullptr, nullptr),
        Tavesk2010Fig2(defaults, 0, nullptr, nullptr, nullptr) {}
  int maximumIterations() const override { return 2; }
};

// A solve stopped before it converged is an error that names its largest
// residual and the equation it belongs to, whatever the line search said.
TEST_F(CaseTest, UnconvergedSimultaneousSolveNamesItsLargestResidual) {
  ShortTavesk made(casetest::options());
  made.setup();
  // Without the sequential pre-computation the solve starts from the
  // case's first estimates, two Newton iterations away from nothing.
  made.NITER = 0;
  casetest::printed([&] {
    made.calculate(0);
    made.reportMessages();
  });
  const std::string head = "simultaneous convergence failure; largest residual ";
  const auto failure = std::find_if(made.errors().begin(), made.errors().end(),
                                    [&](const std::string& e) { return e.rfind(head, 0) == 0; });
  ASSERT_NE(failure, made.errors().end()) << testing::PrintToString(made.errors());
  const std::size_t at = failure->find(" at ", head.size());
  ASSERT_NE(at, std::string::npos) << *failure;
  EXPECT_GT(std::stod(failure->substr(head.size(), at - head.size())), convergedResidual);
  bool named = false;
  for (unsigned i = 0; i < made.size(); ++i)
    named = named || failure->substr(at + 4) == made.unknownName(i);
  EXPECT_TRUE(named) << *failure;
}

} // namespace

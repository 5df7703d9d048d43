// The catalogue as the node factory holds it: every case type and alias in
// its order right after the membrane models, with its descriptor, its icon
// and icon size, and the advertised option value that the case's
// constructor applies when the option is not given.

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"

#include "cases/Tavesk2010Fig2.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/test/RegisteredTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using casetest::CaseTest;

TEST_F(CaseTest, CatalogueEntriesFollowTheMembraneModelsInTheirOrder) {
  const std::vector<typetable::ListedType> tabled =
      typetable::read(VUREX_TYPE_TABLE_DIR "/case-types.tsv");
  typetable::expectRegisteredAsTabled(tabled);
  const std::vector<TypeDescriptor>& listed = NodeFactory::typeDescriptors();
  const auto last = std::find_if(listed.begin(), listed.end(), [](const TypeDescriptor& d) {
    return d.name == casecatalogue::lastMembraneModel;
  });
  ASSERT_NE(last, listed.end());
  const auto first = static_cast<std::size_t>(last - listed.begin()) + 1;
  ASSERT_EQ(first + casecatalogue::count, listed.size()) << "the catalogue closes the list";
  ASSERT_EQ(tabled.size(), casecatalogue::count);
  for (std::size_t k = 0; k < casecatalogue::count; ++k) {
    const casecatalogue::Entry& row = casecatalogue::entries[k];
    const TypeDescriptor& d = listed[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(d.name, row.name);
    EXPECT_EQ(tabled[k].name, row.name);
    EXPECT_EQ(d.instantiable, row.instantiable);
    EXPECT_TRUE(d.integerOptions.empty());
    EXPECT_TRUE(d.quantityOptions.empty());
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

// The type listing shows for every case the options declared for its parts
// without making the case; they are the ones its parts read when a case is
// made at its defaults, in the order they read them, at the values they find.
TEST_F(CaseTest, DeclaredPartOptionsAreTheOnesACaseReads) {
  for (const casecatalogue::Entry& row : casecatalogue::entries) {
    if (!row.instantiable) continue;
    SCOPED_TRACE(row.name);
    const OptionReadRecorder reads;
    casetest::printed(
        [&] { NodeFactory::create(row.name, Defaults("", ""), 0, nullptr, nullptr, nullptr); });
    EXPECT_EQ(NodeFactory::listedDescriptor(row.name).toJson(),
              NodeFactory::optionsRead(row.name, reads).toJson());
  }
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
// warning of a solve that stalled or of a unit that destroys entropy or
// does another machine's job, and every residual of its simultaneous
// system within 1e-8 of its unknown's size (a tie of pressures in Pa or of
// enthalpies in J/kmol cannot come closer than the round-off of its terms).
TEST_F(CaseTest, EveryEntryAtItsDefaultsEndsConverged) {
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
      for (const char* fault : {"dubious convergence", "local minimum", "plateau",
                                "negative entropy generation", "pump's job", "compressor's job"})
        EXPECT_EQ(warning.find(fault), std::string::npos) << warning;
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

// Where the flowsheet's residuals are not differentiable at a catalogue
// case's answer, and so its Jacobian may differ from central differences.
enum class Kink {
  // An unknown at exactly zero, a component flow no stream carries: the
  // transfer gives such a component a share of 0.5, whose derivatives are
  // not those of the permeation law (nor of any flow below 0).
  absentComponent,
  // A residual of a stream without flow keeps the stream's state: its row is
  // a unit row by design, the residual itself depends on nothing.
  streamWithoutFlow,
  // A two-phase flash whose gas stays all vapour (vapour fraction 1): its
  // dew point. An intercooler drum's Jacobian takes the two-phase side, but
  // in the rows of its condensate outlet, which carries no flow, and in a
  // compressor's isentropic flash the vapour side.
  dewPoint,
  // One side's difference quotient (the Jacobian takes that side), e.g. a
  // compressor stage's pressure that follows its inlet only on one side.
  oneSided,
};

// The Jacobian of the simultaneous system at the answer against difference
// quotients of its residuals: fourth-order central ones, or second-order
// forward ones for an unknown within two steps of zero (a flow cannot
// become negative). The step is 1e-5 of the unknown's size in the solver's
// variables, at least 1e-7: below, the round-off of the residuals exceeds
// 1e-5 of their derivatives. Every mismatching element is classified as a
// kink, or reported as a failure.
std::set<Kink> kinksOfTheJacobian(FlowSheet& flowsheet) {
  const unsigned n = flowsheet.size();
  std::vector<double> x(n), f(n), xp(n);
  flowsheet.init(x.data());
  flowsheet.scalex(x.data());
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  std::vector<std::vector<double>> at(4, std::vector<double>(n));
  std::set<Kink> kinks;
  casetest::printed([&] { flowsheet(x.data(), f.data(), &J); });
  std::vector<std::vector<double>> central(n, std::vector<double>(n)), forward = central,
                                                                       backward = central;
  std::vector<bool> oneSidedOnly(n, false);
  casetest::printed([&] {
    for (unsigned c = 0; c < n; ++c) {
      const double h = 1e-5 * std::max(std::fabs(x[c]), 0.01);
      const auto evaluate = [&](double offset, std::vector<double>& into) {
        xp = x;
        xp[c] += offset;
        flowsheet(xp.data(), into.data(), nullptr);
      };
      evaluate(h, at[0]);
      evaluate(2 * h, at[1]);
      oneSidedOnly[c] = std::fabs(x[c]) < 2 * h;
      if (oneSidedOnly[c]) {
        // Third order, as accurate as the central quotients of the others.
        evaluate(3 * h, at[2]);
        for (unsigned r = 0; r < n; ++r)
          central[r][c] = forward[r][c] = backward[r][c] =
              (-11 * f[r] + 18 * at[0][r] - 9 * at[1][r] + 2 * at[2][r]) / (6 * h);
        continue;
      }
      evaluate(-h, at[2]);
      evaluate(-2 * h, at[3]);
      for (unsigned r = 0; r < n; ++r) {
        forward[r][c] = (-3 * f[r] + 4 * at[0][r] - at[1][r]) / (2 * h);
        central[r][c] = (-at[1][r] + 8 * at[0][r] - 8 * at[2][r] + at[3][r]) / (12 * h);
        backward[r][c] = (3 * f[r] - 4 * at[2][r] + at[3][r]) / (2 * h);
      }
    }
  });
  // The two-phase flashes of the catalogue's compressors (their intercooler
  // drums, an isentropic outlet) all hold vapour only, at their dew point:
  // their temperature and vapour fraction.
  const auto atDewPoint = [&](const std::string& column, double value) {
    const bool drum = column.find("/FlashVlT/") != std::string::npos;
    return drum &&
           (column.ends_with("/T") || (column.ends_with("/alfa") && std::fabs(value - 1.0) < 1e-9));
  };
  const auto close = [](double automatic, double numeric) {
    return std::fabs(automatic - numeric) <= 1e-5 * std::max(1.0, std::fabs(numeric));
  };
  for (unsigned r = 0; r < n; ++r) {
    for (unsigned c = 0; c < n; ++c) {
      const double automatic = J.at(static_cast<int>(r), static_cast<int>(c));
      if (close(automatic, central[r][c])) continue;
      const std::string& column = flowsheet.unknownName(c);
      const double value = flowsheet.unknown(c)->value();
      if (std::fabs(value) < 1e-12) {
        kinks.insert(Kink::absentComponent);
      } else if (atDewPoint(column, value) &&
                 (close(automatic, backward[r][c]) || close(automatic, forward[r][c]) ||
                  std::fabs(automatic - central[r][c]) <= 1e-4 * std::fabs(central[r][c]))) {
        // The differences of the drum's temperature straddle its dew point
        // too: they agree to 1e-4 only.
        kinks.insert(Kink::dewPoint);
      } else if (r == c && central[r][c] == 0.0) {
        kinks.insert(Kink::streamWithoutFlow);
      } else if (close(automatic, forward[r][c]) || close(automatic, backward[r][c])) {
        kinks.insert(Kink::oneSided);
      } else {
        ADD_FAILURE() << "row " << flowsheet.unknownName(r) << " column " << column << ": "
                      << automatic << " against " << central[r][c];
      }
    }
  }
  return kinks;
}

// At every entry's answer the Jacobian the simultaneous solve uses equals
// difference quotients of its residuals, except at the kinks each entry is
// expected to have.
TEST_F(CaseTest, JacobianAtEveryEntrysAnswerMatchesDifferencesExceptAtItsKinks) {
  using enum Kink;
  const std::set<Kink> none;
  // Their compressors' flashes hold all vapour, their condensate outlets
  // no flow.
  const std::set<Kink> compressed = {streamWithoutFlow, dewPoint};
  // CO2 streams without CH4, H2O or O2.
  const std::set<Kink> capture = {absentComponent, streamWithoutFlow, dewPoint};
  // Besides, the compressor stages' pressures follow the pressure before
  // the compressor ("PERMBbis", "Raw biogas pressure") on one side only.
  const std::set<Kink> biogas = {absentComponent, streamWithoutFlow, dewPoint, oneSided};
  const std::map<std::string, std::set<Kink>> expected = {
      {"Ferlan2010Fig7a", compressed},
      {"Ferlan2010Fig7aCounterflow", capture},
      {"Ferlan2010Fig7aLinearCounterflow", capture},
      {"Ferlan2010Fig7b", capture},
      {"Ferlan2010Fig7bLinearCounterflow", capture},
      {"Ferlan2010Fig11", capture},
      {"Quorin2010Fig6b", compressed},
      {"Tavesk2010Fig2", biogas},
      {"Tavesk2010Fig2FreeFlowRtsc", biogas},
      {"Tavesk2010Fig2FreeFlowCstr", biogas},
      {"Upgrading", {absentComponent, oneSided}},
  };
  for (const casecatalogue::Entry& row : casecatalogue::entries) {
    const std::string name = row.name;
    if (!row.instantiable) continue;
    SCOPED_TRACE(name);
    auto made = casetest::newCase(name);
    casetest::printed([&] { made->calculate(0); });
    const auto listed = expected.find(name);
    EXPECT_EQ(kinksOfTheJacobian(*made), listed == expected.end() ? none : listed->second);
  }
}

} // namespace

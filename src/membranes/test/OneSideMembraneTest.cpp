// The one-side membrane modules: construction, split fractions, pressures,
// guards against inputs without permeation, and the permeation physics.

#include "MembraneTestSupport.h"
#include "SolutionTestSupport.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"

#include <gmock/gmock.h>

#include <functional>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace onesidemembranetest {

namespace {

using namespace membranetest;
using ::testing::Contains;
using ::testing::HasSubstr;

// Quantities without a stated unit are in SI, so these two factors turn bar and GPU into what
// value() returns: Pa and kmol/(m2*s*Pa). A permeance of 1000 GPU is thus 3.3464e-10.
constexpr double bar = 1e5;
constexpr double gpu = 3.3464279057284493e-13; // kmol/(m2*s*Pa)

// Membrane12Rtsc and Membrane12Cstr are distinct template arguments of OneSideCase, so a run-time
// loop over both needs this enum and the dispatch in withCase.
enum class Model { rtsc, cstr };

const char* modelName(Model model) {
  return model == Model::rtsc ? "Membrane12Rtsc" : "Membrane12Cstr";
}

// Runs `body` on a reference case of the module `model`.
void withCase(Model model,
              const std::function<void(OneSideCase<Membrane12Rtsc>*, OneSideCase<Membrane12Cstr>*,
                                       OneSideMembrane&, Stream&, Stream&, Stream&)>& body) {
  // Exactly one of the two case pointers is non-null. It gives a body access to closeStageCut,
  // which belongs to the typed case and not to OneSideMembrane. The case lives on this stack
  // frame, so the pointers and references end with the call and a body must not keep them.
  if (model == Model::rtsc) {
    OneSideCase<Membrane12Rtsc> c;
    body(&c, nullptr, c.unit, c.feed, c.permeate, c.retentate);
  } else {
    OneSideCase<Membrane12Cstr> c;
    body(nullptr, &c, c.unit, c.feed, c.permeate, c.retentate);
  }
}

// Every quantity of `object` and of its subtree is a number.
void expectNoNan(const Object& object, const std::string& where) {
  // Tests for NaN only, so an infinite quantity passes here, while allFinite would reject it.
  // Children that are not Objects are skipped together with whatever hangs below them. The path
  // built in `where` names the failing quantity in the message.
  for (const auto& [tag, q] : object.quantities())
    EXPECT_FALSE(std::isnan(q->value())) << where << " " << tag;
  for (const auto& [tag, child] : object.children())
    if (const auto* o = dynamic_cast<const Object*>(child.get()))
      expectNoNan(*o, where + ":" + tag);
}

// ---- construction ----------------------------------------------------------------------------

TEST_F(MembraneTest, OneSideModulesHaveTwoOutletsWhateverTheSettingsSay) {
  for (const Model model : {Model::rtsc, Model::cstr}) {
    SCOPED_TRACE(modelName(model));
    Defaults settings("GM", "test membrane");
    // Five outlets are asked for on purpose: the module must override the setting, because its
    // fractions fill exactly two rows of outSplit, row 0 for the permeate and row 1 for the
    // retentate.
    settings.setInteger("nOutlets", 5);
    std::unique_ptr<Node> node =
        NodeFactory::create(modelName(model), settings, 0, nullptr, nullptr, nullptr);
    auto& unit = dynamic_cast<OneSideMembrane&>(*node);
    EXPECT_EQ(unit.type(), modelName(model));
    EXPECT_EQ(unit.category(), 3);
    EXPECT_EQ(unit.nOutlets.value(), 2);
    EXPECT_EQ(unit.outSplit.size(), 2u);
    EXPECT_EQ(unit.maxNOut.value(), 2);
    EXPECT_EQ(unit.beta.value(), 0.99);
    // The default permeance of 1 GPU in SI units, the same number as the constant gpu. Components
    // that setReferencePermeances leaves alone keep it, so their permeation factors stay above 0.
    EXPECT_EQ(unit.permeance[CO2].value(), 3.3464279057284493e-13);
    for (const auto& [synonym, port] : {std::pair<std::string, std::string>{"feed", "in1"},
                                        {"permeate", "out1"},
                                        {"retentate", "out2"}}) {
      // translate rewrites its argument in place, hence the mutable copy of the synonym.
      std::string name = synonym;
      unit.translate(name);
      EXPECT_EQ(name, port);
    }
  }
}

TEST_F(MembraneTest, OneSideModuleQuantitiesStartFromTheirDefaultsWithTheirFlags) {
  struct Row {
    // The tag is looked up through Q, so the index in brackets is part of the name. `si` is the
    // value in SI units: 1 bar stands as 1e5.
    const char* tag;
    double si;
    // stageCutEst carries both flags, as it is set from outside and also reported. beta carries
    // neither.
    bool input, output;
  };
  // clang-format off
  const Row rows[] = {
      {.tag = "permeance[3]",        .si = gpu,   .input = true,  .output = false},
      {.tag = "Ppermeate",           .si = 1e5,   .input = true,  .output = false},
      {.tag = "deltaPretentate",     .si = 0.0,   .input = true,  .output = false},
      {.tag = "A",                   .si = 1.0,   .input = true,  .output = false},
      {.tag = "stageCutEst",         .si = 0.5,   .input = true,  .output = true},
      {.tag = "Pretentate",          .si = 5e5,   .input = false, .output = true},
      {.tag = "stageCut",            .si = 0.1,   .input = false, .output = true},
      {.tag = "delta",               .si = 1.0,   .input = false, .output = true},
      {.tag = "permeationFactor[0]", .si = 1.0,   .input = false, .output = true},
      {.tag = "outSplit[0][4]",      .si = 1.0,   .input = false, .output = true},
      {.tag = "outSplitTotal[0]",    .si = 0.0,   .input = false, .output = true},
      {.tag = "beta",                .si = 0.99,  .input = false, .output = false},
  };
  // clang-format on
  auto unit = unittest::rootUnit<Membrane12Cstr>("GM");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    const Value& q = unit->Q(row.tag);
    EXPECT_DOUBLE_EQ(q.value(), row.si);
    EXPECT_EQ(q.input(), row.input);
    EXPECT_EQ(q.output(), row.output);
  }
}

// ---- split fractions -------------------------------------------------------------------------

// A module whose component CO2 has the permeation factor `factor` at
// delta 5 (5 bar feed, 1 bar permeate, no drop).
struct FractionRow {
  // With t the stage cut estimate, F the permeation factor and d the pressure ratio, the rows hold
  // t F d / (t + F) for RTSC and t F d / ((1 - t)(t + F) + t F d) for CSTR. For t = 0.5, F = 0.5
  // and d = 5 that is 1.25 / 1 = 1.25 and 1.25 / 1.75 = 0.714. A huge F cancels out: with t = 0.1
  // there remain 0.5 and 0.5 / 1.4 = 0.357.
  const char* name;
  Model model;
  double stageCutEst;
  double factor;    // CO2's permeation factor
  // May exceed 1, since the RTSC model does not limit what it draws from the feed. The value can
  // be seen only in the trace, because outSplit already holds the applied one when the calculation
  // returns.
  double formula;   // s_CO2 before the separator's calculation
  double applied;   // s_CO2 after it
  double tolerance; // on formula and applied
};

TEST_F(MembraneTest, SplitFractionsFollowThePermeationModel) {
  // clang-format off
  const FractionRow rows[] = {
      {.name = "RTSC above one",          .model = Model::rtsc, .stageCutEst = 0.5, .factor = 0.5,  .formula = 1.25,              .applied = 1.0,               .tolerance = 1e-14},
      {.name = "CSTR",                    .model = Model::cstr, .stageCutEst = 0.5, .factor = 0.5,  .formula = 0.714285714285714, .applied = 0.714285714285714, .tolerance = 1e-14},
      {.name = "RTSC, huge permeance",    .model = Model::rtsc, .stageCutEst = 0.1, .factor = 1e12, .formula = 0.5,               .applied = 0.5,               .tolerance = 1e-11},
      {.name = "CSTR, huge permeance",    .model = Model::cstr, .stageCutEst = 0.1, .factor = 1e12, .formula = 0.357142857142857, .applied = 0.357142857142857, .tolerance = 1e-11},
  };
  // clang-format on
  for (const FractionRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The factor is set through the area: solving its definition for A gives about 149 m2 for a
    // factor of 0.5 at 1000 GPU and 1 bar.
    withCase(row.model, [&](auto*, auto*, OneSideMembrane& unit, Stream&, Stream&, Stream&) {
      // factor = permeance * A * Ppermeate / N with N = 0.01 kmol/s.
      unit.A = Value(row.factor * 0.01 / (1000.0 * gpu * bar), "m2");
      unit.stageCutEst = Value(row.stageCutEst);
      // The second pass starts from the fractions the first one left behind. A model that built on
      // the limited value 1.0 instead of computing 1.25 afresh would fail only there.
      for (int pass = 0; pass < 2; ++pass) {
        const int verbosity = globalVerbosity;
        // The line with the unlimited fraction is looked for at level 5. The old verbosity is put
        // back straight after the calculation, so the following passes and tests print as before.
        globalVerbosity = 5;
        const std::string trace = flowsheettest::printed([&] { unit.evaluate(1, 0); });
        globalVerbosity = verbosity;
        std::ostringstream expected;
        // The expected number is printed through Value as well, so that both texts get the same
        // formatting.
        expected << "outSplit[0][0] = " << Value(row.formula);
        // The rows with a huge permeance agree only to 1e-11, so their printed digits need not
        // match and only the numbers below are compared.
        if (row.tolerance < 1e-12) {
          EXPECT_THAT(trace, HasSubstr(expected.str())) << "pass " << pass;
        }
        EXPECT_NEAR(unit.delta.value(), 5.0, 1e-14);
        EXPECT_NEAR(unit.permeationFactor[CO2].value(), row.factor, 1e-12 * row.factor);
        // A limited fraction must be exactly 1 and its counterpart exactly 0. A remainder from
        // rounding would leave a trace of the component in the retentate.
        if (row.applied == 1.0) {
          EXPECT_EQ(unit.outSplit[0][CO2].value(), 1.0) << "pass " << pass;
          EXPECT_EQ(unit.outSplit[1][CO2].value(), 0.0) << "pass " << pass;
        } else {
          EXPECT_NEAR(unit.outSplit[0][CO2].value(), row.applied, row.tolerance);
          EXPECT_NEAR(unit.outSplit[1][CO2].value(), 1.0 - row.applied, row.tolerance);
        }
      }
    });
  }
}

// ---- pressures -------------------------------------------------------------------------------

TEST_F(MembraneTest, RetentatePressureDropSetsTheCompartmentAndOutletPressures) {
  // delta is the mean feed-side pressure over the permeate pressure of 1 bar: a drop of 4 bar
  // gives (5 - 4 / 2) / 1 = 3. The outlet pressure is limited by beta: of 4.96 bar only 0.99 * 5 =
  // 4.95 are taken off, leaving 0.05 bar, whereas delta still uses the full drop, 5 - 2.48 = 2.52.
  struct Row {
    double drop;      // bar
    double retentate; // "Pretentate" and the retentate outlet, bar
    double delta;
  };
  // clang-format off
  const Row rows[] = {
      {.drop = 0.0,  .retentate = 5.0,  .delta = 5.0},
      {.drop = 4.0,  .retentate = 1.0,  .delta = 3.0},
      {.drop = 4.96, .retentate = 0.05, .delta = 2.52},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.drop);
    OneSideCase<Membrane12Rtsc> c;
    c.unit.deltaPretentate = Value(row.drop, "bar");
    c.unit.go(1, 0);
    // The compartment pressure and the outlet stream are checked separately, as the first is the
    // module's own quantity and the second is what the next unit receives.
    EXPECT_NEAR(c.unit.Pretentate.value(), row.retentate * bar, 1e-9);
    EXPECT_NEAR(c.unit.delta.value(), row.delta, 1e-14);
    EXPECT_NEAR(c.retentate.pressure.value(), row.retentate * bar, 1e-9);
    EXPECT_NEAR(c.permeate.pressure.value(), 1.0 * bar, 1e-9);
    EXPECT_TRUE(c.unit.warnings().empty());
    EXPECT_TRUE(c.unit.errors().empty());
  }
}

// A drop beyond the feed pressure leaves the retentate no pressure: the
// module never ends that calculation silently: it records the error (after
// the separator has cleared the ones recorded before it) and keeps its
// numbers from before.
TEST_F(MembraneTest, RetentatePressureDropBeyondTheFeedIsNeverSilent) {
  OneSideCase<Membrane12Rtsc> c;
  c.unit.deltaPretentate = Value(6.0, "bar"); // the feed is at 5 bar
  // With the default beta of 0.99 the outlet would keep 0.05 bar and the case would not arise. At
  // 1 the whole 5 bar may be taken, which leaves a pressure of 0.
  c.unit.beta = Value(1.0);                   // the drop is clipped at the feed pressure
  const double before = c.unit.Pretentate.value();
  c.unit.go(1, 0);
  // The error has to be there after go returns; one recorded before the separator's calculation
  // would have been cleared by it.
  EXPECT_FALSE(c.unit.errors().empty());
  // The failed module keeps the numbers it had.
  EXPECT_EQ(c.unit.Pretentate.value(), before);
}

TEST_F(MembraneTest, FurtherInletsJoinTheFeedButNotTheStageCut) {
  OneSideCase<Membrane12Rtsc> c;
  c.unit.A = Value(50.0, "m2");
  // The two inlets differ in flow, temperature, pressure and composition, so each expectation
  // below shows which inlet a result depends on.
  molarFeed(c.feed, referenceGas(), 0.01, 300.0, 3e5);
  Stream& second = c.fs.stream("StreamVapor", "SECOND");
  molarFeed(second, nitrogen(), 0.03, 340.0, 5e5);
  TestFlowsheet::attach(c.unit, second, "in2");
  c.unit.go(1, 0);
  // The flow-weighted mean of both inlets: (0.01 * 300 + 0.03 * 340) / 0.04 = 330 K. The pressure,
  // in contrast, is the lowest of the inlets, 3 bar, which makes delta 3.
  EXPECT_NEAR(c.unit.T.value(), 330.0, 1e-9);
  EXPECT_NEAR(c.permeate.temperature.value(), 330.0, 1e-6);
  EXPECT_NEAR(c.unit.deltaPMax.value(), 3e5, 1e-9);
  EXPECT_NEAR(c.unit.delta.value(), 3.0, 1e-14);
  EXPECT_NEAR(c.retentate.pressure.value(), 3e5, 1e-9);
  // N = 0.04 kmol/s enters the permeation factors.
  EXPECT_NEAR(c.unit.permeationFactor[N2].value(), 50.0 * gpu * 50.0 * bar / 0.04, 1e-12);
  double fromFeed = 0.0;
  // The stage cut weights the split fractions with the composition at "feed" alone, here 0.15 CO2
  // and 0.85 N2. The pure nitrogen at "in2" dilutes the mixture to 0.0375 CO2, so the ratio of the
  // total flows is a different number.
  for (std::size_t i = 0; i < 5; ++i)
    fromFeed += referenceGas()[i] * c.split(i);
  EXPECT_NEAR(c.unit.stageCut.value(), fromFeed, 1e-15);
  // The mixed feed would give another cut.
  EXPECT_GT(std::fabs(molarFlow(c.permeate) / 0.04 - fromFeed), 1e-3);
}

TEST_F(MembraneTest, ModuleWithoutAFeedChangesNothing) {
  struct Row {
    const char* name;
    const char* port; // where the only inlet goes; null: none
  };
  // An inlet at "in2" does not stand in for the missing one at "feed": both rows must end in the
  // same error.
  const Row rows[] = {{.name = "nothing connected", .port = nullptr},
                      {.name = "only a further inlet", .port = "in2"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFlowsheet fs;
    auto& unit = fs.unit<Membrane12Rtsc>(Defaults("GM", "test membrane"));
    Stream& permeate = fs.stream("StreamVapor", "PERMEATE");
    Stream& retentate = fs.stream("StreamVapor", "RETENTATE");
    TestFlowsheet::attach(unit, permeate, "permeate");
    TestFlowsheet::attach(unit, retentate, "retentate");
    if (row.port != nullptr) {
      Stream& other = fs.stream("StreamVapor", "OTHER");
      referenceFeed(other);
      TestFlowsheet::attach(unit, other, row.port);
    }
    const double untouched = molarFlow(permeate);
    unit.go(1, 0);
    EXPECT_THAT(unit.errors(), Contains("no inlet connected, nothing to do"));
    // These are the starting values from the table of defaults above, so equality shows that the
    // model wrote nothing before it gave up. The count of 0 shows that the separator did not
    // calculate either.
    EXPECT_EQ(unit.stageCut.value(), 0.1);
    EXPECT_EQ(unit.delta.value(), 1.0);
    EXPECT_EQ(unit.outSplit[0][CO2].value(), 1.0);
    EXPECT_EQ(molarFlow(permeate), untouched);
    EXPECT_EQ(unit.calculations(), 0);
  }
}

// ---- guards ----------------------------------------------------------------------------------

TEST_F(MembraneTest, InputsWithoutPermeationGiveZeroFractionsAndNoNan) {
  struct Row {
    const char* name;
    // Changes the reference case after the common settings are made. It gets the feed too, since a
    // feed without flow has to be set on the stream and not on the unit.
    std::function<void(OneSideMembrane&, Stream&)> set;
    bool co2Only;      // only CO2's fraction is 0
    bool zeroFactors;  // the permeation factors concerned are 0
    const char* error; // recorded on the unit, or null
  };
  const std::vector<Row> rows = {
      {.name = "feed without flow",
       .set = [](OneSideMembrane&, Stream& f) { molarFeed(f, referenceGas(), 0.0, 320.0, 5e5); },
       .co2Only = false,
       .zeroFactors = true,
       .error = nullptr},
      {.name = "no area",
       .set = [](OneSideMembrane& u, Stream&) { u.A = Value(0.0, "m2"); },
       .co2Only = false,
       .zeroFactors = true,
       .error = nullptr},
      {.name = "CO2 impermeable",
       .set = [](OneSideMembrane& u, Stream&) { u.permeance[CO2] = Value(0.0, "GPU"); },
       .co2Only = true,
       .zeroFactors = true,
       .error = nullptr},
      {.name = "stage cut estimate 0 without a pressure ratio",
       .set =
           [](OneSideMembrane& u, Stream&) {
             // Half of the 10 bar drop uses up the 5 bar of the feed, so delta is (5 - 5) / 1 = 0.
             // An estimate of 0 then has no positive root to stand for, and 0 has to be accepted
             // as the answer.
             u.stageCutEst = Value(0.0);
             u.deltaPretentate = Value(10.0, "bar");
           },
       .co2Only = false,
       .zeroFactors = false,
       .error = nullptr},
      {.name = "no pressure ratio",
       .set = [](OneSideMembrane& u, Stream&) { u.deltaPretentate = Value(10.0, "bar"); },
       .co2Only = false,
       .zeroFactors = false,
       .error = nullptr},
      {.name = "permeate pressure 0",
       .set = [](OneSideMembrane& u, Stream&) { u.Ppermeate = Value(0.0, "bar"); },
       .co2Only = false,
       .zeroFactors = true,
       .error = "Ppermeate must be greater than 0"},
  };
  for (const Row& row : rows) {
    for (const Model model : {Model::rtsc, Model::cstr}) {
      SCOPED_TRACE(std::string(row.name) + ", " + modelName(model));
      withCase(model, [&](auto*, auto*, OneSideMembrane& unit, Stream& feed, Stream& permeate,
                          Stream& retentate) {
        // The area comes before row.set, because the "no area" row overwrites it; in the other
        // order that row would test 100 m2.
        unit.A = Value(100.0, "m2");
        row.set(unit, feed);
        unit.evaluate(1, 0);
        EXPECT_EQ(unit.calculations(), 2);
        for (std::size_t i = 0; i < 5; ++i) {
          // The remaining components keep permeating: one impermeable component must not switch
          // off the whole stage. Fractions are checked for all five, including those absent from
          // the feed.
          if (row.co2Only && i != CO2) {
            EXPECT_GT(unit.outSplit[0][i].value(), 0.0) << i;
            continue;
          }
          EXPECT_EQ(unit.outSplit[0][i].value(), 0.0) << i;
          EXPECT_EQ(unit.outSplit[1][i].value(), 1.0) << i;
          // Without a pressure ratio the factors stay positive, as they depend on permeance, area,
          // permeate pressure and feed flow but not on delta. Such rows therefore leave them
          // unchecked.
          if (row.zeroFactors) {
            EXPECT_EQ(unit.permeationFactor[i].value(), 0.0) << i;
          }
        }
        if (row.co2Only) {
          EXPECT_EQ(componentFlow(permeate, CO2), 0.0);
        }
        if (row.error != nullptr) {
          EXPECT_THAT(unit.errors(), Contains(row.error));
          // The ratio has the permeate pressure as its divisor, so it is set to 0 here rather than
          // left infinite or at an old value.
          EXPECT_EQ(unit.delta.value(), 0.0);
        } else {
          EXPECT_TRUE(unit.errors().empty());
        }
        if (std::string(row.name) == "feed without flow") {
          // Without flow there is nothing to weight a mean temperature with: T stays at 298.15 K
          // and does not take the 320 K of the empty feed.
          EXPECT_EQ(unit.T.value(), 298.15);
        }
        expectNoNan(unit, "unit");
        expectNoNan(permeate, "permeate");
        expectNoNan(retentate, "retentate");
      });
    }
  }
}

TEST_F(MembraneTest, CstrStageCutEstimateOfOneOrMoreSendsEverythingToThePermeate) {
  // At an estimate of 1 the term with (1 - estimate) drops out of the CSTR fraction, which leaves
  // 1 for any positive factor. Put into the formula as it stands, 1.5 would give another number,
  // so it has to be treated like 1.
  for (const double estimate : {1.0, 1.5}) {
    SCOPED_TRACE(estimate);
    OneSideCase<Membrane12Cstr> c;
    // An area that carries the whole feed through: on a smaller one a stage
    // cut of 1 is no answer of the stage and an error (below).
    c.unit.A = Value(1e7, "m2");
    c.unit.stageCutEst = Value(estimate);
    c.unit.calculate(0);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(c.split(i), 1.0) << i;
    EXPECT_NEAR(molarFlow(c.permeate), 0.01, 1e-15);
    EXPECT_EQ(c.unit.stageCut.value(), 1.0);
    EXPECT_EQ(c.unit.calculations(), 2);
    expectNoNan(c.unit, "unit");
  }
}

// ---- physics ---------------------------------------------------------------------------------

struct PhysicsRow {
  Model model;
  double stageCut;
  double permeateCO2;
  // RTSC has no expected value here, since its flux law uses the feed composition and not that of
  // the retentate.
  double retentateCO2; // 0: not checked
};

TEST_F(MembraneTest, ClosedStageCutObeysTheFluxLawOfEachModel) {
  // clang-format off
  const PhysicsRow rows[] = {
      {.model = Model::rtsc, .stageCut = 0.135730609442, .permeateCO2 = 0.5335805403, .retentateCO2 = 0.0},
      {.model = Model::cstr, .stageCut = 0.112862766304, .permeateCO2 = 0.4284123071, .retentateCO2 = 0.11458002},
  };
  // clang-format on
  for (const PhysicsRow& row : rows) {
    SCOPED_TRACE(modelName(row.model));
    withCase(row.model, [&](auto* rtsc, auto* cstr, OneSideMembrane& unit, Stream& feed,
                            Stream& permeate, Stream& retentate) {
      unit.A = Value(100.0, "m2");
      // The flux law holds only when the estimate used in the fractions equals the resulting stage
      // cut, so the loop is closed before anything is compared.
      if (rtsc != nullptr) rtsc->closeStageCut();
      if (cstr != nullptr) cstr->closeStageCut();
      const double theta = unit.stageCut.value();
      EXPECT_LT(relativeDifference(theta, row.stageCut), 1e-8);
      EXPECT_LT(relativeDifference(moleFraction(permeate, CO2), row.permeateCO2), 1e-8);
      if (row.retentateCO2 > 0.0) {
        EXPECT_LT(relativeDifference(moleFraction(retentate, CO2), row.retentateCO2), 1e-8);
      }
      EXPECT_GT(theta, 0.0);
      EXPECT_LT(theta, 1.0);
      // Compares the module's own stage cut with the flows that actually left it, so the fractions
      // and the separator must agree.
      EXPECT_LT(relativeDifference(theta, molarFlow(permeate) / molarFlow(feed)), 1e-12);
      EXPECT_GT(moleFraction(permeate, CO2), moleFraction(feed, CO2));
      EXPECT_GT(moleFraction(feed, CO2), moleFraction(retentate, CO2));
      EXPECT_LT(moleFraction(permeate, N2), moleFraction(feed, N2));
      EXPECT_LT(moleFraction(feed, N2), moleFraction(retentate, N2));
      const double high = 5.0 * bar; // Pmin - deltaPretentate / 2
      const double low = 1.0 * bar;
      const double N = molarFlow(feed);
      // Only the components present in the feed; for the others both sides are 0 and the
      // comparison would show nothing.
      for (const std::size_t i : {CO2, N2}) {
        SCOPED_TRACE(i);
        EXPECT_LT(relativeDifference(componentFlow(feed, i),
                                     componentFlow(permeate, i) + componentFlow(retentate, i)),
                  1e-12);
        // The one difference between the models: RTSC sees the feed composition on the
        // high-pressure side, CSTR the mixed retentate.
        const double x =
            row.model == Model::rtsc ? moleFraction(feed, i) : moleFraction(retentate, i);
        const double y = moleFraction(permeate, i);
        // Flux = permeance * area * partial pressure difference, with the 100 m2 set above. For
        // CSTR and CO2: 3.3464e-8 * (5e5 * 0.11458 - 1e5 * 0.42841) = 4.835e-4 kmol/s, which
        // equals 0.01 * 0.11286 * 0.42841.
        const double flux = unit.permeance[i].value() * 100.0 * (high * x - low * y);
        EXPECT_LT(relativeDifference(flux, N * theta * y), 1e-9);
      }
      EXPECT_NEAR(permeate.temperature.value(), 298.15, 1e-9);
      EXPECT_NEAR(retentate.temperature.value(), 298.15, 1e-9);
      EXPECT_TRUE(unit.errors().empty());
    });
  }
}

TEST_F(MembraneTest, StageCutEstimateNotAboveZeroStandsForThePositiveRootOfTheClosure) {
  // A stage cut of 0 also closes "stageCutEst" on "stageCut", but not where
  // the pressure ratio drives permeation: one calculation from an estimate
  // not above 0 gives the closed stage cut of the flux-law test.
  // clang-format off
  const PhysicsRow rows[] = {
      {.model = Model::rtsc, .stageCut = 0.135730609442, .permeateCO2 = 0.0, .retentateCO2 = 0.0},
      {.model = Model::cstr, .stageCut = 0.112862766304, .permeateCO2 = 0.0, .retentateCO2 = 0.0},
  };
  // clang-format on
  for (const PhysicsRow& row : rows) {
    // Both 0 and a negative estimate are tried, and a single go has to suffice: closeStageCut is
    // not called, so the module itself must find the root.
    for (const double estimate : {0.0, -0.3}) {
      SCOPED_TRACE(std::string(modelName(row.model)) + " from " + std::to_string(estimate));
      withCase(row.model, [&](auto*, auto*, OneSideMembrane& unit, Stream& feed, Stream& permeate,
                              Stream&) {
        unit.A = Value(100.0, "m2");
        unit.stageCutEst = Value(estimate);
        unit.go(1, 0);
        EXPECT_LT(relativeDifference(unit.stageCut.value(), row.stageCut), 1e-8);
        EXPECT_LT(relativeDifference(molarFlow(permeate) / molarFlow(feed), row.stageCut), 1e-8);
        EXPECT_TRUE(unit.errors().empty());
      });
    }
  }
}

TEST_F(MembraneTest, StageThatDoesNotPermeateWithADrivingForceIsAnError) {
  // Near 0 the closure's residual vanishes too; a calculation that ends
  // there records the stage as dead. Without a pressure ratio nothing
  // should permeate, and a stage cut of 0 is the answer.
  struct Row {
    const char* name;
    double estimate;
    double deltaPretentate; // bar
    bool dead;
  };
  // 1e-9 is above 0, so the module takes it as given and does not look for the root. Every factor
  // is far larger than the estimate, so the fractions come to about 5 * 1e-9, and the estimate
  // misses the stage cut by only some 4e-9.
  const Row rows[] = {
      {.name = "estimate 1e-9", .estimate = 1e-9, .deltaPretentate = 0.0, .dead = true},
      {.name = "estimate 1e-9 without a pressure ratio",
       .estimate = 1e-9,
       .deltaPretentate = 10.0,
       .dead = false},
  };
  for (const Row& row : rows) {
    for (const Model model : {Model::rtsc, Model::cstr}) {
      SCOPED_TRACE(std::string(row.name) + ", " + modelName(model));
      withCase(model, [&](auto*, auto*, OneSideMembrane& unit, Stream&, Stream&, Stream&) {
        unit.A = Value(100.0, "m2");
        unit.deltaPretentate = Value(row.deltaPretentate, "bar");
        unit.stageCutEst = Value(row.estimate);
        unit.go(1, 0);
        if (row.dead) {
          // The assertion guards the index below: on failure it leaves the lambda before
          // errors()[0] is read.
          ASSERT_EQ(unit.errors().size(), 1u);
          EXPECT_THAT(unit.errors()[0], HasSubstr("dead stage: stage cut "));
          // The ratio is part of the message because it is what tells a dead stage from one that
          // has no reason to permeate.
          EXPECT_THAT(unit.errors()[0], HasSubstr("at a pressure ratio of 5,"));
        } else {
          EXPECT_TRUE(unit.errors().empty());
        }
      });
    }
  }
}

TEST_F(MembraneTest, CstrStageAtAStageCutOfOneIsAnErrorWhereItCannotPermeateTheWholeFeed) {
  // At an estimate of 1 the CSTR stage sends the whole feed to the
  // permeate, which also closes the closure. With no retentate left, the
  // permeate is the feed (y = z) and each component's flux z_i N =
  // Q_i A (Pr x_i - Pp z_i) fixes the vanishing retentate's fractions
  // x_i = z_i (1 + 1 / PF_i) / delta; they can sum to 1 only where
  // sum z_i (1 + 1 / PF_i) <= delta (derived by hand): else a stage cut of
  // 1 is no answer of the stage.
  struct Row {
    const char* name;
    double area; // m2
  };
  // At 100 m2 the factors are 0.335 for CO2 and 0.0167 for N2, so the sum is 0.15 * 3.99 + 0.85 *
  // 60.8 = 52.2, far above delta = 5. At 1e7 m2 they are 1e5 times larger and the sum falls to
  // 1.0005.
  const Row rows[] = {{"100 m2", 100.0}, {"1e7 m2", 1e7}};
  std::vector<bool> fulls;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    withCase(Model::cstr, [&](auto*, auto*, OneSideMembrane& unit, Stream& feed, Stream&, Stream&) {
      unit.A = Value(row.area, "m2");
      unit.stageCutEst = Value(1.0);
      unit.go(1, 0);
      double need = 0.0;
      // Components absent from the feed add 0 only because their permeance of 1 GPU keeps 1 / PF
      // finite; with a permeance of 0 the product would be NaN.
      for (std::size_t i = 0; i < unit.permeationFactor.size(); ++i)
        need += molar(feed).x[i].value() * (1.0 + 1.0 / unit.permeationFactor[i].value());
      const bool full = need > unit.delta.value();
      // Stored before the assertion, which may leave the lambda early, so that the closing check
      // still sees one entry for each row.
      fulls.push_back(full);
      if (full) {
        ASSERT_EQ(unit.errors().size(), 1u);
        EXPECT_THAT(unit.errors()[0],
                    HasSubstr("full stage: stage cut 1 at a pressure ratio of 5,"));
      } else {
        EXPECT_TRUE(unit.errors().empty());
      }
    });
  }
  // Both outcomes are met.
  EXPECT_EQ(fulls, (std::vector<bool>{true, false}));
}

TEST_F(MembraneTest, ModuleWithoutAreaPassesTheFeedToTheRetentate) {
  for (const Model model : {Model::rtsc, Model::cstr}) {
    SCOPED_TRACE(modelName(model));
    withCase(model, [&](auto*, auto*, OneSideMembrane& unit, Stream& feed, Stream& permeate,
                        Stream& retentate) {
      unit.A = Value(0.0, "m2");
      unit.evaluate(1, 0);
      // Exactly 0, not merely small: with no area each fraction is 0 and no flow is left over by
      // rounding. The guard test above checks the fractions, this one the streams and the stage
      // cut.
      EXPECT_EQ(molarFlow(permeate), 0.0);
      EXPECT_NEAR(molarFlow(retentate), molarFlow(feed), 1e-15);
      EXPECT_EQ(unit.stageCut.value(), 0.0);
    });
  }
}

TEST_F(MembraneTest, RtscFractionAboveOneSendsTheWholeComponentOnEveryCalculation) {
  OneSideCase<Membrane12Rtsc> c;
  // With 300 m2 the factor of CO2 is about 1.004, and its fraction is 0.4 * 1.004 * 5 / 1.404 =
  // 1.43, well above 1.
  c.unit.A = Value(300.0, "m2");
  c.unit.stageCutEst = Value(0.4);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    c.unit.go(1, 0);
    EXPECT_EQ(c.split(CO2), 1.0);
    EXPECT_EQ(c.unit.outSplit[1][CO2].value(), 0.0);
    EXPECT_EQ(componentFlow(c.retentate, CO2), 0.0);
    // All the CO2 of the feed, 0.15 * 0.01 kmol/s. The stage cut below must also be built from the
    // limited fraction: with 1.43 it would be about 0.40 instead of 0.34 and would not match the
    // flows.
    EXPECT_NEAR(componentFlow(c.permeate, CO2), 0.0015, 1e-17);
    EXPECT_LT(
        relativeDifference(c.unit.stageCut.value(), molarFlow(c.permeate) / molarFlow(c.feed)),
        1e-12);
  }
  // Each go counts two calculations, so two passes give 4.
  EXPECT_EQ(c.unit.calculations(), 4);
}

// ---- simultaneous mode -----------------------------------------------------------------------

TEST_F(MembraneTest, SimultaneousModeHasExactlyTheSeparatorsEquations) {
  OneSideCase<Membrane12Rtsc> c;
  c.unit.A = Value(100.0, "m2");
  c.unit.go(1, 0);
  const unsigned size = c.unit.size();
  // The equations are just those of the two outlet streams. The membrane model adds none of its
  // own, as its fractions enter as given values.
  EXPECT_EQ(size, c.permeate.objective()->size() + c.retentate.objective()->size());
  const int verbosity = globalVerbosity;
  globalVerbosity = 3;
  // The first argument 2 selects the simultaneous mode, while the go above ran with 1.
  const std::string trace = flowsheettest::printed([&] { c.unit.go(2, 0); });
  globalVerbosity = verbosity;
  // Set up once: a second calculation declares nothing more.
  EXPECT_EQ(c.unit.size(), size);
  // A residual for every equation: with fewer or more, the system would not be square.
  EXPECT_EQ(c.unit.outletResidualCount(), size);
  std::ostringstream line;
  // Built after the run from the current stageCutEst, so the match also requires that the
  // calculation left the estimate as it was. The number after "stageCut = " is left open.
  line << "Entered for " << c.unit.fullTag() << " with stageCutEst = " << c.unit.stageCutEst
       << ", stageCut = ";
  EXPECT_THAT(trace, ::testing::HasSubstr(line.str()));
  EXPECT_THAT(trace, ::testing::HasSubstr("Membrane12Rtsc::calculateResidualsLocal"));
  EXPECT_EQ(c.unit.calculations(), 4);
}

} // namespace

} // namespace onesidemembranetest

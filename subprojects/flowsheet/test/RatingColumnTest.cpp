// The sieve-tray rating: its quantities, the tray geometry with its range
// warnings, the flooding and weeping loads from a section's averages, the
// verdicts at their limits and the trace lines at the default verbosity.

#include "ColumnTestSupport.h"

namespace {

using namespace columntest;
using ::testing::HasSubstr;

// Drives a sieve-tray rating against a column section held by a host flowsheet. SetUp builds the
// host, the section and the rating and links the last two through setTarget; loads then writes
// flows and densities into the section, and calculate reads them from there. A calculation works
// out the tray geometry, then the velocities and the ratios FA and WA, and judge turns those
// ratios into errors or warnings. Messages pile up in the rating until resetErrors, so a test that
// calculates repeatedly and compares whole lists has to clear them between runs.
class RatingColumnTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 800);
    host->addUnit("ColumnSection", Defaults("CS", "section"));
    // The cast to a reference throws if the unit is of another type, so a wrong section stops the
    // test here and not at a later null pointer. The host keeps ownership; target only observes.
    target = &dynamic_cast<ColumnSection&>(host->at("CS"));
    // The rating takes its id from the host but belongs to the fixture, so a test can replace its
    // values and call its methods directly.
    rating = std::make_unique<RatingColumnTraySieve>(Defaults("R", "rating"), host->newId(),
                                                     nullptr, host.get(), host.get());
    rating->setTarget(target);
  }
  // Top and bottom alike, so the averages are these values.
  void loads(double G, double L, double rhoG, double rhoL, double sigma) {
    target->Gtop = target->Gbtm = Value(G, "kg/s");
    target->Ltop = target->Lbtm = Value(L, "kg/s");
    target->rhoGtop = target->rhoGbtm = Value(rhoG, "kg/m3");
    target->rhoLtop = target->rhoLbtm = Value(rhoL, "kg/m3");
    target->sigmaTop = target->sigmaBtm = Value(sigma, "N/m");
  }

  // Members are destroyed in reverse order: the rating goes before the host it was given pointers
  // to, and the host before the temporary directory.
  InTemporaryDirectory directory;
  std::unique_ptr<TestFlowSheet> host;
  ColumnSection* target = nullptr;
  std::unique_ptr<RatingColumnTraySieve> rating;
};

// The default tray already earns this warning: holes of 0.01 m at a pitch of 0.02 m give phi =
// 0.2267. The tests below therefore expect it even with acceptable loads.
constexpr const char* freeAreaHigh = "Out of range relative free area: too high";
// The default pitch is only 0.02 / 0.01 = 2 hole diameters, which is below the accepted ratio.
constexpr const char* pitchLow = "Out of range hole pitch: ratio to hole diameter too low";

TEST_F(RatingColumnTest, QuantitiesWithTheirDefaultsUnitsAndFlags) {
  struct Row {
    const char* tag;
    double value;
    const char* unit;
    bool input;
  };
  // clang-format off
  const Row rows[] = {
      {"Dc", 1.0, "m", true},     {"eta", 0.8, "", true},     {"Ac", 0.0, "m2", false},
      {"kLm", 1.0, "", false},    {"kLM", 1.0, "", false},    {"kGm", 1.0, "", false},
      {"kGM", 1.0, "", false},    {"k", 0.0, "", false},
      {"H", 0.5, "m", true},      {"lw", 0.5, "m", true},     {"hw", 0.07, "m", true},
      {"hcl", 0.05, "m", true},   {"d", 0.01, "m", true},     {"p", 0.02, "m", true},
      {"theta", 0.0, "", false},  {"Ad", 0.0, "m2", false},   {"Ah", 0.0, "m2", false},
      {"Aac", 0.0, "m2", false},  {"lL", 0.0, "m", false},    {"phi", 0.0, "", false},
      {"FLG", 0.0, "", false},    {"Un", 0.0, "m/s", false},  {"Unflood", 0.0, "m/s", false},
      {"Unweep", 0.0, "m/s", false}, {"FA", 0.0, "", false},  {"WA", 0.0, "", false},
  };
  // clang-format on
  EXPECT_EQ(rating->type(), "RatingColumnTraySieve");
  EXPECT_EQ(rating->category(), 5);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    // Nothing has been calculated yet, so the results show their starting values: 0 for k, but 1
    // for the four factors it is the product of.
    const Value& q = rating->Q(r.tag);
    EXPECT_DOUBLE_EQ(q.value(), r.value);
    // Comparing with the units of a freshly made Value checks the dimension itself and does not
    // depend on how the unit is printed.
    EXPECT_EQ(q.units(), Value(1.0, r.unit).units());
    EXPECT_EQ(q.input(), r.input);
    EXPECT_EQ(q.output(), !r.input);
  }
}

TEST_F(RatingColumnTest, GeometryWithEveryDefault) {
  // With Dc = 1 and lw = 0.5 the weir chord subtends theta = 2 asin(0.5) = 1.047198. Each
  // downcomer segment is then (theta - sin theta) / 8 = 0.0226465 m2, and taking two of them from
  // Ac leaves Aac = 0.785398 - 0.045293 = 0.740105 m2.
  rating->calculateGeometry();
  struct Row {
    const char* tag;
    double expected;
  };
  // clang-format off
  const Row rows[] = {
      {"Ac", 0.785398}, {"theta", 1.047198}, {"Ad", 0.0226465}, {"Aac", 0.740105},
      {"lL", 0.866025}, {"phi", 0.226725},   {"Ah", 0.178069},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    // The figures are rounded to six significant digits.
    EXPECT_NEAR(rating->Q(r.tag).value(), r.expected, 3e-6 * r.expected);
  }
  // The geometry step alone reports the free area. The pitch warning appears only after the full
  // calculation below, so the two checks sit in different steps.
  EXPECT_EQ(rating->warnings(), std::vector<std::string>{freeAreaHigh});
  loads(2.0, 4.0, 2.0, 800.0, 0.02);
  // calculate runs the geometry again, so without this reset the free-area warning from the direct
  // call would still be in the list.
  rating->resetErrors();
  rating->calculate(0);
  EXPECT_EQ(rating->warnings(),
            (std::vector<std::string>{freeAreaHigh, pitchLow, "Weeping safe limit reached"}));
}

// Default geometry, loads G, L, rhoG, rhoL, sigma as section averages.
TEST_F(RatingColumnTest, FloodingAndWeepingFromTheSectionLoads) {
  // At the design loads FLG = (4 / 2) sqrt(2 / 800) = 0.1 and Un = (2 / 2) / 0.740105 = 1.35116
  // m/s. Halving both flows keeps FLG, and with it the flooding velocity, but halves Un, FA and
  // WA. WA falls from 1.218, between 1 and 1 / eta = 1.25, to 0.609, below 1, so the warning
  // becomes an error. There k is 0.238742 x 0.636876 = 0.152049, as the liquid factors stay at 1.
  struct Case {
    const char* name;
    double G, L;
    std::map<std::string, double> results;
    std::vector<std::string> errors;
    std::vector<std::string> verdictWarnings;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "design loads", .G = 2.0, .L = 4.0,
       .results = {{"FLG", 0.1}, {"Un", 1.35116}, {"Unflood", 2.32558}, {"FA", 0.580999}, {"kGM", 0.273751},
                   {"Unweep", 1.10932}, {"WA", 1.21801}, {"kGm", 0.0}, {"k", 0.0}},
       .errors = {}, .verdictWarnings = {"Weeping safe limit reached"}},
      {.name = "halved loads", .G = 1.0, .L = 2.0,
       .results = {{"FLG", 0.1}, {"Un", 0.675580}, {"FA", 0.290500}, {"kGM", 0.636876},
                   {"WA", 0.609006}, {"kGm", 0.238742}, {"k", 0.152049}},
       .errors = {"Weeping limit reached"}, .verdictWarnings = {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This clears the warnings as well as the errors; the exact lists compared below would
    // otherwise hold the previous case's messages too.
    rating->resetErrors();
    loads(c.G, c.L, 2.0, 800.0, 0.02);
    rating->calculate(0);
    for (const auto& [tag, expected] : c.results) {
      SCOPED_TRACE(tag);
      // The tolerance is relative, with a floor on the expected value: kGm is expected to be 0 at
      // the design loads, where a purely relative tolerance would be 0 as well.
      EXPECT_NEAR(rating->Q(tag).value(), expected, 5e-6 * std::max(expected, 1e-6));
    }
    EXPECT_EQ(rating->errors(), c.errors);
    // Order matters in the comparison: the geometry's warning comes first, then the pitch, then
    // the verdicts.
    std::vector<std::string> warnings{freeAreaHigh, pitchLow};
    warnings.insert(warnings.end(), c.verdictWarnings.begin(), c.verdictWarnings.end());
    EXPECT_EQ(rating->warnings(), warnings);
  }
  // These two factors make up the flooding velocity above: 0.0817506 x 1.42414 x sqrt((800 - 2) /
  // 2) = 2.32558 m/s at a surface tension of 0.02 N/m. The arguments are the default tray spacing
  // H and the FLG of both cases.
  EXPECT_NEAR(RatingColumnTraySieve::capacityFactor(Value(0.5, "m"), Value(0.1)).value(), 0.0817506,
              5e-7);
  EXPECT_NEAR(RatingColumnTraySieve::holeAreaFactor(Value(0.226725)).value(), 1.42414, 5e-6);
}

TEST_F(RatingColumnTest, FairFitAndHoleAreaFactor) {
  // The spacing is given in millimetres on purpose: the fit must convert it, since using 610 as a
  // plain number would give a different factor.
  const Value C = RatingColumnTraySieve::capacityFactor(Value(610.0, "mm"), Value(0.1));
  EXPECT_NEAR(C.value(), 0.0937633, 5e-8);
  EXPECT_EQ(C.units(), Value(1.0, "m/s").units());
  EXPECT_NEAR(RatingColumnTraySieve::holeAreaFactor(Value(0.1)).value(), 0.997060, 5e-7);
  EXPECT_EQ(RatingColumnTraySieve::holeAreaFactor(Value(1.0)).value(), 1.0);
}

// With eta 0.8: the errors lie beyond 1, the safe limits at eta and 1 / eta.
TEST_F(RatingColumnTest, VerdictsAtTheirLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double FA, WA;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  // clang-format off
  const Case cases[] = {
      {.FA = 1.0,  .WA = 1.0,  .errors = {},                                                 .warnings = {"Flooding safe limit reached", "Weeping safe limit reached"}},
      {.FA = 0.8,  .WA = 1.25, .errors = {},                                                 .warnings = {}},
      {.FA = 1.01, .WA = 0.99, .errors = {"Flooding limit reached", "Weeping limit reached"}, .warnings = {}},
      {.FA = 0.81, .WA = 1.24, .errors = {},                                                 .warnings = {"Flooding safe limit reached", "Weeping safe limit reached"}},
      // A comparison with NaN is false: a ratio that is not a finite number
      // must not pass as within limits.
      {.FA = nan,  .WA = 2.0,  .errors = {"Flooding approach FA = NaN is not a finite number"}, .warnings = {}},
      {.FA = 0.5,  .WA = nan,  .errors = {"Weeping approach WA = NaN is not a finite number"},  .warnings = {}},
      {.FA = 0.5,  .WA = inf,  .errors = {"Weeping approach WA = inf is not a finite number"},  .warnings = {}},
      {.FA = inf,  .WA = 2.0,  .errors = {"Flooding approach FA = inf is not a finite number"}, .warnings = {}},
      {.FA = nan,  .WA = nan,  .errors = {"Flooding approach FA = NaN is not a finite number", "Weeping approach WA = NaN is not a finite number"}, .warnings = {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "FA " << c.FA << " WA " << c.WA);
    rating->resetErrors();
    // Setting the ratios directly and calling judge alone puts them exactly on a limit, which
    // loads could reach only up to rounding. The comparisons are strict: FA = 0.8 and WA = 1.25
    // pass without a message, and 1.0 is still a warning. Past 1 the error replaces the warning.
    rating->FA = Value(c.FA);
    rating->WA = Value(c.WA);
    rating->judge();
    EXPECT_EQ(rating->errors(), c.errors);
    EXPECT_EQ(rating->warnings(), c.warnings);
  }
}

// A chord as long as the diameter subtends pi, so both downcomers take the
// whole area; longer, the arcsine has no real value. Holes on a triangular
// pitch no wider apart than their diameter overlap. None of these is a tray.
TEST_F(RatingColumnTest, ImpossibleTrayGeometryIsAnErrorNamingTheItems) {
  const std::string weir = "Weir length lw = ";
  const std::string pitch = "Hole pitch p = ";
  struct Row {
    const char* name;
    double Dc, lw, d, p; // m
    std::vector<std::string> errors;
  };
  // clang-format off
  const Row rows[] = {
      {"weir as long as the diameter", 1.0, 1.0,   0.01,  0.02,  {weir + "1 m must be below the internal column diameter Dc = 1 m"}},
      {"weir longer than the diameter", 1.0, 1.2,  0.01,  0.02,  {weir + "1.2 m must be below"}},
      {"pitch equal to the hole",      1.0, 0.5,   0.01,  0.01,  {pitch + "0.01 m must be above the hole diameter d = 0.01 m"}},
      {"pitch below the hole",         1.0, 0.5,   0.01,  0.008, {pitch + "0.008 m"}},
      {"both",                         0.8, 0.9,   0.012, 0.006, {weir + "0.9 m", pitch + "0.006 m"}},
      {"weir just below, pitch just above", 1.0, 0.999, 0.01, 0.0101, {}},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rating->resetErrors();
    // Each row sets all four dimensions, so none carries over from the row before.
    rating->Dc = Value(r.Dc, "m");
    rating->lw = Value(r.lw, "m");
    rating->d = Value(r.d, "m");
    rating->p = Value(r.p, "m");
    // Loads that rate the default tray without an error.
    loads(2.0, 4.0, 2.0, 800.0, 0.02);
    rating->calculate(0);
    std::vector<std::string> geometryErrors;
    // Only messages about the weir and the pitch are compared. An extreme tray may also break a
    // flooding or weeping limit, which is not the subject here.
    for (const std::string& e : rating->errors())
      if (e.starts_with(weir) || e.starts_with(pitch)) geometryErrors.push_back(e);
    EXPECT_EQ(geometryErrors.size(), r.errors.size());
    // A differing count has already been reported; going on would index past the end of the
    // shorter list.
    if (geometryErrors.size() != r.errors.size()) continue;
    for (std::size_t i = 0; i < r.errors.size(); ++i)
      EXPECT_THAT(geometryErrors[i], HasSubstr(r.errors[i]));
    // The accepted row is close to the limit: lw = 0.999 gives theta = 3.052 and leaves an active
    // area of only about 0.045 m2, yet the results must stay finite.
    if (r.errors.empty()) {
      EXPECT_GT(rating->Aac.value(), 0.0);
      for (const char* tag : {"theta", "Ad", "Aac", "lL", "phi", "Ah", "Un", "FA", "WA", "k"})
        EXPECT_TRUE(std::isfinite(rating->Q(tag).value())) << tag;
    }
  }
}

// A section whose gas is denser than its liquid has no real flooding or
// weeping velocity (square roots of negatives): both ratios are NaN.
TEST_F(RatingColumnTest, LoadsGivingNoRealVelocitiesAreErrors) {
  loads(2.0, 4.0, 900.0, 800.0, 0.02);
  rating->calculate(0);
  EXPECT_EQ(rating->errors(),
            (std::vector<std::string>{"Flooding approach FA = NaN is not a finite number",
                                      "Weeping approach WA = NaN is not a finite number"}));
}

TEST_F(RatingColumnTest, HoleAndWeirLimits) {
  // Each case moves one dimension off its default: holes of 14 mm instead of 10, or a weir of 0.1
  // m, which is 0.2 of the tray spacing instead of 0.14.
  struct Case {
    const char* name;
    double d;                                // m
    double hw;                               // m
    std::vector<std::string> designWarnings; // besides the geometry's and the verdicts
  };
  // clang-format off
  const Case cases[] = {
      {.name = "14 mm holes", .d = 0.014, .hw = 0.07,
       .designWarnings = {"Out of range hole diameter: too high", "Can not apply Fair diagram: holes are too large"}},
      {.name = "high weir", .d = 0.01, .hw = 0.1,
       .designWarnings = {pitchLow, "Can not apply Fair diagram: ratio of weir height to tray spacing too high"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rating->resetErrors();
    rating->d = Value(c.d, "m");
    rating->hw = Value(c.hw, "m");
    loads(2.0, 4.0, 2.0, 800.0, 0.02);
    rating->calculate(0);
    // Each message must appear exactly once; other warnings, such as the free area, are left out
    // of the comparison.
    for (const std::string& w : c.designWarnings)
      EXPECT_EQ(std::count(rating->warnings().begin(), rating->warnings().end(), w), 1) << w;
  }
  // Exactly 2.5 mm takes the second weeping formula.
  rating->resetErrors();
  rating->d = Value(0.0025, "m");
  // A pitch of three diameters gives phi = 0.9069 / 9 = 0.1008. The weir height is still 0.1 m
  // from the last case, but the formulas checked here do not use it.
  rating->p = Value(0.0075, "m");
  loads(2.0, 4.0, 2.0, 800.0, 0.02);
  rating->calculate(0);
  const double phi = rating->phi.value();
  const double second =
      0.37 * phi * std::sqrt(0.0025 * 9.806 * 798.0 * std::pow(798.0 / 2.0, 0.25) / 2.0);
  EXPECT_NEAR(rating->Unweep.value(), second, 1e-12 * second);
  // The formula for smaller holes gives about 2.83 phi here against 2.45 phi from the second, so
  // the match above can only come from the second one.
  const double first = phi * std::sqrt(2.0 * 0.02 / (0.0025 * 2.0));
  EXPECT_GT(std::fabs(second - first), 1e-3 * second);
}

TEST_F(RatingColumnTest, TheLiquidParametersAreNeverWritten) {
  rating->kLm = Value(0.5);
  rating->kLM = Value(0.8);
  // The halved loads are needed: at 2 and 4 kg/s kGm is 0, so k would be 0 whatever the liquid
  // factors were.
  loads(1.0, 2.0, 2.0, 800.0, 0.02);
  rating->calculate(0);
  EXPECT_EQ(rating->kLm.value(), 0.5);
  EXPECT_EQ(rating->kLM.value(), 0.8);
  // k is the product of the four factors, and 0.5 x 0.8 gives the 0.4. The check that k is above 0
  // keeps this from holding trivially as 0 = 0.
  EXPECT_NEAR(rating->k.value(), 0.4 * rating->kGm.value() * rating->kGM.value(), 1e-15);
  EXPECT_GT(rating->k.value(), 0.0);
}

TEST_F(RatingColumnTest, TraceLinesPrintAtTheDefaultVerbosityAndAMissingTargetThrows) {
  loads(2.0, 4.0, 2.0, 800.0, 0.02);
  const std::string out = printed([&] { rating->calculate(0); });
  const std::string tag = rating->fullTag();
  EXPECT_THAT(out, HasSubstr("RatingColumnTraySieve::calculate *** Entered for " + tag + "\n"));
  EXPECT_THAT(out, HasSubstr("RatingColumnTray::calculateGeometry *** Entered for " + tag + "\n"));
  EXPECT_THAT(out, HasSubstr("RatingColumnTray::calculateGeometry **** Done\n"));
  EXPECT_THAT(out, HasSubstr("RatingColumnTraySieve::calculate **** Done\n"));
  // A second rating is made only for the line its constructor prints; the id 4321 passed in must
  // appear in that line.
  const std::string made = printed([&] {
    RatingColumnTraySieve other(Defaults("R2", "rating"), 4321, nullptr, host.get(), host.get());
  });
  EXPECT_THAT(made, HasSubstr("RatingColumn::RatingColumn *** Entered with 4321\n"));
  // The verbosity is global, so it is set back to 2 once the silent run has been checked.
  globalVerbosity = -9;
  EXPECT_EQ(printed([&] { rating->calculate(0); }), "");
  globalVerbosity = 2;

  // This comes last because the rating cannot calculate again without a target. The message must
  // name both the method and the cause, and an exception of another type is not caught here and
  // fails the test.
  rating->setTarget(nullptr);
  try {
    rating->calculate(0);
    FAIL() << "no error";
  } catch (const ErrorRunTime& e) {
    EXPECT_THAT(e.message(), HasSubstr("RatingColumnTraySieve::calculate"));
    EXPECT_THAT(e.message(), HasSubstr("rating target not set"));
  }
}

} // namespace

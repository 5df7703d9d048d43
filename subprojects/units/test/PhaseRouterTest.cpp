// The phase routers: the phase splitter and the degasser, their inverse
// composition (revert) and the degasser's port sides.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Degasser.h"
#include "vurex/units/Splitter.h"

#include <gtest/gtest.h>

namespace {

using namespace unittest;

// The cast lets const references reach totalFlow(); it is used here for reading only, so the phase
// is not meant to change.
double flowOf(const Phase::Mass& phase) {
  return const_cast<Phase::Mass&>(phase).totalFlow().value();
}

// Scales the component flows of the stream's total phase to the total `flow`
// [kmol/s].
void setFlow(Stream& stream, double flow) {
  // Multiplying the phase by flow over current total keeps its composition. The current total must
  // not be zero, or the factor is not finite, so the tests run go() first to fill the outlets. A
  // target of 0 gives the factor 0 and empties the phase.
  Phase::Mass& total = *stream.totalPhase();
  total *= Value(flow / total.totalFlow().value());
}

// A two-phase ideal feed that splits into vapour and a water-rich liquid.
Stream& twoPhaseFeed(TestFlowsheet& fs, double mdot = 10.0) {
  // The stream type has a vapour and a liquid phase, and 330 K at 5e5 Pa is chosen so that both
  // carry flow. With mdot = 0 the same stream serves as the empty inlet.
  Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
  feed(in, wetGas(), mdot, 330.0, 5e5);
  return in;
}

// ---- splitter ---------------------------------------------------------------------------------

struct SplitterCase {
  // Must stay the first member: members are initialised in declaration order, and the unit and the
  // streams are all obtained from fs. It is also destroyed last.
  TestFlowsheet fs;
  Splitter& unit = fs.unit<Splitter>(Defaults("SP", "test splitter"));
  Stream& in;
  Stream& out1;
  Stream& out2;

  // Both outlets go to the unnumbered port "out", out1 first. The order matters, since the first
  // outlet is the one that has to accept the vapour and the second the liquid.
  SplitterCase(const std::string& type1, const std::string& type2, double mdot = 10.0)
      : in(twoPhaseFeed(fs, mdot)), out1(fs.stream(type1, "OUT1")), out2(fs.stream(type2, "OUT2")) {
    TestFlowsheet::attach(unit, in, "in1");
    TestFlowsheet::attach(unit, out1, "out");
    TestFlowsheet::attach(unit, out2, "out");
  }
};

TEST_F(UnitTest, SplitterSendsEachPhaseToItsOutlet) {
  SplitterCase c("StreamVapor", "StreamLiquid");
  // The phase flows are read before go(), so the outlets are compared with the feed as it was. The
  // assertions after them stop the test if the feed is not really two-phase, because an empty
  // phase would make the comparisons trivial.
  const double vapour = flowOf(*c.in.findPhase(PhaseIndex::vapor));
  const double liquid = flowOf(*c.in.findPhase(PhaseIndex::liquid1));
  ASSERT_GT(vapour, 0.0);
  ASSERT_GT(liquid, 0.0);
  c.unit.go(1, 0);
  const struct {
    Stream* out;
    double flow;
    PhaseIndex index;
  } rows[] = {{&c.out1, vapour, PhaseIndex::vapor}, {&c.out2, liquid, PhaseIndex::liquid1}};
  // Temperature and pressure are compared exactly because the splitter should hand them on
  // unchanged, while flows and composition get a tolerance of 1e-12. Each outlet holds a single
  // phase, so its fraction is 1 whatever share that phase had in the inlet.
  for (const auto& row : rows) {
    EXPECT_NEAR(flowOf(*row.out->totalPhase()), row.flow, 1e-12) << row.out->tag();
    EXPECT_EQ(row.out->temperature.value(), c.in.temperature.value()) << row.out->tag();
    EXPECT_EQ(row.out->pressure.value(), c.in.pressure.value()) << row.out->tag();
    EXPECT_EQ(row.out->flashoption.value(), "PH") << row.out->tag();
    EXPECT_EQ(row.out->totalPhase()->fraction.value(), 1.0) << row.out->tag();
    for (int j = 0; j < NCOMPONENTS; ++j)
      EXPECT_NEAR(row.out->totalPhase()->frac(j).value(),
                  c.in.findPhase(row.index)->frac(j).value(), 1e-12);
  }
  EXPECT_EQ(c.unit.calculations(), 1);
  // The balance check has to come before the errors are read, so that an error it records fails
  // the test.
  c.unit.checkBalance();
  EXPECT_TRUE(errorsOf(c.unit).empty());
}

TEST_F(UnitTest, SplitterRefusesAnOutletOfAnotherPhaseType) {
  // The types are swapped against the routing order: the vapour is offered to OUT1, which is a
  // liquid stream. The message therefore names the vapour phase and OUT1.
  SplitterCase c("StreamLiquid", "StreamVapor");
  // evaluate() lets the exception through to messageOf, so the whole text can be compared,
  // including the place it was thrown from and the calling frame.
  EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
            thrownBy("Splitter::go") +
                "Generic Run-Time error: incompatible phase type vapor for stream FS:OUT1\n" +
                calledFrom("Splitter::go"));
}

TEST_F(UnitTest, SplitterFillsTheMatchingPhaseOfATwoPhaseOutlet) {
  // The second outlet has room for both phases but receives only the liquid. Its vapour phase must
  // then be emptied completely, in fraction, total and component flows, or values from an earlier
  // state would count in the outlet's total.
  SplitterCase c("StreamVapor", "StreamIdealLiquidVapor");
  const double liquid = flowOf(*c.in.findPhase(PhaseIndex::liquid1));
  c.unit.go(1, 0);
  Phase::Mass& gas = *c.out2.findPhase(PhaseIndex::vapor);
  Phase::Mass& water = *c.out2.findPhase(PhaseIndex::liquid1);
  EXPECT_EQ(gas.fraction.value(), 0.0);
  EXPECT_EQ(gas.totalFlow().value(), 0.0);
  for (int j = 0; j < NCOMPONENTS; ++j)
    EXPECT_EQ(gas.flow(j).value(), 0.0) << j;
  EXPECT_EQ(water.fraction.value(), 1.0);
  EXPECT_NEAR(water.totalFlow().value(), liquid, 1e-12);
  // With the vapour phase at zero, the total phase has to equal the liquid alone.
  EXPECT_NEAR(flowOf(*c.out2.totalPhase()), liquid, 1e-12);
}

TEST_F(UnitTest, SplitterBypassesAnEmptyInlet) {
  // A feed of 0 kg/s has no flows to distribute, yet the outlets still have to get the inlet's
  // temperature and a valid flash option.
  SplitterCase c("StreamVapor", "StreamLiquid", 0.0);
  c.unit.go(1, 0);
  EXPECT_EQ(warningsOf(c.unit), std::vector<std::string>{"Empty inlet stream, bypassing block"});
  for (Stream* out : {&c.out1, &c.out2}) {
    EXPECT_EQ(flowOf(*out->totalPhase()), 0.0) << out->tag();
    EXPECT_EQ(out->temperature.value(), c.in.temperature.value());
    EXPECT_EQ(out->flashoption.value(), "PH");
  }
  // Bypassing is a warning and not a failure, so the run still counts as a calculation.
  EXPECT_EQ(c.unit.calculations(), 1);
}

TEST_F(UnitTest, SplitterCountsMustMatchThePhases) {
  struct Case {
    const char* name;
    std::vector<std::string> ports;
    const char* condition;
  };
  // The feed has two phases. One outlet breaks the first condition, 2 against 1. Ports out1 and
  // out3 give two outlets, but the gap makes the size of outlets_ differ from nOut, which is the
  // condition reported then.
  const Case cases[] = {
      {"one outlet for two phases", {"out1"}, "instream_->nphases() == nOut.value()"},
      {"a gap among the outlets",
       {"out1", "out3"},
       "equal_unsigned_signed(outlets_.size(), nOut.value())"},
  };
  for (const Case& row : cases) {
    TestFlowsheet fs;
    auto& unit = fs.unit<Splitter>(Defaults("SP", "test splitter"));
    Stream& in = twoPhaseFeed(fs);
    TestFlowsheet::attach(unit, in, "in1");
    std::vector<Stream*> outs;
    for (const std::string& port : row.ports) {
      // All outlets are vapour streams here, although the second phase is liquid; the count
      // conditions are expected to fail before a phase type is compared.
      outs.push_back(&fs.stream("StreamVapor", "O" + port));
      TestFlowsheet::attach(unit, *outs.back(), port);
    }
    EXPECT_EQ(messageOf([&] { unit.evaluate(1, 0); }),
              invariant("Splitter::go", row.condition, "Splitter") + calledFrom("Splitter::go"))
        << row.name;
    // A completed run sets the flash option to "PH", so finding "PT" shows that the refused run
    // had not touched the outlets.
    for (const Stream* out : outs)
      EXPECT_EQ(out->flashoption.value(), "PT") << row.name;
  }
  TestFlowsheet fs;
  auto& unit = fs.unit<Splitter>(Defaults("SP", "test splitter"));
  // With nothing attached, go() records an error instead of throwing, and the calculation counter
  // stays at 0.
  unit.go(1, 0);
  EXPECT_EQ(errorsOf(unit), std::vector<std::string>{"no inlet connected, nothing to do"});
  EXPECT_EQ(unit.calculations(), 0);
}

TEST_F(UnitTest, SplitterRevertGivesTheFlowSharesBack) {
  struct Case {
    double vapour, liquid;
    double vf, lf;
  };
  // Shares are each outlet's flow over the sum: 3 / (3 + 1) = 0.75 and 1 / (3 + 1) = 0.25. With
  // both outlets empty the quotient would be 0 / 0, and both fractions must come out as 0.
  const Case cases[] = {{3.0, 1.0, 0.75, 0.25}, {0.0, 0.0, 0.0, 0.0}};
  for (const Case& row : cases) {
    SplitterCase c("StreamVapor", "StreamLiquid");
    // The forward run fills both outlets, which setFlow needs in order to scale them. The new
    // flows differ from the feed's, so revert() has to work from the outlets.
    c.unit.go(1, 0);
    setFlow(c.out1, row.vapour);
    setFlow(c.out2, row.liquid);
    c.unit.revert();
    Phase::Mass& gas = *c.in.findPhase(PhaseIndex::vapor);
    Phase::Mass& water = *c.in.findPhase(PhaseIndex::liquid1);
    EXPECT_NEAR(gas.fraction.value(), row.vf, 1e-12) << row.vapour;
    EXPECT_NEAR(water.fraction.value(), row.lf, 1e-12) << row.vapour;
    EXPECT_NEAR(gas.totalFlow().value(), row.vapour, 1e-12);
    EXPECT_NEAR(water.totalFlow().value(), row.liquid, 1e-12);
  }
}

// ---- degasser --------------------------------------------------------------------------------

struct DegasserCase {
  // Declared first because the unit and the three streams are created from it in the order of
  // declaration.
  TestFlowsheet fs;
  Degasser& unit = fs.unit<Degasser>(Defaults("DG", "test degasser"));
  Stream& in;
  Stream& vapour;
  Stream& condensate;

  DegasserCase(const std::string& inType, const std::string& condensateType,
               const std::string& vapourType = "StreamVapor")
      : in(fs.stream(inType, "IN")), vapour(fs.stream(vapourType, "GAS")),
        condensate(fs.stream(condensateType, "COND")) {
    // Every case starts from the same feed, and the tests below rely on its 330 K and 5e5 Pa as
    // literal values.
    feed(in, wetGas(), 10.0, 330.0, 5e5);
    TestFlowsheet::attach(unit, in, "in1");
    TestFlowsheet::attach(unit, vapour, "vapor");
    TestFlowsheet::attach(unit, condensate, "condensate");
  }
  // Phase fractions of the inlet as given (no flash).
  void setFractions(double vf) {
    // The two fractions always add up to 1, so vf = 1 leaves a liquid phase that exists but has no
    // share.
    in.findPhase(PhaseIndex::vapor)->fraction = Value(vf);
    in.findPhase(PhaseIndex::liquid1)->fraction = Value(1.0 - vf);
  }
};

TEST_F(UnitTest, DegasserSendsTheVapourUpAndTheRestDown) {
  struct Case {
    const char* name;
    std::string condensateType;
    double vf;
    double liquidFraction;
  };
  // The condensate's liquid share is the inlet's liquid over all that is not vapour: 0.75 / (1 -
  // 0.25) = 1. For an inlet that is all vapour the divisor is 0, and the share must be 0 instead
  // of 0 / 0.
  const Case cases[] = {
      {"vf 0.25", "StreamLiquid", 0.25, 1.0},
      {"all vapour", "StreamLiquid", 1.0, 0.0},
      {"two-phase condensate", "StreamIdealLiquidVapor", 0.25, 1.0},
      {"two-phase condensate, all vapour", "StreamIdealLiquidVapor", 1.0, 0.0},
  };
  for (const Case& row : cases) {
    DegasserCase c("StreamIdealLiquidVapor", row.condensateType);
    c.setFractions(row.vf);
    const Phase::Mass& gasIn = *c.in.findPhase(PhaseIndex::vapor);
    c.unit.go(1, 0);
    EXPECT_TRUE(errorsOf(c.unit).empty()) << row.name;
    EXPECT_EQ(c.vapour.totalPhase()->fraction.value(), 1.0) << row.name;
    EXPECT_NEAR(flowOf(*c.vapour.totalPhase()), flowOf(gasIn), 1e-12) << row.name;
    EXPECT_NEAR(c.condensate.findPhase(PhaseIndex::liquid1)->fraction.value(), row.liquidFraction,
                1e-12)
        << row.name;
    // findPhase returns null for the StreamLiquid condensate, which has no vapour phase, so these
    // checks run only for the two-phase type. There the unused vapour phase must be at 0 and the
    // total must be the inlet's liquid flow.
    if (Phase::Mass* gas = c.condensate.findPhase(PhaseIndex::vapor)) {
      EXPECT_EQ(gas->fraction.value(), 0.0) << row.name;
      EXPECT_NEAR(flowOf(*c.condensate.totalPhase()), flowOf(*c.in.findPhase(PhaseIndex::liquid1)),
                  1e-12)
          << row.name;
    }
    for (Stream* out : {&c.vapour, &c.condensate}) {
      EXPECT_EQ(out->temperature.value(), 330.0) << row.name;
      EXPECT_EQ(out->pressure.value(), 5e5) << row.name;
      EXPECT_EQ(out->flashoption.value(), "PH") << row.name;
    }
    EXPECT_EQ(c.unit.calculations(), 1) << row.name;
  }
}

// Water that stays solid.
class Ice : public purecomps::water {
 public:
  using purecomps::water::water;
  // This answer is what makes the solid streams place the component in their solid phase;
  // everything else is inherited from water.
  bool isSolid() const override { return true; }
};

TEST_F(UnitTest, DegasserRenormalisesLiquidAndSolidIntoTheCondensate) {
  // The solid streams put the solid components into their solid phase, so
  // the phase shares follow the composition: the condensate's shares are the
  // inlet's liquid and solid shares over their sum.
  components.add(new Ice("Ice"));
  TestFlowsheet fs;
  auto& unit = fs.unit<Degasser>(Defaults("DG", "test degasser"));
  Stream& in = fs.stream("StreamIdealLiquidSolidVapor", "IN");
  Stream& vapour = fs.stream("StreamVapor", "GAS");
  Stream& condensate = fs.stream("StreamIdealLiquidSolid", "COND");
  // Six shares, adding up to 1, because Ice has just been added to the component list. It must be
  // added before the streams are created and fed.
  feed(in, {0.1, 0.35, 0.35, 0.08, 0.02, 0.1}, 10.0, 330.0, 5e5);
  TestFlowsheet::attach(unit, in, "in1");
  TestFlowsheet::attach(unit, vapour, "vapor");
  TestFlowsheet::attach(unit, condensate, "condensate");
  // The inlet's shares are saved before go(), as the expected condensate shares are computed from
  // them.
  const double vf = in.findPhase(PhaseIndex::vapor)->fraction.value();
  const double lf = in.findPhase(PhaseIndex::liquid1)->fraction.value();
  const double sf = in.findPhase(PhaseIndex::solid1)->fraction.value();
  // All three phases must be present, or the renormalisation would not be tested: without vapour
  // the divisor 1 - vf is 1, and without solid the liquid share is simply 1.
  ASSERT_GT(vf, 0.01);
  ASSERT_GT(lf, 0.01);
  ASSERT_GT(sf, 0.01);
  const Phase::Mass& liquid = *in.findPhase(PhaseIndex::liquid1);
  const Phase::Mass& solid = *in.findPhase(PhaseIndex::solid1);
  unit.go(1, 0);
  EXPECT_TRUE(errorsOf(unit).empty());
  // As an illustration, shares of 0.5 vapour, 0.4 liquid and 0.1 solid would give the condensate
  // 0.4 / 0.5 = 0.8 liquid and 0.1 / 0.5 = 0.2 solid.
  EXPECT_NEAR(condensate.findPhase(PhaseIndex::liquid1)->fraction.value(), lf / (1.0 - vf), 1e-9);
  EXPECT_NEAR(condensate.findPhase(PhaseIndex::solid1)->fraction.value(), sf / (1.0 - vf), 1e-9);
  EXPECT_NEAR(flowOf(*condensate.totalPhase()), flowOf(liquid) + flowOf(solid), 1e-12);
  // Checked per component as well, since a matching total could hide components exchanged between
  // the phases.
  for (int j = 0; j < NCOMPONENTS; ++j)
    EXPECT_NEAR(condensate.totalPhase()->flow(j).value(),
                liquid.flow(j).value() + solid.flow(j).value(), 1e-12)
        << j;
  EXPECT_EQ(vapour.totalPhase()->fraction.value(), 1.0);
  EXPECT_NEAR(flowOf(*vapour.totalPhase()), flowOf(*in.findPhase(PhaseIndex::vapor)), 1e-12);
}

TEST_F(UnitTest, DegasserBalancesATwoPhaseFeed) {
  DegasserCase c("StreamIdealLiquidVapor", "StreamLiquid");
  // setFractions is not called here, so the balance is checked on the phase split that the feed
  // itself produced.
  c.unit.go(1, 0);
  c.unit.checkBalance();
  EXPECT_TRUE(errorsOf(c.unit).empty());
}

TEST_F(UnitTest, DegasserNeedsTheVapourPhases) {
  // An inlet without vapour phase breaks an invariant before any stream is
  // changed; one without "Vphase" or "Xphase" child is refused after the
  // outlets took its T and P.
  {
    DegasserCase c("StreamLiquid", "StreamLiquid");
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
              invariant("Degasser::go",
                        "inStream->findPhaseIndex(Vurex::Utility::PhaseIndex::vapor) != -1",
                        "Degasser") +
                  calledFrom("Degasser::go"));
    // The outlet still has 298.15 K and not the feed's 330 K, so nothing had been copied to it
    // when the condition failed.
    EXPECT_EQ(c.vapour.temperature.value(), 298.15);
  }
  {
    // The inlet is in order this time; the stream on the vapour port is a liquid one and has no
    // phase to take the vapour.
    DegasserCase c("StreamIdealLiquidVapor", "StreamLiquid", "StreamLiquid");
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
              invariant("Degasser::go",
                        "vaporStream->findPhaseIndex(Vurex::Utility::PhaseIndex::vapor) != -1",
                        "Degasser") +
                  calledFrom("Degasser::go"));
  }
  {
    // Here the condensate is a vapour stream, so the search for a phase to receive the liquid
    // finds none and pid stays at -1.
    DegasserCase c("StreamIdealLiquidVapor", "StreamVapor");
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
              invariant("Degasser::go", "pid != -1", "Degasser") + calledFrom("Degasser::go"));
  }
  {
    // A pure vapour stream passes the first condition, having a vapour phase, but lacks the child
    // object that go() looks up later.
    DegasserCase c("StreamVapor", "StreamLiquid");
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
              thrownBy("Degasser::go") +
                  "Model browsing error: Object Vphase or Xphase required in inlet stream not "
                  "found in model FS:DG of type Degasser\n" +
                  calledFrom("Degasser::go"));
    EXPECT_EQ(c.vapour.temperature.value(), 330.0);
  }
}

TEST_F(UnitTest, DegasserWithoutItsStreamsRecordsAndRevertChangesNothing) {
  TestFlowsheet fs;
  auto& unit = fs.unit<Degasser>(Defaults("DG", "test degasser"));
  Stream& in = twoPhaseFeed(fs);
  TestFlowsheet::attach(unit, in, "in1");
  TestFlowsheet::attach(unit, fs.stream("StreamVapor", "GAS"), "out1");
  unit.go(1, 0);
  EXPECT_EQ(errorsOf(unit), std::vector<std::string>{"no outlet connected, nothing to do"});
  // Read after go() and before revert(), so that a difference can only come from revert().
  const double T = in.temperature.value();
  const double vf = in.findPhase(PhaseIndex::vapor)->fraction.value();
  unit.revert();
  EXPECT_EQ(in.temperature.value(), T);
  EXPECT_EQ(in.findPhase(PhaseIndex::vapor)->fraction.value(), vf);
  EXPECT_EQ(unit.calculations(), 0);
}

TEST_F(UnitTest, DegasserRevertPutsTheOutletsBack) {
  struct Case {
    double vapour, liquid;
    double vf, lf;
  };
  // The shares follow from the outlet flows, 1 / (1 + 3) = 0.25 and 3 / (1 + 3) = 0.75; two empty
  // outlets give 0 for both and not 0 / 0.
  const Case cases[] = {{1.0, 3.0, 0.25, 0.75}, {0.0, 0.0, 0.0, 0.0}};
  for (const Case& row : cases) {
    DegasserCase c("StreamIdealLiquidVapor", "StreamLiquid");
    c.unit.go(1, 0);
    // Only the vapour outlet is moved away from the feed's 330 K and 5e5 Pa. Finding 345 K and 4e5
    // Pa in the inlet afterwards shows that revert() takes both from the vapour outlet and not
    // from the condensate.
    c.vapour.temperature = kelvin(345.0);
    c.vapour.pressure = pascal(4e5);
    setFlow(c.vapour, row.vapour);
    setFlow(c.condensate, row.liquid);
    c.unit.revert();
    EXPECT_EQ(c.in.temperature.value(), 345.0);
    EXPECT_EQ(c.in.pressure.value(), 4e5);
    EXPECT_NEAR(c.in.findPhase(PhaseIndex::vapor)->fraction.value(), row.vf, 1e-12) << row.vapour;
    EXPECT_NEAR(c.in.findPhase(PhaseIndex::liquid1)->fraction.value(), row.lf, 1e-12) << row.vapour;
    EXPECT_NEAR(flowOf(*c.in.totalPhase()), row.vapour + row.liquid, 1e-12) << row.vapour;
  }
}

TEST_F(UnitTest, DegasserPortSides) {
  auto unit = rootUnit<Degasser>("DG");
  const struct {
    const char* port;
    VertexBase::Location side;
  } rows[] = {{"out1", VertexBase::north},
              {"out2", VertexBase::south},
              {"in1", VertexBase::west},
              {"out3", VertexBase::west}};
  // Vapour leaves at the top and condensate at the bottom. "out3" lies beyond the two outlets the
  // unit allows and gets the same side as the inlet.
  for (const auto& row : rows)
    EXPECT_EQ(unit->locationFromPort(row.port), row.side) << row.port;
  EXPECT_EQ(unit->maxNIn.value(), 1);
  EXPECT_EQ(unit->maxNOut.value(), 2);
  EXPECT_EQ(unit->constraints.value(), "R");
}

} // namespace

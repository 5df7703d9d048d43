// The distillation column's structure (units, streams, ports, limits,
// ratings, refusals, restore), its setup, the CMO assignments and the
// set-points that pre hands to its units.

#include "../../persistency/test/RecordingStore.h"
#include "ColumnTestSupport.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace columntest {

namespace {

using namespace columntest;
using ::testing::HasSubstr;

// The tests run on the two-component list that the base fixture installs, so every state vector
// has two entries, and the assignment and flow counts below follow from that. The column is built
// in each test body, not in the fixture, because the settings differ from test to test.
class ColumnTest : public TwoComponentTest {
 protected:
  // Held as a member so that it outlives the test body: a flowsheet writes its schedule files when
  // it first calculates.
  InTemporaryDirectory directory;
};

// One mole fraction per component in list order: the light one first, then the heavy one.
const std::vector<double> equimolar{0.5, 0.5};

std::string typeOf(const Object& owner, const std::string& tag) {
  return owner.at(tag).type();
}

TEST_F(ColumnTest, UnitsStreamsPortsAndLimits) {
  ColumnHost h(columnSettings(10, 4));
  Column& col = *h.column;
  EXPECT_EQ(col.type(), "Column");
  // The comparison covers the order as well as the set of units, so creating a unit earlier or
  // later in the column fails here even when the wiring stays the same.
  EXPECT_EQ(childrenInCreationOrder<VertexBase>(col),
            (std::vector<std::string>{"source", "sink", "ENRICH", "STRIP", "FFLASH", "REB", "COND",
                                      "SPLIT", "M1", "M2"}));
  // The enrichment section takes the stages above the feed and the stripping section takes the
  // rest: feedStage 4 of 10 gives 4 and 10 - 4 = 6.
  EXPECT_EQ(col.at("ENRICH").I("nStage"), 4);
  EXPECT_EQ(col.at("STRIP").I("nStage"), 6);
  EXPECT_EQ(col.strippingStages(), 6);
  EXPECT_EQ(col.at("ENRICH").S("typeT"), "FlashDegasser<StreamIdealLiquidVapor>");
  EXPECT_EQ(typeOf(col, "FFLASH"), "FlashDegasser");
  EXPECT_EQ(typeOf(col, "SPLIT"), "Divider");
  struct Row {
    const char* tag;
    int phases; // 1: StreamVapor or StreamLiquid, 2: StreamIdealLiquidVapor
    // Given as producing unit, its outlet, receiving unit, its inlet.
    Link link;
  };
  // clang-format off
  const Row rows[] = {
      {"FV", 1, {"FFLASH", "out1", "M1", "in2"}},     {"FL", 1, {"FFLASH", "out2", "M2", "in1"}},
      {"DL", 1, {"COND", "out2", "SPLIT", "in1"}},    {"EV", 1, {"ENRICH", "out1", "COND", "in1"}},
      {"EL", 1, {"ENRICH", "out2", "M2", "in2"}},     {"EF", 1, {"M1", "out1", "ENRICH", "in1"}},
      {"R", 1, {"SPLIT", "out1", "ENRICH", "in2"}},   {"SV", 1, {"STRIP", "out1", "M1", "in1"}},
      {"SL", 1, {"STRIP", "out2", "REB", "in1"}},     {"SF", 1, {"M2", "out1", "STRIP", "in2"}},
      {"BV", 1, {"REB", "out1", "STRIP", "in1"}},     {"F", 2, {"source", "out1", "FFLASH", "in1"}},
      {"DV", 1, {"COND", "out1", "sink", "in1"}},     {"D", 1, {"SPLIT", "out2", "sink", "in2"}},
      {"B", 1, {"REB", "out2", "sink", "in3"}},
  };
  // clang-format on
  std::vector<std::string> tags;
  // The tags are collected in table order and compared afterwards with the creation order of the
  // streams, so the rows must stay in the order in which the column creates them. The same
  // comparison catches a stream that has no row.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    tags.push_back(r.tag);
    EXPECT_EQ(linkOf(col, r.tag), r.link);
    EXPECT_EQ(streamOf(col, r.tag).phases().size(), static_cast<std::size_t>(r.phases));
  }
  EXPECT_EQ(childrenInCreationOrder<Stream>(col), tags);
  // The host's streams on the synonyms.
  EXPECT_EQ(linkOf(*h.host, "F").toPort, "in1");
  // The host connected these streams by synonym. They must arrive at the numbered ports:
  // vdistillate at out1, ldistillate at out2 and bottom at out3.
  EXPECT_EQ(linkOf(*h.host, "DV").fromPort, "out1");
  EXPECT_EQ(linkOf(*h.host, "D").fromPort, "out2");
  EXPECT_EQ(linkOf(*h.host, "B").fromPort, "out3");
  EXPECT_EQ(col.I("maxNIn"), 2);
  EXPECT_EQ(col.I("maxNOut"), 6);
  EXPECT_EQ(col.locationFromPort("out1"), VertexBase::north);
  EXPECT_EQ(col.locationFromPort("out2"), VertexBase::north);
  EXPECT_EQ(col.locationFromPort("out3"), VertexBase::south);
  EXPECT_EQ(col.locationFromPort("in1"), VertexBase::west);
  // The profiles hold two elements more than there are stages: 10 stages give 12, with 11 as the
  // last index.
  EXPECT_EQ(col.T.size(), 12u);
  EXPECT_EQ(col.sequential(), 10);
}

// The smallest column the limits admit: stages must exceed 1, and feedStage must lie above 0 and
// below stages. One stage then goes to each section, and the profiles have 2 + 2 = 4 elements.
TEST_F(ColumnTest, TwoStagesGiveOneStagePerSectionAndFourProfileElements) {
  ColumnHost h(columnSettings(2, 1));
  for (const char* section : {"ENRICH", "STRIP"})
    EXPECT_EQ(h.column->at(section).I("nStage"), 1) << section;
  for (const std::vector<Quantity>* profile : {&h.column->T, &h.column->V, &h.column->L})
    EXPECT_EQ(profile->size(), 4u);
  EXPECT_EQ(h.column->T[3].tag(), "T[3]");
  // Only the units are compared, so the value 1.0 plays no part.
  EXPECT_EQ(h.column->V[0].units(), Value(1.0, "kmol/s").units());
}

TEST_F(ColumnTest, RefusedSettings) {
  struct Case {
    const char* name;
    Defaults settings;
    // A fragment of the message, matched as a substring, because the full text may carry more,
    // such as the place where the error was raised.
    const char* message;
  };
  // Starts from stage settings that are valid and asks for one rating, so a refusal can come only
  // from the rating strings passed in. Leaving a string out tests its absence.
  auto rating = [](const std::map<std::string, std::string>& strings) {
    Defaults d = columnSettings(4, 2);
    d.setInteger("nRatings", 1);
    for (const auto& [name, value] : strings)
      d.setString(name, value);
    return d;
  };
  // clang-format off
  const Case cases[] = {
      {"stages missing", columnSettings(-1, 1), "Integer parameter stages = -1 must be stricly greater than 1"},
      {"feed stage at the bottom", columnSettings(10, 10), "Integer parameter feedStage = 10 must be stricly smaller than 10"},
      {"feed stage 0", columnSettings(10, 0), "Integer parameter feedStage = 0 must be stricly greater than 0"},
      {"typeU missing", columnSettings(4, 2, {}), "Object factory error: Unsupported type: type FlashDegasser<> not found"},
      {"rating type missing", rating({{"ratingTarget[0]", "ENRICH"}}), "type unspecified for ratings[0]"},
      {"rating of the column's class", rating({{"embeddedTypeRatings[0]", "Column"}, {"ratingTarget[0]", "ENRICH"}}), "recursive unit type Column"},
      {"rating target no section", rating({{"embeddedTypeRatings[0]", "RatingColumnTraySieve"}, {"ratingTarget[0]", "F"}}), "Dynamic cast error"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new host, so a refused unit cannot affect the next one. It is built outside
    // the try block, which leaves addUnit as the only source of the expected error.
    auto host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 700);
    try {
      host->addUnit("Column", c.settings);
      // FAIL returns from the test function, so the first case that raises no error also ends the
      // loop and the later cases do not run.
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_THAT(e.message(), HasSubstr(c.message));
      // The case name serves as a key here. If it is changed in the table alone, this extra check
      // is skipped silently. It confirms that the cast error names the constructor, which the
      // general text "Dynamic cast error" does not tell.
      if (std::string(c.name) == "rating target no section") {
        EXPECT_THAT(e.message(), HasSubstr("Column::Column"));
      }
    }
  }
}

TEST_F(ColumnTest, StreamTypesAndRatings) {
  {
    // Only typeU is given, so typeW must fall back to StreamLiquid. The column must also hand
    // typeU down to its sections: the section's stream B[0] has two phases, while the column's own
    // FL keeps one.
    ColumnHost h(columnSettings(4, 2, {{"typeU", "StreamIdealLiquidVapor"}}));
    EXPECT_EQ(h.column->S("typeW"), "StreamLiquid");
    EXPECT_EQ(streamOf(*h.column, "FL").phases().size(), 1u);
    auto& enrich = dynamic_cast<FlowSheet&>(h.column->at("ENRICH"));
    EXPECT_EQ(enrich.S("typeU"), "StreamIdealLiquidVapor");
    EXPECT_EQ(streamOf(enrich, "B[0]").phases().size(), 2u);
    EXPECT_EQ(enrich.S("typeV"), "StreamVapor");
    EXPECT_TRUE(h.column->ratings().empty());
  }
  struct Case {
    const char* name;
    // The marker for "not given" is -2 because -1 is itself a tested value: a negative count must
    // make no ratings, just as zero does.
    int nRatings; // -2: not given
    std::size_t made;
  };
  const Case cases[] = {{"missing", -2, 0}, {"zero", 0, 0}, {"negative", -1, 0}, {"two", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults d = columnSettings(4, 2);
    if (c.nRatings != -2) d.setInteger("nRatings", c.nRatings);
    // Both ratings are described in every case, also where none is expected, so the number made
    // depends on nRatings alone and not on how many descriptions exist.
    for (int i = 0; i < 2; ++i) {
      d.setString("embeddedTypeRatings[" + std::to_string(i) + "]", "RatingColumnTraySieve");
      d.setString("ratingTarget[" + std::to_string(i) + "]", i == 0 ? "STRIP" : "ENRICH");
    }
    ColumnHost h(d);
    EXPECT_EQ(h.column->ratings().size(), c.made);
    EXPECT_EQ(h.column->embeddedTypeRatings.size(), c.made);
    EXPECT_EQ(h.column->ratingTarget.size(), c.made);
    if (c.made == 2) {
      // The targets run against the creation order of the sections, STRIP first and ENRICH second,
      // so a rating matched to a section by position instead of by its ratingTarget entry would
      // fail. The addresses are compared, which proves that the target is this column's own
      // section.
      EXPECT_EQ(h.column->ratings()[0]->target(), &h.column->at("STRIP"));
      EXPECT_EQ(h.column->ratings()[1]->target(), &h.column->at("ENRICH"));
      EXPECT_EQ(h.column->ratings()[1]->tag(), "ratings[1]");
    }
  }
}

TEST_F(ColumnTest, ARestoredColumnKeepsItsLimitsAndRatingTargets) {
  Defaults d = columnSettings(4, 2);
  d.setInteger("nRatings", 1);
  d.setString("embeddedTypeRatings[0]", "RatingColumnTraySieve");
  d.setString("ratingTarget[0]", "STRIP");
  ColumnHost h(d);
  // Setup must come before the insert: it creates the copies of the cut streams, and the stored
  // column has to contain them.
  h.host->setup();
  RecordingStore store;
  store.firstFreeId = 100;
  const int id = h.column->insert(store);
  // These settings deliberately contradict the stored ones: ENRICH here against STRIP in the
  // store. The checks below expect STRIP, so stored values win over the settings passed at
  // restoring.
  Defaults other = columnSettings(4, 2);
  other.setString("ratingTarget[0]", "ENRICH");
  std::unique_ptr<Node> node = NodeFactory::create("Column", other, id, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<Column&>(*node);
  EXPECT_EQ(restored.I("maxNIn"), 2);
  EXPECT_EQ(restored.I("maxNOut"), 6);
  EXPECT_EQ(restored.S("ratingTarget[0]"), "STRIP");
  ASSERT_EQ(restored.ratings().size(), 1u);
  EXPECT_EQ(restored.ratings()[0]->target(), &restored.at("STRIP"));
  // The restored column is not set up in this test, and construction alone makes no such copy, so
  // ELbis can only have come from the store.
  EXPECT_TRUE(restored.hasChild("ELbis"));
}

TEST_F(ColumnTest, SetupCutsSpecifiesAndFlags) {
  ColumnHost h(columnSettings(10, 4));
  Column& col = *h.column;
  h.host->setup();
  std::vector<std::string> cuts;
  for (const auto& [tag, pair] : col.cuts())
    cuts.push_back(tag);
  // Three streams are torn to break the recycles. The comparison is ordered, so it also depends on
  // the order in which cuts() is traversed.
  EXPECT_EQ(cuts, (std::vector<std::string>{"BV", "EL", "R"}));
  for (const char* copy : {"ELbis", "BVbis", "Rbis"})
    EXPECT_TRUE(col.hasChild(copy)) << copy;
  EXPECT_EQ(col.S("COND.option"), "PA");
  EXPECT_EQ(col.Q("COND.alfa").value(), 0.0);
  EXPECT_TRUE(col.Q("COND.alfa").input());
  EXPECT_EQ(col.S("FFLASH.option"), "PH");
  EXPECT_TRUE(col.Q("FFLASH.duty").input());
  EXPECT_TRUE(col.Q("REB.deltaP").input());
  EXPECT_EQ(col.maxRelativeStepChange(), 0.1);
  for (const char* section : {"ENRICH", "STRIP"})
    EXPECT_EQ(dynamic_cast<SequentialAssembly&>(col.at(section)).maxRelativeStepChange(), 0.1);
  // Index 11 is the last of the 12 elements that a 10-stage column has, so the marking as output
  // must reach the end of the profile.
  EXPECT_TRUE(col.T[11].output());
  EXPECT_TRUE(col.BRs.output());

  // The condenser side offers Q1, DF and RR, the reboiler side QN, BR and BF. The option chosen on
  // each side becomes an input and the other four become outputs: DF with QN leaves Q1, RR, BR and
  // BF. The reboiler runs with option DH when its duty QN is given and with DA in the two other
  // cases.
  struct Case {
    const char* condenser;
    const char* reboiler;
    const char* input1;
    const char* input2;
    const char* rebOption;
    std::vector<std::string> outputs;
  };
  // clang-format off
  const Case cases[] = {
      {.condenser = "DF", .reboiler = "QN", .input1 = "DF", .input2 = "QN", .rebOption = "DH", .outputs = {"Q1", "RR", "BR", "BF"}},
      {.condenser = "RR", .reboiler = "BR", .input1 = "RR", .input2 = "BR", .rebOption = "DA", .outputs = {"Q1", "DF", "QN", "BF"}},
      {.condenser = "Q1", .reboiler = "BF", .input1 = "Q1", .input2 = "BF", .rebOption = "DA", .outputs = {"RR", "DF", "QN", "BR"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condenser);
    ColumnHost g(columnSettings(4, 2));
    // The options are set between construction and setup, because setup is the step that turns
    // them into inputs, outputs and the reboiler's own option.
    g.column->condenserOption = std::string(c.condenser);
    g.column->reboilerOption = std::string(c.reboiler);
    g.host->setup();
    EXPECT_TRUE(g.column->Q(c.input1).input());
    EXPECT_TRUE(g.column->Q(c.input2).input());
    EXPECT_EQ(g.column->S("REB.option"), c.rebOption);
    for (const std::string& output : c.outputs)
      EXPECT_TRUE(g.column->Q(output).output()) << output;
    EXPECT_TRUE(g.column->BRs.output());
  }
  ColumnHost g(columnSettings(4, 2));
  g.column->condenserOption = std::string("X");
  try {
    // Called on the column directly and not through the host, with the reboiler option left at its
    // default, so the condenser option is the only cause of the error.
    g.column->setup();
    FAIL() << "no error";
  } catch (const ErrorBrowsing& e) {
    EXPECT_THAT(e.message(), HasSubstr("Model browsing error: Unsupported option X for String "
                                       "condenserOption in model COL of type Column"));
    EXPECT_THAT(e.message(), HasSubstr("Column::setup"));
  }
}

// The CMO right-hand sides as the assignments hold them.
TEST_F(ColumnTest, CmoAssignmentsFollowTheTableInOrder) {
  // First row traced: with alfa = beta = 0 and RR = BR = 2 the denominator is 2 + 2 + 1 = 5. Ve =
  // (2 * 2 + 2) / 5 = 1.2, Le = 4 / 5 = 0.8, Ls = 9 / 5 = 1.8, BF = 3 / 5 = 0.6, DF = 2 / 5 = 0.4
  // and gamma = 2 / 3. The flows are per mole of feed. A new row needs all seven results worked
  // out this way.
  struct Case {
    double alfa, beta, RR, BR;
    double Ve, Le, Vs, Ls, BF, DF, gamma;
  };
  // clang-format off
  const Case cases[] = {
      {.alfa = 0.0, .beta = 0.0, .RR = 2, .BR = 2, .Ve = 1.2,  .Le = 0.8,  .Vs = 1.2,  .Ls = 1.8,  .BF = 0.6,  .DF = 0.4,  .gamma = 2.0 / 3.0},
      {.alfa = 1.0, .beta = 0.0, .RR = 2, .BR = 2, .Ve = 1.8,  .Le = 1.2,  .Vs = 0.8,  .Ls = 1.2,  .BF = 0.4,  .DF = 0.6,  .gamma = 2.0 / 3.0},
      {.alfa = 0.5, .beta = 0.2, .RR = 1, .BR = 3, .Ve = 1.16, .Le = 0.58, .Vs = 0.66, .Ls = 1.08, .BF = 0.42, .DF = 0.58, .gamma = 0.5},
  };
  // clang-format on
  const std::vector<std::pair<std::string, std::string>> labels{
      {"vapor fraction in feed", "Q(\"FFLASH.alfa\")"},
      {"solid1 fraction in feed",
       "my_cast<FlashBase *>(&at(\"F\"), "
       "CURRENT_FUNCTION)->Fraction(Vurex::Utility::PhaseIndex::solid1)"},
      {"Ratio of Vapor in Enrichment section according to CMO hypothesis to feed",
       "(alfa * (RR + One) + (One - beta) * BR * RR + (One - beta) * BR) / (RR + BR + One)"},
      {"Ratio of Liquid in Enrichment section according to CMO hypothesis to feed",
       "((One - beta) * BR * RR + alfa * RR) / (RR + BR + One)"},
      {"Ratio of Vapor in Stripping section according to CMO hypothesis to feed",
       "-((beta - One) * BR * RR + (beta - One) * BR + alfa * BR) / (RR + BR + One)"},
      {"Ratio of Liquid in Stripping section according to CMO hypothesis to feedStage",
       "-(((beta - One) * BR - One) * RR + alfa * (BR + One) - BR - One) / (RR + BR + One)"},
      {"Molar bottoms to feed ratio", "-(-RR - beta * BR + alfa - One) / (RR + BR + One)"},
      {"Molar distillate to feed ratio", "((One - beta) * BR + alfa) / (RR + BR + One)"},
      {"condensate split fraction", "RR / (One + RR)"},
      {"reboiler vapor fraction", "Vs / Ls"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alfa " << c.alfa << " beta " << c.beta);
    ColumnHost h(columnSettings(4, 2));
    Column& col = *h.column;
    h.host->setup();
    feed(h.inner("F"), equimolar, 1.0, 350.0, 101325.0);
    // The assembly evaluates the right-hand sides from the values the column holds at that moment
    // and does not carry the assignments out in sequence. The flash fraction and the column's own
    // alfa must therefore both be set by hand.
    col.Q("FFLASH.alfa") = Value(c.alfa);
    col.alfa = Value(c.alfa);
    col.beta = Value(c.beta);
    col.RR = Value(c.RR);
    col.BR = Value(c.BR);
    auto position = col.firstAssignment();
    col.makeSequentialAssembly(position);
    // With two components this is 3 * (2 + 2) + 10 = 22. The ten CMO assignments are the last
    // ones, which is why everything before them is erased from the list below.
    const std::size_t count = col.assignments().size();
    // The cut assignments of the three torn streams come first.
    ASSERT_EQ(count, 3 * (2 + NCOMPONENTS) + 10);
    // Plain pointers into the column's assignments. They are read again after the second assembly,
    // which works only because that assembly updates the existing objects instead of replacing
    // them.
    std::vector<const Assignment*> cmo;
    for (const auto& a : col.assignments())
      cmo.push_back(a.get());
    cmo.erase(cmo.begin(), cmo.end() - 10);
    for (std::size_t k = 0; k < 10; ++k) {
      EXPECT_EQ(cmo[k]->tag, labels[k].first);
      EXPECT_EQ(cmo[k]->expression, labels[k].second);
    }
    // The second entry is the solid fraction of the feed, which is 0 here even in the row with
    // beta = 0.2, since that beta was written into the column by hand. The tenth assignment,
    // delta, is left out because Vs and Ls have no values from this test yet.
    const double expected[] = {c.alfa, 0.0, c.Ve, c.Le, c.Vs, c.Ls, c.BF, c.DF, c.gamma};
    for (std::size_t k = 0; k < 9; ++k)
      EXPECT_NEAR(cmo[k]->RHS.value(), expected[k], 1e-12) << labels[k].first;
    EXPECT_NEAR(c.DF + c.BF, 1.0, 1e-12);
    // Mole balances between the entries: Ve - Le leaves as distillate, Ls - Vs leaves as bottoms,
    // and the two add up to the feed. In the third row 1.16 - 0.58 = 0.58 and 1.08 - 0.66 = 0.42.
    EXPECT_NEAR(cmo[2]->RHS.value() - cmo[3]->RHS.value(), cmo[7]->RHS.value(), 1e-12);
    EXPECT_NEAR(cmo[5]->RHS.value() - cmo[4]->RHS.value(), cmo[6]->RHS.value(), 1e-12);
    EXPECT_NEAR(cmo[6]->RHS.value() + cmo[7]->RHS.value(), 1.0, 1e-12);
    // delta from the current Vs and Ls; a later call renews in place.
    col.Vs = Value(c.Vs);
    col.Ls = Value(c.Ls);
    position = col.firstAssignment();
    col.makeSequentialAssembly(position);
    EXPECT_EQ(col.assignments().size(), count);
    EXPECT_NEAR(cmo[9]->RHS.value(), c.Vs / c.Ls, 1e-12);
    // Having been given a value by hand does not leave alfa an input, because an assignment
    // computes it.
    EXPECT_FALSE(col.alfa.input());
    EXPECT_TRUE(col.delta.output());
  }
}

// Shares one prepared column among the tests that work on it directly. The tests that vary
// settings or feed build their own hosts and leave this one alone. The drops give 0.9 bar over
// nine gaps, so neighbouring stages differ by 0.1 bar.
class ColumnPreTest : public ColumnTest {
 protected:
  // A 10-stage column, feed stage 4, set up, its feed F inside.
  void SetUp() override {
    // Must come first, since it installs the two-component list on which the column is then built.
    ColumnTest::SetUp();
    h = std::make_unique<ColumnHost>(columnSettings(10, 4));
    col = h->column;
    h->host->setup();
    col->P1 = Value(1.0, "bar");
    col->consenserDeltaP = Value(0.1, "bar");
    col->columnDeltaP = Value(0.9, "bar");
  }
  // Stage i counts from 0 within its section, not from the top of the column.
  double stageQ(const char* section, int i, const char* q) {
    return col->at(std::string(section) + ":S", i).Q(q).value();
  }
  // Owns the host and with it the column, so col is valid only as long as h is.
  std::unique_ptr<ColumnHost> h;
  Column* col = nullptr;
};

TEST_F(ColumnPreTest, PressuresAndStageSetPoints) {
  col->incrementCalculations(); // no first pass
  // Flows set by hand, which pre must turn into set-points. A stage's vapour fraction is V / (V +
  // L): 1.2 / (1.2 + 0.8) = 0.6 in the enrichment section and 1.2 / (1.2 + 1.8) = 0.4 in the
  // stripping section. The splitter takes gamma and the reboiler delta.
  col->Ve = Value(1.2);
  col->Le = Value(0.8);
  col->Vs = Value(1.2);
  col->Ls = Value(1.8);
  col->gamma = Value(2.0 / 3.0);
  col->delta = Value(0.5);
  col->pre(1, 0);
  EXPECT_NEAR(col->Q("COND.P").value(), 1e5, 1e-6);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(stageQ("ENRICH", i, "P"), 1.1e5 + i * 1e4, 1e-6);
    EXPECT_EQ(col->at("ENRICH:S", i).S("option"), "PA");
    EXPECT_NEAR(stageQ("ENRICH", i, "alfa"), 0.6, 1e-12);
  }
  for (int i = 0; i < 6; ++i) {
    // Stripping stage 0 is stage 4 of the column, so it starts at 1.1e5 + 4 * 1e4 = 1.5e5 Pa,
    // which is also the pressure of the feed flash.
    EXPECT_NEAR(stageQ("STRIP", i, "P"), 1.5e5 + i * 1e4, 1e-6);
    EXPECT_NEAR(stageQ("STRIP", i, "alfa"), 0.4, 1e-12);
  }
  EXPECT_NEAR(col->Q("FFLASH.P").value(), 1.5e5, 1e-6);
  EXPECT_NEAR(col->Q("SPLIT.outSplit[0]").value(), 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(col->Q("REB.alfa").value(), 0.5, 1e-12);
  EXPECT_TRUE(col->errors().empty());

  // With 3 as the first argument the stages change from a given vapour fraction to a heat balance
  // with zero duty. The column's own flows stay as they were set.
  col->pre(3, 0);
  for (const char* section : {"ENRICH", "STRIP"}) {
    EXPECT_EQ(col->at(std::string(section) + ":S", 0).S("option"), "PH");
    EXPECT_EQ(stageQ(section, 0, "duty"), 0.0);
  }
  EXPECT_EQ(col->Ve.value(), 1.2);

  col->reboilerOption = std::string("QN");
  col->QN = Value(-5000.0, "W");
  col->condenserOption = std::string("Q1");
  col->pre(3, 0);
  EXPECT_EQ(col->Q("REB.duty").value(), -5000.0);
  col->reboilerOption = std::string("BF");
  col->pre(3, 0);
  // The messages pile up over the calls, as pre does not clear them. The call with QN adds only
  // the condenser message; the call with BF adds the condenser message again and then the reboiler
  // one.
  EXPECT_EQ(col->errors(), (std::vector<std::string>{"condenserOption Q1 not supported",
                                                     "condenserOption Q1 not supported",
                                                     "reboilerOption BF not supported"}));
}

// Stage k of the column lies at P1 + consenserDeltaP + k columnDeltaP / 9,
// the feed flash at the first stripping stage; the first pass starts the
// reflux at the top stage's pressure and the boil-up at the bottom one's.
TEST_F(ColumnPreTest, PressureProfileFromTheDrops) {
  struct Case {
    const char* name;
    double columnDrop; // Pa
    // Must agree with columnDrop: ten stages have nine gaps, so 0.9e5 / 9 = 1e4.
    double step;       // Pa between neighbouring stages
  };
  // clang-format off
  const Case cases[] = {
      {.name = "0.9 bar over the column", .columnDrop = 0.9e5, .step = 1e4},
      {.name = "no drop over the column", .columnDrop = 0.0,   .step = 0.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnHost g(columnSettings(10, 4));
    Column& column = *g.column;
    g.host->setup();
    column.P1 = Value(1.0, "bar");
    column.consenserDeltaP = Value(0.1, "bar");
    column.columnDeltaP = Value(c.columnDrop, "Pa");
    // A feed 10 K below its bubble point is all liquid, so the first pass starts from a vapour
    // fraction of 0.
    feed(g.inner("F"), equimolar, 1.0, bubbleTemperature(equimolar, 1.1e5) - 10.0, 1.1e5);
    column.pre(1, 0);
    EXPECT_NEAR(column.Q("COND.P").value(), 1e5, 1e-6);
    for (int k = 0; k < 10; ++k) {
      // Maps the column-wide stage number to a section: 0 to 3 are in ENRICH, and 4 to 9 become 0
      // to 5 in STRIP.
      const char* section = k < 4 ? "ENRICH:S" : "STRIP:S";
      EXPECT_NEAR(column.at(section, k < 4 ? k : k - 4).Q("P").value(), 1.1e5 + k * c.step, 1e-6)
          << "stage " << k;
    }
    EXPECT_NEAR(column.Q("FFLASH.P").value(), 1.1e5 + 4 * c.step, 1e-6);
    EXPECT_NEAR(g.inner("Rbis").pressure.value(), 1.1e5, 1e-6);
    EXPECT_NEAR(g.inner("BVbis").pressure.value(), 1.1e5 + c.columnDrop, 1e-6);
    EXPECT_TRUE(column.errors().empty()) << ::testing::PrintToString(column.errors());
  }
}

// The bounds of the feed flash's pseudo vapour fractions as the first pass
// traces them: [min(delta, DF) - 1 - beta] over the enrichment stages and
// [0 - min(max(delta, DF), 0.99)] over the stripping stages. Without solids
// delta is BR / (BR + 1); it equals DF at RR = alfa (BR + 1) / BR.
TEST_F(ColumnPreTest, PseudoVapourFractionBounds) {
  // The last case reaches the cap: delta = 200 / 201 = 0.995 lies above 0.99, so max2 is 0.99,
  // while DF = 200 / 203 = 0.985 is the smaller value and gives min. In the two-phase case DF = (2
  // + 0.5) / 3.75 = 2 / 3, equal to delta. The upper bound max is 1 - beta, and beta is 0 without
  // solids.
  struct Case {
    const char* name;
    double alfa, RR, BR;
    double min, max, max2;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "liquid feed",                    .alfa = 0.0, .RR = 2.0,  .BR = 2.0,   .min = 0.4,            .max = 1.0, .max2 = 2.0 / 3.0},
      {.name = "delta equal to DF",              .alfa = 0.0, .RR = 0.0,  .BR = 2.0,   .min = 2.0 / 3.0,      .max = 1.0, .max2 = 2.0 / 3.0},
      {.name = "two-phase feed, delta equal DF", .alfa = 0.5, .RR = 0.75, .BR = 2.0,   .min = 2.0 / 3.0,      .max = 1.0, .max2 = 2.0 / 3.0},
      {.name = "boil-up above the cap",          .alfa = 0.0, .RR = 2.0,  .BR = 200.0, .min = 200.0 / 203.0,  .max = 1.0, .max2 = 0.99},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnHost g(columnSettings(10, 4));
    Column& column = *g.column;
    g.host->setup();
    column.P1 = Value(1.0, "bar");
    column.consenserDeltaP = Value(0.1, "bar");
    column.columnDeltaP = Value(0.9, "bar");
    column.RR = Value(c.RR);
    column.BR = Value(c.BR);
    // Evaluated at 1.5e5 Pa, the pressure of the feed flash in this column, so that the flash
    // finds the wanted fraction. The search for a two-phase temperature feeds the stream at every
    // trial, so the final state has to be set afterwards.
    const double T = c.alfa == 0.0
                         ? bubbleTemperature(equimolar, 1.5e5) - 10.0
                         : temperatureAtVapourFraction(g.inner("F"), equimolar, 1.5e5, c.alfa);
    feed(g.inner("F"), equimolar, 1.0, T, 1.5e5);
    // The bounds are read from the printed trace, so the verbosity is raised for this one call and
    // set to 2 after it.
    globalVerbosity = 4;
    const std::string out = printed([&] { column.pre(1, 0); });
    globalVerbosity = 2;
    std::vector<std::pair<double, double>> bounds;
    const std::string head = "pseudoVaporFraction = [";
    // Collects one pair for each match. The separator is searched with its blanks, so a minus sign
    // inside a number is not taken for it, and stod stops at the closing bracket by itself.
    for (std::size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
      const std::size_t first = at + head.size();
      const std::size_t dash = out.find(" - ", first);
      bounds.emplace_back(std::stod(out.substr(first, dash - first)),
                          std::stod(out.substr(dash + 3)));
    }
    // One pair for each section, enrichment first. The check must stop the test, because the lines
    // below index both entries.
    ASSERT_EQ(bounds.size(), 2u) << out;
    // The trace prints six significant digits.
    EXPECT_NEAR(bounds[0].first, c.min, 1e-6);
    EXPECT_NEAR(bounds[0].second, c.max, 1e-6);
    EXPECT_EQ(bounds[1].first, 0.0);
    EXPECT_NEAR(bounds[1].second, c.max2, 1e-6);
    EXPECT_NEAR(column.delta.value(), c.BR / (c.BR + 1.0), 1e-12);
    EXPECT_TRUE(column.errors().empty()) << ::testing::PrintToString(column.errors());
  }
}

// The first sequential pass of a pristine column seeds the sections' feeds
// from the CMO flows of the flashed feed (Le = 1.0 at alfa 0.5, RR 2, BR 2),
// and the torn streams from the flows that balance the stages' heat: for
// the water-like components, whose latent heat changes little over the
// column's span of boiling points, within 5 % of the CMO flows, which leave
// out the vapour a feed 10 K below its bubble point condenses on its stage.
TEST_F(ColumnPreTest, TheFirstPassSeedsTheTornStreams) {
  // Le does not depend on the number of stages, so the one-stage case expects the same 0.8 as the
  // ten-stage liquid feed.
  struct Case {
    const char* name;
    int stages, feedStage;
    double alfa; // of the feed flashed at 1.5 bar
    double Le;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "liquid feed",       .stages = 10, .feedStage = 4, .alfa = 0.0, .Le = 0.8},
      {.name = "two-phase feed",    .stages = 10, .feedStage = 4, .alfa = 0.5, .Le = 1.0},
      {.name = "one stage each",    .stages = 2,  .feedStage = 1, .alfa = 0.0, .Le = 0.8},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnHost g(columnSettings(c.stages, c.feedStage));
    Column& column = *g.column;
    g.host->setup();
    column.P1 = Value(1.0, "bar");
    column.consenserDeltaP = Value(0.1, "bar");
    column.columnDeltaP = Value(0.9, "bar");
    const double T = c.alfa == 0.0
                         ? bubbleTemperature(equimolar, 1.5e5) - 10.0
                         : temperatureAtVapourFraction(g.inner("F"), equimolar, 1.5e5, c.alfa);
    feed(g.inner("F"), equimolar, 1.0, T, 1.5e5);
    // Read before pre runs, as the reference for all flows below: the CMO values are ratios to the
    // feed.
    const double ndotF = ndotOf(g.inner("F"));
    column.pre(1, 0);
    EXPECT_NEAR(column.alfa.value(), c.alfa, 1e-6);
    EXPECT_NEAR(column.Le.value(), c.Le, 1e-5);
    // The section feeds are set directly from the CMO ratios and must match almost exactly. The
    // torn streams below come from heat balances and get the wider tolerance.
    EXPECT_NEAR(ndotOf(g.inner("EF")), ndotF * column.Ve.value(), 1e-12);
    EXPECT_NEAR(ndotOf(g.inner("SF")), ndotF * column.Ls.value(), 1e-12);
    // The tolerance is relative, 5 % of the CMO flow, so it needs a positive reference flow.
    const auto expectNearCmo = [](double seeded, double cmo) {
      EXPECT_NEAR(seeded, cmo, 5e-2 * cmo);
    };
    expectNearCmo(ndotOf(g.inner("ELbis")), ndotF * column.Le.value());
    expectNearCmo(ndotOf(g.inner("Rbis")), ndotF * column.Le.value());
    EXPECT_NEAR(g.inner("Rbis").pressure.value(), 1.1e5, 1e-6);
    expectNearCmo(ndotOf(g.inner("BVbis")), ndotF * column.Vs.value());
    EXPECT_NEAR(g.inner("BVbis").pressure.value(), 2.0e5, 1e-6);
    // After the first pass the feed flash must stand as setup left it, with option PH and the duty
    // as an input.
    EXPECT_EQ(column.S("FFLASH.option"), "PH");
    EXPECT_TRUE(column.Q("FFLASH.duty").input());
    EXPECT_EQ(column.at("ENRICH").I("nCalculations"), 1);
    EXPECT_EQ(column.at("STRIP").I("nCalculations"), 1);
    auto& enrich = dynamic_cast<MultiStage&>(column.at("ENRICH"));
    // Compares the vapour passing between the enrichment stages, at each cut inside the section,
    // with Ve. A section of one stage has no such cut, so the loop does not run in the last case.
    for (int i = 1; i < c.feedStage; ++i)
      expectNearCmo(ndotOf(streamOf(enrich, enrich.cutname(0, i))), ndotF * column.Ve.value());
    EXPECT_TRUE(column.errors().empty()) << ::testing::PrintToString(column.errors());
  }
}

// The next assembly resets a unit whose calculation failed: the reboiler and
// the liquid it takes restart from 500 K.
TEST_F(ColumnPreTest, FailedUnitsAreSetPristineByTheNextAssembly) {
  // One unit sits directly in the column and the other inside a section, so the reset has to reach
  // nested units too.
  auto& reboiler = dynamic_cast<Model&>(col->at("REB"));
  auto& stage = dynamic_cast<Model&>(col->at("STRIP:S[2]"));
  for (Model* m : {&reboiler, &stage}) {
    // Counting a calculation first takes the unit out of its pristine state; otherwise the checks
    // below could pass without any reset.
    m->incrementCalculations();
    m->addError("failed");
  }
  auto position = col->firstAssignment();
  col->makeSequentialAssembly(position);
  EXPECT_TRUE(reboiler.isPristine());
  EXPECT_TRUE(stage.isPristine());
  EXPECT_EQ(col->Q("REB.T").value(), 500.0);
  // SL is the stream from the stripping section into the reboiler, so its temperature shows that
  // the reset covers the inlet as well as the unit.
  EXPECT_EQ(col->Q("SL.T").value(), 500.0);
}

} // namespace

} // namespace columntest

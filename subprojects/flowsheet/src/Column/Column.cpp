// The distillation column: its items, units, streams, ratings and setup.

#include "vurex/flowsheet/Column.h"

#include <climits>
#include <string>

#include "vurex/flowsheet/ColumnSection.h"
#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/flowsheet/RatingColumn.h"
#include "vurex/persistency/Cast.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// A section's settings: the column's, with its stage count, the flash units
// as stages, the column's liquid type for the falling and vapour for the
// rising streams, replacing what the column's own settings carry.
Defaults sectionSettings(const Defaults& defaults, const std::string& tag,
                         const std::string& description, int stageCount, const std::string& flash) {
  Defaults settings = defaults.forChild(tag, description);
  settings.replaceInteger("nStage", stageCount)
      .replaceString("typeT", flash)
      .replaceString("typeU", defaults.getString("typeW"))
      .replaceString("typeV", "StreamVapor");
  return settings;
}
} // namespace

// The settings come first because they size the profiles and sections. After that the items and
// children are either restored from the store or created from the defaults, and the ratings come
// last because they look up sections that must exist by then.
Column::Column(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      FlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "Column::Column";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id << " and options = " << defaults);
  withCallerTrail(self, [&] {
    maxNIn = 1;
    maxNOut = 3;
    inletRequired(0);
    readSettings_(defaults, id, store);
    // The flash units follow the creation setting verbatim: without it the
    // type names nothing and the creation fails in the node factory.
    const std::string flash = "FlashDegasser<" + defaults.getString("typeU") + ">";
    boundRatios_();
    addProfilesAndRatingItems_();

    if (store != nullptr) {
      // The items registered after the flowsheet part, and the stored
      // connection limits, come back from the store; so do the children.
      readOptions(store);
    } else {
      // Read before addRatings_, which resolves these tags to sections.
      for (int i = 0; i < nRatings.value(); ++i)
        ratingTarget[static_cast<std::size_t>(i)] =
            defaults.getString("ratingTarget[" + std::to_string(i) + "]");
      addUnits_(defaults, flash);
      addStreams_(defaults);
    }

    registerSynonym("feed", "in1");
    registerSynonym("vdistillate", "out1");
    registerSynonym("ldistillate", "out2");
    registerSynonym("bottom", "out3");
    addRatings_(defaults, store);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Reads the counts and stream types that the rest of the construction depends on. stages has to
// come before feedStage, whose upper limit it is.
void Column::readSettings_(Defaults& defaults, int id, Persistency* store) {
  stages = retrieveInteger(defaults, id, store, "stages", 1, INT_MAX, -1);
  feedStage = retrieveInteger(defaults, id, store, "feedStage", 0, stages.value(), -1);
  // Derived on creation and on restoring alike, so it follows the two stored counts. With 20
  // stages and feedStage 8 the enrichment section has 8 stages and the stripping section 12.
  strippingStages_ = stages.value() - feedStage.value();
  nRatings = retrieveInteger(defaults, id, store, "nRatings", -1, INT_MAX, 0);
  typeU = retrieveString(defaults, id, store, typeU.tag(), typeU.value());
  typeW = retrieveString(defaults, id, store, typeW.tag(), typeW.value());
}

// A ratio is bounded only under the option that makes it an input; under the others it is a
// result. The conditions read the option when they are called, so a later change of option is
// respected.
void Column::boundRatios_() {
  // The flow estimates divide by RR + BR + 1 and take RR / (1 + RR) as the
  // reflux share: a given ratio must be above 0.
  boundInput(RR, InputBounds::Range::positive, [this] { return condenserOption.value() == "RR"; });
  boundInput(BR, InputBounds::Range::positive, [this] { return reboilerOption.value() == "BR"; });
  // A product's share of the feed, where given.
  boundInput(DF, InputBounds::Range::fraction, [this] { return condenserOption.value() == "DF"; });
  boundInput(BF, InputBounds::Range::fraction, [this] { return reboilerOption.value() == "BF"; });
  boundInput(P1, InputBounds::Range::positive);
}

void Column::addProfilesAndRatingItems_() {
  // Entry 0 is the condenser, 1 to stages are the trays from the top down, and the last entry is
  // the reboiler. With 20 stages the profiles have 22 entries, 0 to 21; post() fills them by this
  // numbering.
  const int profile = stages.value() + 2;
  addQuantities(T, "T", "Temperature profile", profile, Value(298.15, "K"));
  addQuantities(V, "V", "Vapor flow profile", profile, Value(0.0, "kmol/s"));
  addQuantities(L, "L", "Liquid flow profile", profile, Value(0.0, "kmol/s"));
  const int n = nRatings.value();
  addStrings(embeddedTypeRatings, "embeddedTypeRatings", "type of the embedded rating", n, " ");
  addStrings(ratingTarget, "ratingTarget", "Target of each RatingColumn subobject", n, "");
}

// Creates the units under the tags by which addStreams_, setup() and the calculation find them, so
// renaming a tag means changing those places too.
void Column::addUnits_(const Defaults& defaults, const std::string& flash) {
  VUREX_TRACE(verbosity_, 3, "Column::Column", "Define unit operations");
  addUnit(FlowsheetTypeNames::columnSection,
          sectionSettings(defaults, "ENRICH", "Enrichment section", feedStage.value(), flash));
  addUnit(FlowsheetTypeNames::columnSection,
          sectionSettings(defaults, "STRIP", "Stripping section", strippingStages_, flash));
  addUnit(flash, defaults.forChild("FFLASH", "Feed Flash"));
  addUnit(flash, defaults.forChild("REB", "Reboiler"));
  addUnit(flash, defaults.forChild("COND", "Partial Condenser"));
  addUnit("Divider", defaults.forChild("SPLIT", "Condensate split"));
  addUnit("Mixer", defaults.forChild("M1", "Vapor feed Mixer"));
  addUnit("Mixer", defaults.forChild("M2", "Liquid feed Mixer"));
}

// Connects the units by tag and port, so they must have been added already. On the flashes and
// sections out1 is the vapour and out2 the liquid; a section takes vapour from below at in1 and
// liquid from above at in2.
void Column::addStreams_(const Defaults& defaults) {
  constexpr const char* self = "Column::Column";
  VUREX_TRACE(verbosity_, 3, self, "Define stream objects and connect");
  const std::string vapour = "StreamVapor";
  const std::string liquid = typeW.value();
  // clang-format off
  addStream(vapour, defaults.forChild("FV", "Vapor Feed"), "FFLASH", "out1", "M1", "in2");
  addStream(liquid, defaults.forChild("FL", "Liquid Feed"), "FFLASH", "out2", "M2", "in1");
  addStream(liquid, defaults.forChild("DL", "Liquid Condensate"), "COND", "out2", "SPLIT", "in");
  addStream(vapour, defaults.forChild("EV", "Vapor from Enrichment Section"), "ENRICH", "out1", "COND", "in1");
  addStream(liquid, defaults.forChild("EL", "Liquid from Enrichment Section"), "ENRICH", "out2", "M2", "in2");
  // M1 joins the feed's vapour with the vapour rising from the stripping section, and M2 does the
  // same for the liquids going down. The feed therefore enters between the sections, not on a
  // stage of its own.
  addStream(vapour, defaults.forChild("EF", "Vapor Feed to Enrichment Section"), "M1", "out", "ENRICH", "in1");
  addStream(liquid, defaults.forChild("R", "Reflux Liquid Feed to Enrichment Section"), "SPLIT", "out1", "ENRICH", "in2");
  addStream(vapour, defaults.forChild("SV", "Vapor from Stripping Section"), "STRIP", "out1", "M1", "in1");
  addStream(liquid, defaults.forChild("SL", "Liquid from Stripping Section"), "STRIP", "out2", "REB", "in1");
  addStream(liquid, defaults.forChild("SF", "Liquid Feed to Stripping Section"), "M2", "out", "STRIP", "in2");
  addStream(vapour, defaults.forChild("BV", "Boilup Vapor Feed to Stripping Section"), "REB", "out1", "STRIP", "in1");
  VUREX_TRACE(verbosity_, 4, self, "Setting input streams");
  addStream(typeU.value(), defaults.forChild("F", "Feed"), "source", "out", "FFLASH", "in");
  VUREX_TRACE(verbosity_, 4, self, "Setting output streams");
  addStream(vapour, defaults.forChild("DV", "Vapor Distillate"), "COND", "out1", "sink", "in");
  addStream(liquid, defaults.forChild("D", "Liquid Distillate Product"), "SPLIT", "out2", "sink", "in");
  addStream(liquid, defaults.forChild("B", "Bottom Product"), "REB", "out2", "sink", "in");
  // clang-format on
}

// Creates or restores the ratings and ties each to the section that its ratingTarget names. Their
// bounded inputs are registered with the column as well.
void Column::addRatings_(const Defaults& defaults, Persistency* store) {
  constexpr const char* self = "Column::Column";
  const int n = nRatings.value();
  VUREX_TRACE(verbosity_, 4, self, "Now allocating " << n << " RatingColumn subobject");
  addSubObjects<RatingColumn*>(0, defaults, store, n, "embeddedTypeRatings", "RatingColumn",
                               "ratings", "embedded RatingColumn", ratings_);
  for (std::size_t i = 0; i < ratings_.size(); ++i) {
    ratings_[i]->setTarget(my_cast<ColumnSection*>(&at(ratingTarget[i].value()), self));
    boundPartInputs(ratings_[i]->boundedInputs());
  }
}

Column::~Column() {
  constexpr const char* self = "Column::~Column";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id());
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

const std::string& Column::type() const {
  return FlowsheetTypeNames::column;
}

// The distillates leave at the top and the bottoms below; the feed and other ports sit on the
// left.
VertexBase::Location Column::locationFromPort(const std::string& port) const {
  if (port == "out1" || port == "out2") return north;
  if (port == "out3") return south;
  return west;
}

// Fixes what the column's own equations presuppose of its units, chooses the torn streams and
// marks which quantities are inputs. The base setup runs first, so the settings made here come
// after it.
void Column::setup() {
  constexpr const char* self = "Column::setup";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self, "Calling flowsheet::setup to initialize any subflowsheet");
    FlowSheet::setup();

    setMaxRelativeStepChange(0.1);
    for (const char* section : {"STRIP", "ENRICH"})
      my_cast<SequentialAssembly*>(&at(section), self)->setMaxRelativeStepChange(0.1);

    // A vapour fraction of 0 makes this a total condenser: what the enrichment section sends up
    // leaves as liquid through DL to the splitter.
    S("COND.option") = "PA";
    Q("COND.alfa").set(0.0, "");
    // The feed flash neither takes up nor gives off heat. initializeFirstPass_ leaves this setting
    // temporarily for its sweep and restores it afterwards.
    S("FFLASH.option") = "PH";
    Q("FFLASH.duty").set(0.0, "W");
    // The reboiler works at the pressure of the lowest stage, which cmoCascadeFlows_ assumes as
    // well.
    Q("REB.deltaP").set(0.0, "Pa");

    VUREX_TRACE(verbosity_, 4, self, "Defining cut streams");
    // The cuts are made once, on the cyclic graph; a column set up again or
    // restored from the store only records them again.
    if (isDag()) {
      restoreCuts();
    } else {
      // These cuts open the column's three loops: EL the one through both sections and mixers, BV
      // the one between stripping section and reboiler, and R the one through condenser and
      // splitter. The calculation seeds their copies ELbis, BVbis and Rbis.
      for (const char* stream : {"EL", "BV", "R"})
        addCut(stream);
    }

    VUREX_TRACE(verbosity_, 4, self, "Making selected outputs visible in GUI");
    for (std::vector<Quantity>* profile : {&T, &V, &L})
      for (Quantity& q : *profile)
        q.setOutput();
    flagCondenserOption_();
    flagReboilerOption_();
    BRs.setOutput();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Makes the quantity named by the option an input and the other two outputs, so the three are not
// specified together. An unknown option throws.
void Column::flagCondenserOption_() {
  const std::string& condenser = condenserOption.value();
  if (condenser == "Q1") {
    Q1.setInput();
    RR.setOutput();
    DF.setOutput();
  } else if (condenser == "RR") {
    RR.setInput();
    Q1.setOutput();
    DF.setOutput();
  } else if (condenser == "DF") {
    DF.setInput();
    Q1.setOutput();
    RR.setOutput();
  } else {
    throw ErrorBrowsing("Column::setup", tag().c_str(), type().c_str(), "condenserOption",
                        condenser.c_str());
  }
}

// Works as flagCondenserOption_ does, and also picks the reboiler's flash option. That option has
// to agree with what setReboilerSetPoint_ writes: the duty for DH, the vapour fraction for DA.
void Column::flagReboilerOption_() {
  const std::string& reboiler = reboilerOption.value();
  if (reboiler == "QN") {
    QN.setInput();
    BR.setOutput();
    BF.setOutput();
    S("REB.option") = "DH";
  } else if (reboiler == "BR") {
    BR.setInput();
    QN.setOutput();
    BF.setOutput();
    S("REB.option") = "DA";
  } else if (reboiler == "BF") {
    BF.setInput();
    QN.setOutput();
    BR.setOutput();
    S("REB.option") = "DA";
  } else {
    throw ErrorBrowsing("Column::setup", tag().c_str(), type().c_str(), "reboilerOption",
                        reboiler.c_str());
  }
}

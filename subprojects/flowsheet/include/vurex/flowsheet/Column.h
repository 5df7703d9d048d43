#pragma once
// Column: a distillation column of fixed topology, built as a flowsheet.
//
//   F -> FFLASH (adiabatic feed flash) -> FV (vapour) -> M1, FL (liquid) -> M2
//   M1 -> EF -> ENRICH (enrichment section, feedStage stages) -> EV -> COND
//   COND (partial condenser) -> DV (vapour distillate), DL -> SPLIT
//   SPLIT -> R (reflux) -> ENRICH, D (liquid distillate)
//   ENRICH -> EL -> M2 -> SF -> STRIP (stripping section) -> SV -> M1
//   STRIP -> SL -> REB (reboiler) -> BV (boil-up) -> STRIP, B (bottoms)
//
// The liquid from the enrichment section "EL", the boil-up "BV" and the
// reflux "R" are torn by the first setup. The flows are estimated by the
// constant-molar-overflow ("CMO") relations, relative to the feed: Ve, Le
// (enrichment vapour and liquid), Vs, Ls (stripping), DF, BF (distillate and
// bottoms), with DF + BF = 1, Ve - Le = DF and Ls - Vs = BF. They are
// assignments of the column's sequential assembly, renewed after every pass
// and limited to 10 % steps; the first sequential pass of a column never
// calculated seeds every torn stream from them, sweeping the feed flash
// through pseudo vapour fractions, then sets each at the bubble-point
// profile of the CMO flows (BubblePointProfile.h) where that settles.
// Sequential passes run the stages at the CMO vapour fractions, the
// simultaneous solution adiabatic.
//
// Ports: "in1" (synonym "feed") F; "out1" ("vdistillate") DV, "out2"
// ("ldistillate") D, "out3" ("bottom") B. Duties are inlet minus outlet:
// the condenser's "Q1" is positive, the reboiler's "QN" negative.
//
// Settings read at creation: "stages" (at least 2) and "feedStage" (1 to
// stages - 1), both required; "typeU" (feed stream type, also naming the
// flash units "FlashDegasser<typeU>"), "typeW" (liquid streams); "nRatings"
// with "embeddedTypeRatings[i]" and "ratingTarget[i]" ("ENRICH" or "STRIP").

#include <string>
#include <utility>
#include <vector>

#include "vurex/flowsheet/BubblePointProfile.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"

class RatingColumn;

class Column : public FlowSheet {
 public:
  Column(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Column() override;

  // --- FlowSheet -----------------------------------------------------------------------
  const std::string& type() const override; // "Column"
  // Pressures and set-points of the units before every pass; in the
  // first sequential pass of a pristine column, the start of the torn streams.
  void pre(int solutionMode, unsigned level) override;
  // Duties, profiles, boil-up ratio, section properties and ratings.
  void post(int solutionMode, unsigned level) override;
  // The ten CMO assignments, then the reset of failed units.
  void makeUserEquations(AssignmentPosition& position) override;
  int sequential() const override { return 10; }
  // Near a nearly pure product or a pinch the Newton steps shrink below the
  // relative step tolerance well before the residuals are small.
  int roundOffRetries() const override { return 3; }
  // A trace component at a nearly pure end falls by a constant factor per
  // stage: linear in the logarithms of the flows, which Newton steps keep
  // positive.
  bool retriesWithLogarithmicFlows() const override { return true; }
  // A product pure to 1e-10 leaves traces in the torn streams, down the
  // stages of its section, that must close relative to themselves.
  bool closesTornFlowsRelatively() const override { return true; }
  // The flowsheet's calculation. A first one with reflux and boil-up ratios
  // starts from flows that balance the stages' heat (see
  // seedTornStreamsFromProfile_), as it does within a case; where that
  // fails, it is done again from the CMO flows. A calculation that ends
  // with errors leaves the column's own numbers and its products as they
  // were before it, as a unit's calculate does.
  void calculate(int level) override;
  // Cuts, set-points of condenser, feed flash and reboiler, the 10 %
  // step limit and the flags of the options.
  void setup() override;
  // The feed against the products, the condenser's duty leaving at its
  // temperature and the reboiler's entering at its own.
  void checkSecondLaw() override;
  // Q1 leaving at the top stage's temperature, QN at the bottom's.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;

  // --- VertexBase -----------------------------------------------------------------------
  // "out1", "out2" north, "out3" south, every other port west.
  Location locationFromPort(const std::string& port) const override;

  // The stages of the stripping section.
  int strippingStages() const { return strippingStages_; }
  const std::vector<RatingColumn*>& ratings() const { return ratings_; }

  // --- quantities, in the order of registration ----------------------------------------
  // condenser duty [W]
  Quantity VUREX_ITEM(Q1, "Condenser heat duty", 0.0, "W");
  // molar reflux ratio [-]
  Quantity VUREX_ITEM(RR, "Molar reflux ratio", 2.0, "");
  // distillate to feed [-]
  Quantity VUREX_ITEM(DF, "Molar distillate to feed ratio", 0.5, "");
  // condenser pressure [Pa]
  Quantity VUREX_ITEM(P1, "Condenser pressure", 101325.0, "Pa");
  // reboiler duty [W]
  Quantity VUREX_ITEM(QN, "Reboiler heat duty", 0.0, "W");
  // solids-free boil-up ratio [-]
  Quantity VUREX_ITEM(BR, "Solids-free molar boilup ratio", 2.0, "");
  // boil-up over bottoms [-]
  Quantity VUREX_ITEM(BRs, "Molar boilup ratio with solids", 2.0, "");
  // bottoms to feed [-]
  Quantity VUREX_ITEM(BF, "Molar bottoms to feed ratio", 0.5, "");
  // condenser pressure drop [Pa]
  Quantity VUREX_ITEM(consenserDeltaP, "Condenser pressure drop", 0.0, "Pa");
  // top to bottom stage [Pa]
  Quantity VUREX_ITEM(columnDeltaP, "Column pressure drop", 0.0, "Pa");
  // CMO enrichment vapour to feed [-]
  Quantity VUREX_ITEM(Ve,
                      "Ratio of Vapor in Enrichment section according to CMO hypothesis to feed",
                      0.5, "");
  // CMO enrichment liquid to feed [-]
  Quantity VUREX_ITEM(Le,
                      "Ratio of Liquid in Enrichment section according to CMO hypothesis to feed",
                      0.5, "");
  // CMO stripping vapour to feed [-]
  Quantity VUREX_ITEM(Vs, "Ratio of Vapor in Stripping section according to CMO hypothesis to feed",
                      0.5, "");
  // CMO stripping liquid to feed [-]
  Quantity VUREX_ITEM(Ls,
                      "Ratio of Liquid in Stripping section according to CMO hypothesis to feed",
                      0.5, "");
  // vapour fraction of the flashed feed [-]
  Quantity VUREX_ITEM(alfa, "vapor fraction in feed", 0.5, "");
  // solid1 fraction of the feed [-]
  Quantity VUREX_ITEM(beta, "solids1 fraction in feed", 0.5, "");
  // condensate share returned as reflux [-]
  Quantity VUREX_ITEM(gamma, "condensate split fraction", 0.5, "");
  // reboiler vapour fraction [-]
  Quantity VUREX_ITEM(delta, "reboiler vapor fraction", 0.5, "", Role::none, Sign::difference);

  // Profiles of stages + 2 elements: 0 the condenser, 1 ... stages the stages
  // from the top, stages + 1 the reboiler.
  std::vector<Quantity> T; // "T[k]" [K]
  std::vector<Quantity> V; // "V[k]" [kmol/s]
  std::vector<Quantity> L; // "L[k]" [kmol/s]

  // "Q1", "RR" or "DF"
  String VUREX_ITEM(condenserOption, "Column condenser calculation option", "RR");
  // "QN", "BR" or "BF"
  String VUREX_ITEM(reboilerOption, "Column reboiler calculation option", "BR");
  // feed stream type
  String VUREX_ITEM(typeU, "the type of the vapor and condensate stream", "StreamIdealLiquidVapor");
  // liquid stream type
  String VUREX_ITEM(typeW, "the type of the condensate stream", "StreamLiquid");
  Integer VUREX_ITEM(stages, "total number of stages", 0);
  // stages of the enrichment section
  Integer VUREX_ITEM(feedStage, "position of the feed stage", 0);
  std::vector<String> embeddedTypeRatings; // "embeddedTypeRatings[i]"
  Integer VUREX_ITEM(nRatings, "Number of RatingHeat subobjects", 0);
  std::vector<String> ratingTarget; // "ratingTarget[i]": "ENRICH" or "STRIP"

 protected:
  // Whether a first calculation may start from flows that balance the
  // stages' heat (true); otherwise from the CMO flows alone.
  virtual bool allowsHeatBalancedStart() const { return true; }

 private:
  // The steps of construction: the settings read at creation (or from the
  // store); the bounds of the given ratios and shares; the profiles and
  // the ratings' items; the units and the streams joining them, for a
  // column not read from the store; the ratings on their sections.
  void readSettings_(Defaults& defaults, int id, Persistency* store);
  void boundRatios_();
  void addProfilesAndRatingItems_();
  void addUnits_(const Defaults& defaults, const std::string& flash);
  void addStreams_(const Defaults& defaults);
  void addRatings_(const Defaults& defaults, Persistency* store);
  // The steps of setup(): the given one of Q1, RR and DF (condenser) or of
  // QN, BR and BF (reboiler, with its option) an input, the others
  // outputs; an unknown option refused.
  void flagCondenserOption_();
  void flagReboilerOption_();
  // The steps of pre(): the pressures of the condenser, the feed flash and
  // the sections' stages from P1 down; the reflux share (RR) or the
  // refusal of the condenser option; each stage at its vapour fraction in a
  // sequential pass (solutionMode 1), adiabatic otherwise; the reboiler's
  // duty (QN) or vapour fraction (BR), or the refusal of its option.
  void setPressureProfile_();
  void setCondenserSetPoint_();
  void setStageOptions_(int solutionMode);
  void setReboilerSetPoint_();
  // First sequential pass of a pristine column: every torn stream and the
  // sections' feeds from the CMO estimates.
  void initializeFirstPass_();
  // Its steps: the feed flashed, alfa and beta from it and the CMO flows
  // (the feed's solid1 fraction returned); the sections' feeds and the
  // enrichment section's liquid at their CMO flows (ndotF the feed's molar
  // flow); the reflux and the enrichment section's torn vapours, then the
  // stripping section's and the boil-up, each from the feed flash swept
  // to a pseudo vapour fraction (sweepFeedFlash_).
  Vurex::Value estimateCmoFlows_();
  void seedSectionFeeds_(const Vurex::Value& ndotF);
  void seedEnrichmentSweep_(const Vurex::Value& ndotF, double solid);
  void seedStrippingSweep_(const Vurex::Value& ndotF);
  void sweepFeedFlash_(double vapourFraction);
  // The torn streams at the bubble-point profile of the CMO flows with the
  // components' own K-values (see BubblePointProfile.h), where it settles;
  // false, with the streams left as they were, where it does not. At a
  // heat-balanced start, the profile and flows of the stages' energy
  // balances where they settle: at the CMO flows, a column whose distillate
  // carries exactly the feed's light component leaves both products'
  // impurities to the heat effects, and a Newton step from there leaves its
  // reach by orders of magnitude.
  bool seedTornStreamsFromProfile_();
  // Its steps: the CMO flows of the cascade, condenser to reboiler, with
  // the feed's vapour and liquid on the stages they enter and the stages'
  // pressures; each torn stream at the profile's state of its stage.
  CascadeFlows cmoCascadeFlows_();
  void seedTornStreams_(const CascadeFlows& flows, const CascadeProfile& profile);
  // From the CMO `flows` and their `profile`, the flows of the stages'
  // energy balances and their profile, and each stage's vapour fraction in
  // stageVapourFractions_; false where they settle on no start.
  bool balanceStagesHeat_(const BubblePointProfile& method, CascadeFlows& flows,
                          CascadeProfile& profile);
  // The molar enthalpies [J/kmol] of the profile's liquids and vapours, and
  // `fed`, those of the feed's vapour and liquid, on the stages they enter
  // (the streams FV and FL are flashed at the stages' states).
  CascadeEnthalpies enthalpiesOf_(const CascadeFlows& flows, const CascadeProfile& profile,
                                  std::pair<double, double> fed);
  // The CMO right-hand sides from the current alfa, beta, RR, BR.
  void evaluateCmo_();

  // Whether the start of a first calculation balances the stages' heat:
  // with reflux and boil-up ratios, where the column allows it, unless it
  // is the CMO start's retry.
  bool heatBalancesStart_() const;
  // The heat-balanced start, then the CMO start where it failed.
  void calculateFromItsStarts_(int level);
  bool cmoStart_ = false;
  // Each stage's vapour fraction at that start, from the top; empty at the
  // CMO start, where each section's stages share theirs.
  std::vector<double> stageVapourFractions_;

  int strippingStages_ = 0;
  std::vector<RatingColumn*> ratings_; // children "ratings[i]", not owned
};

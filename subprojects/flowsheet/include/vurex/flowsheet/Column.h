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
// through pseudo vapour fractions. Sequential passes run the stages at the
// CMO vapour fractions, the simultaneous solution adiabatic.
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
#include <vector>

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
  // Cuts, set-points of condenser, feed flash and reboiler, the 10 %
  // step limit and the flags of the options.
  void setup() override;

  // --- VertexBase -----------------------------------------------------------------------
  // "out1", "out2" north, "out3" south, every other port west.
  Location locationFromPort(const std::string& port) const override;

  // The stages of the stripping section.
  int strippingStages() const { return strippingStages_; }
  const std::vector<RatingColumn*>& ratings() const { return ratings_; }

  // --- quantities, in the order of registration ----------------------------------------
  Quantity Q1;              // "Q1": condenser duty [W]
  Quantity RR;              // "RR": molar reflux ratio [-]
  Quantity DF;              // "DF": distillate to feed [-]
  Quantity P1;              // "P1": condenser pressure [Pa]
  Quantity QN;              // "QN": reboiler duty [W]
  Quantity BR;              // "BR": solids-free boil-up ratio [-]
  Quantity BRs;             // "BRs": boil-up over bottoms [-]
  Quantity BF;              // "BF": bottoms to feed [-]
  Quantity consenserDeltaP; // "consenserDeltaP": condenser pressure drop [Pa]
  Quantity columnDeltaP;    // "columnDeltaP": top to bottom stage [Pa]
  Quantity Ve;              // "Ve": CMO enrichment vapour to feed [-]
  Quantity Le;              // "Le": CMO enrichment liquid to feed [-]
  Quantity Vs;              // "Vs": CMO stripping vapour to feed [-]
  Quantity Ls;              // "Ls": CMO stripping liquid to feed [-]
  Quantity alfa;            // "alfa": vapour fraction of the flashed feed [-]
  Quantity beta;            // "beta": solid1 fraction of the feed [-]
  Quantity gamma;           // "gamma": condensate share returned as reflux [-]
  Quantity delta;           // "delta": reboiler vapour fraction [-]

  // Profiles of stages + 2 elements: 0 the condenser, 1 ... stages the stages
  // from the top, stages + 1 the reboiler.
  std::vector<Quantity> T; // "T[k]" [K]
  std::vector<Quantity> V; // "V[k]" [kmol/s]
  std::vector<Quantity> L; // "L[k]" [kmol/s]

  String condenserOption;                  // "condenserOption": "Q1", "RR" or "DF"
  String reboilerOption;                   // "reboilerOption": "QN", "BR" or "BF"
  String typeU;                            // "typeU": feed stream type
  String typeW;                            // "typeW": liquid stream type
  Integer stages;                          // "stages"
  Integer feedStage;                       // "feedStage": stages of the enrichment section
  std::vector<String> embeddedTypeRatings; // "embeddedTypeRatings[i]"
  Integer nRatings;                        // "nRatings"
  std::vector<String> ratingTarget;        // "ratingTarget[i]": "ENRICH" or "STRIP"

 private:
  // First sequential pass of a pristine column: every torn stream and the
  // sections' feeds from the CMO estimates.
  void initializeFirstPass_();
  // The CMO right-hand sides from the current alfa, beta, RR, BR.
  void evaluateCmo_();

  int strippingStages_ = 0;
  std::vector<RatingColumn*> ratings_; // children "ratings[i]", not owned
};

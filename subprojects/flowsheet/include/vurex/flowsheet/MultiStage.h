#pragma once
// MultiStage: the generic multi-stage countercurrent unit, a flowsheet of
// nStage identical stages S[0] (top) ... S[n-1] (bottom) through which
// nStreams stream couples run. Couple j enters every stage at "in<j+1>" and
// leaves it at "out<j+1>", from the top down ("topbottom") or from the
// bottom up ("bottomtop"); it enters the cascade as the feed "F" + L(j) and
// leaves it as the product L(j), L(j) the letter "A" ... "Q" of j.
//
// Naming: the stream of couple j leaving stage i is L(j) "[" i "]", except
// the one leaving the couple's last stage, which is the product L(j); the
// downstream copy of a torn stream carries the suffix "bis". The unit's
// inlet j+1 is the feed of couple j and its outlet j+1 the product.
//
// Couples that run against each other make the graph cyclic. The couple
// "referenceStream" and every couple of its direction are never torn; every
// internal stream of the other direction is cut by the first setup (which
// writes the graph before and after as "<tag>_Q1.dot" and "<tag>_Q2.dot"
// into the working directory), and the first sequential pass of the first
// calculation starts each cut copy from its couple's feed, its pressure
// raised by i * deltaP[j] / nStage.
//
// Every stage and stream is created with all integer and string settings of
// the unit's own creation settings. A restored unit gets its children,
// cut halves included, from the store.

#include <string>
#include <vector>

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"

class MultiStage : public FlowSheet {
 public:
  // --- construction ----------------------------------------------------------------
  // Options: "nStage" (default 1, at least 1), "nStreams" (default 2, 1 to
  // 17), "referenceStream" (default 0, below nStreams), the string settings
  // "option[<j>]" (fresh units only) and the types "typeT" (stages), "typeU"
  // ("topbottom" streams) and "typeV" ("bottomtop" streams).
  MultiStage(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MultiStage() override;

  // --- naming ----------------------------------------------------------------------
  // "S[<i>]".
  static std::string stagename(int i);
  // The stream of couple j leaving stage i.
  std::string streamname(int j, int i) const;
  // streamname(j, i) + "bis".
  std::string cutname(int j, int i) const;

  // --- FlowSheet ---------------------------------------------------------------------
  const std::string& type() const override; // "MultiStage"
  // The picture of the multi-stage units and of the two-feed trains.
  static constexpr IconSpec icon{"MultiStage", 80.0, 20.0};
  // While pristine and in sequential mode: the cut copies from the feeds.
  void pre(int solutionMode, unsigned level) override;
  // Counts the calculation.
  void post(int solutionMode, unsigned level) override;
  void makeUserEquations(AssignmentPosition&) override {}
  // max(10, 2 * nStage).
  int sequential() const override;
  // Cuts the recycles of a cyclic graph (DOT files before and after), or
  // rebuilds the cut records of an acyclic one; then the children's setup.
  void setup() override;

  // --- value items, in the order of declaration ----------------------------------------
  std::vector<Quantity> deltaP; // "deltaP[j]": pressure spread of couple j [Pa]
  Integer VUREX_ITEM(nStage, "Number of stages", 0);
  Integer VUREX_ITEM(nStreams, "Number of stream couples connected", 0);
  // the couple never cut
  Integer VUREX_ITEM(referenceStream, "Reference stream will not be cut", -1);
  std::vector<String> option; // "option[j]": "topbottom" or "bottomtop"
  // stored only
  String VUREX_ITEM(pressureoption, "Mechanical equilibrium setting equilibrium or separate",
                    "equilibrium");
  // stage type
  String VUREX_ITEM(typeT, "the type of the model which sits on the Vertexes",
                    "FlashDegasser<StreamIdealLiquidVapor>");
  // stream type of "topbottom" couples
  String VUREX_ITEM(typeU, "the type of the model which sits on the top bottom Edges",
                    "StreamIdealLiquidVapor");
  // stream type of "bottomtop" couples
  String VUREX_ITEM(typeV, "the type of the model which sits on the bottom top Edges",
                    "StreamLiquid");

 private:
  // --- construction of a fresh unit ----------------------------------------------------
  // The couples' directions from the settings "option[<j>]" given.
  void readDirections_(const Defaults& defaults);
  // The stages S[0] ... S[n-1].
  void addStages_(const Defaults& defaults);
  // Each couple's internal streams from stage to stage.
  void connectStages_(const Defaults& defaults);
  // Each couple's feed from "source" and product to "sink".
  void addFeedsAndProducts_(const Defaults& defaults);

  // Whether couple j runs from the top down; ErrorBrowsing from `caller`
  // for a direction other than "topbottom" and "bottomtop".
  bool topBottom_(int j, const char* caller) const;
  // Whether couple j runs the reference couple's way (never cut).
  bool likeReference_(int j) const;
  // Whether stage i of couple j has an internal outgoing stream (not the
  // product).
  bool hasInternalStream_(int j, int i, const char* caller) const;
};

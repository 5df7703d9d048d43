#pragma once
// MultiStageOneTwo: the abstract base of the composite units that chain
// nStage identical one-inlet, two-outlet stages in series. The first outlet
// of stage i feeds stage i+1 (stream A[i]); the second outlet of every stage
// (the crossflow stream B[i]) goes to the common mixer "MIX". The unit's
// inlet "in1" is the feed FEED of S[0], its outlet "out1" the first outlet
// OUT1 of the last stage and "out2" the mixed crossflow product OUT2.
//
// Types: "typeT" of the stages, "typeU" of FEED, the A[i] and OUT1, "typeV"
// of the B[i] and OUT2. Every child is created with all integer and string
// settings of the unit's own creation settings. "pressureoption" and the two
// "deltaP" items are stored and exported only.
//
// Every setup writes the unit's graph to "<tag>_Q1.dot" in the working
// directory. Derived classes supply pre and post and register the port
// synonyms.

#include <string>
#include <vector>

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"

class MultiStageOneTwo : public FlowSheet {
 public:
  // --- construction ----------------------------------------------------------------
  // Options: "nStage" (default 1, at least 1), "typeT" (default
  // "CompressionStage"), "typeU" ("StreamVapor"), "typeV" ("StreamLiquid").
  // Limits 1 inlet (required) and 2 outlets before the streams are made.
  MultiStageOneTwo(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~MultiStageOneTwo() override;

  // --- FlowSheet ---------------------------------------------------------------------
  const std::string& type() const override; // "MultiStageOneTwo"
  void makeUserEquations(AssignmentPosition&) override {}
  // Prints "MultiStageOneTwo::sequential = 3" on standard output at every
  // call and returns 3.
  int sequential() const override;
  // "<tag>_Q1.dot", then the children's setup.
  void setup() override;

  // --- value items, in the order of declaration ----------------------------------------
  std::vector<Quantity> deltaP; // "deltaP[0]", "deltaP[1]" [Pa]: stored only
  Integer VUREX_ITEM(nStage, "Number of stages", 0);
  // stored only
  String VUREX_ITEM(pressureoption, "Mechanical equilibrium setting equilibrium or separate",
                    "equilibrium");
  // stage type
  String VUREX_ITEM(typeT, "the type of the model which sits on the Vertexes", "CompressionStage");
  // feed, stage-to-stage and first product
  String VUREX_ITEM(typeU, "the type of the model which sits on the inflow outflow Edges",
                    "StreamVapor");
  // crossflow streams and their product
  String VUREX_ITEM(typeV, "the type of the model which sits on the outflow only Edges",
                    "StreamLiquid");
};
